// Feeds every stored input (seed corpus and past findings) to a fuzz target once, under the normal
// sanitizer build, so that what the fuzzer once found stays fixed without a fuzzing compiler.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <cstdio>

#include "fuzz/fuzz_support.h"

int main(int argc, char** argv) {
    int fed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString root = QString::fromLocal8Bit(argv[i]);
        if (!QDir(root).exists()) continue;  // no finding stored yet for this target
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QStringList files;
        while (it.hasNext()) files.append(it.next());
        files.sort();
        for (const QString& path : files) {
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 2;
            }
            const QByteArray bytes = f.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(path));
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
            ++fed;
        }
    }
    if (fed == 0) {
        std::fprintf(stderr, "no input found in the given folders\n");
        return 1;
    }
    std::printf("%d inputs replayed\n", fed);
    return 0;
}
