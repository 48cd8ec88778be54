/*
 * Hands out one scratch path per suffix per process. With the first path, a single exit handler is
 * registered that removes every path handed out. write_file replaces a file's content, or ends the
 * process with status 2 when it cannot.
 */
#include "fuzz/fuzz_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <unistd.h>

namespace kova::fuzz {

namespace {
QStringList& scratch_files() {
    static QStringList files;
    return files;
}
}  // namespace

QString scratch_path(const char* suffix) {
    // The process id keeps parallel fuzz processes apart, and the same suffix always gives the
    // same path.
    const QString path = QDir::tempPath() + QStringLiteral("/kova_fuzz_%1%2").arg(::getpid()).arg(QLatin1String(suffix));
    if (!scratch_files().contains(path)) {
        if (scratch_files().isEmpty())
            std::atexit([] {
                for (const QString& f : scratch_files()) QFile::remove(f);
            });
        scratch_files().append(path);
    }
    return path;
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write the scratch file %s\n", qPrintable(path));
        std::exit(2);
    }
}

}  // namespace kova::fuzz
