// The update manifest comes from the network. Properties: only the readable refusal is thrown;
// the build the silent check trusts is the one the page shows; the package file name drawn from
// the server's version never leaves its folder; an address is only accepted as HTTPS or loopback;
// no input passes for a release the maker signed.
#include <QHostAddress>
#include <QUrl>
#include <stdexcept>

#include "core/update/release.h"
#include "core/update/update_rules.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kova::update;
    Manifest m;
    try {
        m = parse_manifest(kova::fuzz::bytes_of(data, size));
    } catch (const std::runtime_error&) {
        return 0;
    }
    if (const auto n = m.build_number()) {
        FUZZ_CHECK(m.build_value() == *n);
        FUZZ_CHECK(m.build_text() == QString::number(*n));
    }
    FUZZ_CHECK(m.build_value() >= 0 || m.build_number().has_value());

    const QString file = package_file_name(m.version);
    FUZZ_CHECK(file.startsWith(QLatin1String("kova_")) && file.endsWith(QLatin1String("_amd64.deb")));
    FUZZ_CHECK(!file.contains(u'/') && !file.contains(u'\\') && !file.contains(u'\0'));

    const QUrl url(m.download_url);
    if (url_refusal(url).isEmpty()) {
        const QString scheme = url.scheme().toLower();
        FUZZ_CHECK(!url.host().isEmpty());
        const QString host = url.host().toLower();
        FUZZ_CHECK(scheme == QLatin1String("https") ||
                   (scheme == QLatin1String("http") &&
                    (host == QLatin1String("localhost") || QHostAddress(host).isLoopback())));
    }
    FUZZ_CHECK(digest_refusal(m.sha256, m.sha256).isEmpty() == !m.sha256.trimmed().isEmpty());
    FUZZ_CHECK(!m.size || *m.size >= 0);
    FUZZ_CHECK(!release_refusal(release_of(m)).isEmpty());
    return 0;
}
