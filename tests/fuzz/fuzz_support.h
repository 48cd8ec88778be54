#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets and by the replay program that feeds them the stored inputs.
namespace kova::fuzz {

// A broken property is a finding like a crash: the fuzzer keeps the input that broke it.
[[noreturn]] inline void property_failed(const char* what, const char* file, int line) {
    std::fprintf(stderr, "property broken at %s:%d: %s\n", file, line, what);
    std::abort();
}

// A file of this process in the temporary folder, with the given ending; the readers take paths.
// Removed when the process ends normally.
QString scratch_path(const char* suffix);

// Replaces the scratch file's content.
void write_file(const QString& path, const QByteArray& bytes);

inline QByteArray bytes_of(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

}  // namespace kova::fuzz

#define FUZZ_CHECK(cond) \
    do { \
        if (!(cond)) ::kova::fuzz::property_failed(#cond, __FILE__, __LINE__); \
    } while (0)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
