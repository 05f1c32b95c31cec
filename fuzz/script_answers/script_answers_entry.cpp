// One fuzz input as a script's answer (JSON), read as the home and search titles, a category
// page, a detail and a play answer.
#include "fuzz_support.h"
#include "scripting/js_spider_service.h"
#include "utils/ordered_json.h"

namespace vorlu::fuzz {

int scriptAnswersEntry(const std::uint8_t *data, std::size_t size)
{
    const std::optional<OJson> answer = json::parse(bytes(data, size), json::Outside::ScriptAnswer);
    if (!answer)
        return 0;
    SourceModel source;
    source.api = QStringLiteral("http://s.example/spider.js");
    source.name = QStringLiteral("S");
    for (const VodModel &vod : JsSpiderService::mapList(json::member(*answer, "list"), source))
        require(vod.sourceApiUrl == source.api, "titles carry their source");
    const JsCategoryResult page = JsSpiderService::readCategory(*answer, 3, source);
    require(page.pageCount >= 1, "at least one page");
    if (const auto vod = JsSpiderService::readDetail(*answer, source))
        require(vod->sourceName == source.name, "a detail carries its source");
    (void)JsSpiderService::readPlay(*answer);
    return 0;
}

} // namespace vorlu::fuzz
