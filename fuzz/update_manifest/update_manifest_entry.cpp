// One fuzz input as the body of the update manifest; an offer it yields is checked the way
// the download uses it (version and address, the saved file's name, the version order).
#include "fuzz_support.h"
#include "update/update_manifest.h"

namespace vorlu::fuzz {

namespace {

void checkFileName(const QString &name)
{
    require(!name.isEmpty(), "a saved file has a name");
    require(name != QLatin1String(".") && name != QLatin1String(".."), "the name is not a folder");
    require(name.toUtf8().size() <= kMaxUpdateNameBytes, "the name fits 200 UTF-8 bytes");
    for (const QChar c : name) {
        require(c != QLatin1Char('/') && c != QLatin1Char('\\'), "the name stays inside the folder");
        require(c.category() != QChar::Other_Control, "no control character in the name");
    }
}

} // namespace

int updateManifestEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArray body = bytes(data, size).toByteArray();
    const std::optional<AppUpdateInfo> offer = readUpdateManifest(body);
    if (!offer)
        return 0;
    require(!offer->version.isEmpty() && offer->version == offer->version.trimmed(),
            "an offer's version is non-empty and trimmed");
    require(!offer->url.isEmpty() && offer->url == offer->url.trimmed(),
            "an offer's address is non-empty and trimmed");
    checkFileName(updateFileName(offer->version, offer->url));
    // The fallback name of an address without a file name goes through the same rule.
    checkFileName(updateFileName(offer->version, QStringLiteral("https://example.invalid/")));
    require(compareVersion(offer->version, offer->version) == 0, "a version equals itself");
    const QString installed = QStringLiteral("2.1.21+33");
    require(compareVersion(offer->version, installed) == -compareVersion(installed, offer->version),
            "the version order is antisymmetric");
    return 0;
}

} // namespace vorlu::fuzz
