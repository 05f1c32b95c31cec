/*
 * Reads source JSON records into the catalogue's value types and hands their lists to QML as
 * variants. The fromJson readers fetch fields by key through models::readText and cut them with
 * capped. A title's play texts go on to splitPlayLines, which applies its own limits to each name,
 * address and list. No state is shared: each reader builds and returns a new value.
 */
#include "models/vod_model.h"

#include "models/json_text.h"
#include "utils/ecma_chars.h"

namespace vorlu {

namespace {

// Copies each item into its own QVariant, so a change made to the result does not reach the model.
// T must be a type QVariant can hold, hence the Q_DECLARE_METATYPE lines in the header.
template<typename T>
QVariantList toVariantList(const QList<T> &items)
{
    QVariantList out;
    out.reserve(items.size());
    for (const T &item : items)
        out.append(QVariant::fromValue(item));
    return out;
}

const QString kLineSeparator = QStringLiteral("$$$");

// A source's text cut to `maxChars` (not inside a surrogate pair): a hostile answer's huge
// strings cost at most this much in every list, model and stored copy.
QString capped(QString text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    // A high surrogate in the last kept place has its other half beyond the cut, so it goes too:
    // with a limit of 512 and a pair at positions 511 and 512, 511 units remain. Needs maxChars of
    // at least 1, since the unit before the cut is read.
    qsizetype end = maxChars;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

QVariantList PlaySource::urlsVariant() const
{
    return toVariantList(urls);
}
QVariantList VodModel::playUrlsVariant() const
{
    return toVariantList(playUrls);
}
QVariantList FilterGroup::valuesVariant() const
{
    return toVariantList(values);
}

QList<PlaySource> splitPlayLines(const QString &playFrom, const QString &playUrl)
{
    QList<PlaySource> lines;
    if (playUrl.isEmpty())
        return lines;
    // An empty "from" splits into one empty name, as the empty text does.
    const QStringList names = playFrom.split(kLineSeparator);
    const QStringList texts = playUrl.split(kLineSeparator);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        PlaySource line;
        // Only a missing position gets the numbered name; a blank name that is present stays
        // empty. With one name and two texts, the second line is numbered 2.
        line.name = i < names.size() ? capped(ecma::trim(names.at(i)), kMaxNameChars)
                                     : QStringLiteral("مەنبە") + QString::number(i + 1);
        const QString text = ecma::trim(texts.at(i));
        if (text.isEmpty())
            continue;
        const QStringList items = text.split(QLatin1Char('#'));
        for (const QString &item : items) {
            // Counts accepted episodes, so skipped items do not use up the allowance.
            if (line.urls.size() >= kMaxEpisodesPerLine)
                break;
            if (!item.contains(QLatin1Char('$')))
                continue;
            // The "$" check above guarantees at least two parts, which makes at(1) valid.
            const QStringList parts = item.split(QLatin1Char('$'));
            if (parts.at(1).size() > kMaxTextChars)
                continue; // a cut address would not play
            PlayUrl episode{capped(ecma::trim(parts.at(0)), kMaxNameChars), ecma::trim(parts.at(1))};
            // Both halves must be left after trimming: "1$" and "$address" are dropped.
            if (!episode.name.isEmpty() && !episode.url.isEmpty())
                line.urls.append(episode);
        }
        if (!line.urls.isEmpty())
            lines.append(line);
        if (lines.size() >= kMaxPlayLines)
            break;
    }
    return lines;
}

// The parameters share the members' names, so code added to the body would see the moved-from
// parameters, not the fields.
VodModel::VodModel(QString vodId, QString vodName, QString vodPic, QString desc, QString typeName,
                   QString year, QString area, QString director, QString actor, QString remarks,
                   QList<PlaySource> playUrls, QString sourceName, QString sourceApiUrl)
    : vodId(std::move(vodId))
    , vodName(std::move(vodName))
    , vodPic(std::move(vodPic))
    , desc(std::move(desc))
    , typeName(std::move(typeName))
    , year(std::move(year))
    , area(std::move(area))
    , director(std::move(director))
    , actor(std::move(actor))
    , remarks(std::move(remarks))
    , playUrls(std::move(playUrls))
    , sourceName(std::move(sourceName))
    , sourceApiUrl(std::move(sourceApiUrl))
{}

VodModel VodModel::fromJson(const OJson &record)
{
    const auto text = [&](std::string_view key, std::string_view fallbackKey, qsizetype maxChars) {
        return capped(models::readText(record, key, fallbackKey), maxChars);
    };
    VodModel vod;
    vod.vodId = text("vod_id", "id", kMaxNameChars);
    vod.vodName = text("vod_name", "name", kMaxNameChars);
    vod.vodPic = text("vod_pic", "pic", kMaxTextChars);
    vod.desc = text("vod_content", {}, kMaxLongTextChars);
    vod.typeName = text("type_name", {}, kMaxNameChars);
    vod.year = text("vod_year", {}, kMaxNameChars);
    vod.area = text("vod_area", {}, kMaxNameChars);
    vod.director = text("vod_director", {}, kMaxTextChars);
    vod.actor = text("vod_actor", {}, kMaxTextChars);
    vod.remarks = text("vod_remarks", {}, kMaxNameChars);
    // The raw pair is passed uncut: a cut here could end in the middle of an address and leave a
    // broken episode behind.
    vod.playUrls
        = splitPlayLines(models::readText(record, "vod_play_from"), models::readText(record, "vod_play_url"));
    return vod;
}

VodModel VodModel::fromMinimal(const QString &vodId, const QString &vodName, const QString &vodPic,
                               const QString &sourceApiUrl, const QString &sourceName)
{
    // Takes the texts as given, without the length caps of fromJson.
    VodModel vod(vodId, vodName, vodPic);
    vod.sourceApiUrl = sourceApiUrl;
    vod.sourceName = sourceName;
    return vod;
}

CategoryModel CategoryModel::fromJson(const OJson &record)
{
    // Filled by position, so the order of the two fields in the struct matters.
    return {capped(models::readText(record, "type_id"), kMaxNameChars),
            capped(models::readText(record, "type_name"), kMaxNameChars)};
}

FilterValue FilterValue::fromJson(const OJson &record)
{
    // The "0" passed here matches the default of FilterValue::v; keep the two alike.
    return {capped(models::readText(record, "n"), kMaxNameChars),
            capped(models::readText(record, "v", {}, QStringLiteral("0")), kMaxNameChars)};
}

FilterGroup FilterGroup::fromJson(const OJson &record)
{
    FilterGroup group;
    group.key = capped(models::readText(record, "key"), kMaxNameChars);
    group.name = capped(models::readText(record, "name"), kMaxNameChars);
    // A non-null "value" wins over "values" even when it is not a list.
    const OJson *choices = nullptr;
    if (models::hasValue(record, "value"))
        choices = &record.at("value");
    else if (models::hasValue(record, "values"))
        choices = &record.at("values");
    // With neither key present, or with something other than a list, the group keeps its key and
    // name and has no values.
    if (choices && choices->is_array()) {
        for (const OJson &element : *choices) {
            if (group.values.size() >= kMaxListItems)
                break;
            // Elements that are not objects are skipped and do not count towards kMaxListItems.
            if (element.is_object())
                group.values.append(FilterValue::fromJson(element));
        }
    }
    return group;
}

} // namespace vorlu
