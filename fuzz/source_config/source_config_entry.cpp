// One fuzz input through the source configuration readers: the plain `sites`/`lives` form
// (against a configuration address), the opened source box's form, and the live-list text
// form (`name,url` lines under `#genre#` groups).
#include "catalogue/api_service.h"
#include "fuzz_support.h"
#include "providers/source_provider.h"
#include "utils/ordered_json.h"

namespace vorlu::fuzz {

int sourceConfigEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input = bytes(data, size);
    if (const std::optional<OJson> parsed = json::parse(input, json::Outside::SourceConfig);
        parsed && parsed->is_object()) {
        QString error;
        const auto plain = SourceProvider::parseSitesJson(
            *parsed, QStringLiteral("http://cfg.example/sub/a.json"), &error);
        require(plain.has_value() || !error.isEmpty(), "a refused configuration says why");
        const SourceProvider::ConfigPayload box = SourceProvider::parseBox(*parsed);
        for (const SourceModel &site : box.sites)
            require(!site.api.trimmed().isEmpty(), "a box site has an address");
    }
    for (const LiveChannel &channel : ApiService::parseLiveTxt(QString::fromUtf8(input)))
        require(!channel.url.isEmpty(), "a live channel has an address");
    return 0;
}

} // namespace vorlu::fuzz
