// One fuzz input through the catalogue readers: a source's answer (titles in "list", the
// categories in "class", the filter groups per category in "filters", or a bare list of
// records), and the play-line split of a text "from\nurls".
#include "fuzz_support.h"
#include "models/vod_model.h"
#include "utils/ordered_json.h"

namespace vorlu::fuzz {

namespace {

void checkLines(const QList<PlaySource> &lines)
{
    // A line's name may be empty (an empty or short play-from list); its episodes may not.
    for (const PlaySource &line : lines)
        require(!line.urls.isEmpty(), "a play line has an episode");
}

void readRecords(const OJson &list)
{
    if (!list.is_array())
        return;
    for (const OJson &record : list) {
        if (!record.is_object())
            continue;
        const VodModel vod = VodModel::fromJson(record);
        checkLines(vod.playUrls);
        (void)CategoryModel::fromJson(record);
    }
}

} // namespace

int catalogueEntry(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView input = bytes(data, size);
    if (const std::optional<OJson> answer = json::parse(input, json::Outside::Catalogue)) {
        readRecords(*answer);
        if (answer->is_object()) {
            readRecords(json::member(*answer, "list"));
            readRecords(json::member(*answer, "class"));
            const OJson &filters = json::member(*answer, "filters");
            if (filters.is_object()) {
                for (const auto &[category, groups] : filters.items()) {
                    if (!groups.is_array())
                        continue;
                    for (const OJson &group : groups) {
                        if (group.is_object())
                            (void)FilterGroup::fromJson(group);
                    }
                }
            }
        }
    }
    const Split text = splitFirstLine(input);
    checkLines(splitPlayLines(QString::fromUtf8(text.head), QString::fromUtf8(text.rest)));
    return 0;
}

} // namespace vorlu::fuzz
