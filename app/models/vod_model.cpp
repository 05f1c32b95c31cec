#include "models/vod_model.h"

#include "models/json_text.h"
#include "utils/ecma_chars.h"

namespace vorlu {

namespace {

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
        line.name
            = i < names.size() ? ecma::trim(names.at(i)) : QStringLiteral("مەنبە") + QString::number(i + 1);
        const QString text = ecma::trim(texts.at(i));
        if (text.isEmpty())
            continue;
        const QStringList items = text.split(QLatin1Char('#'));
        for (const QString &item : items) {
            if (!item.contains(QLatin1Char('$')))
                continue;
            const QStringList parts = item.split(QLatin1Char('$'));
            PlayUrl episode{ecma::trim(parts.at(0)), ecma::trim(parts.at(1))};
            if (!episode.name.isEmpty() && !episode.url.isEmpty())
                line.urls.append(episode);
        }
        if (!line.urls.isEmpty())
            lines.append(line);
    }
    return lines;
}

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
    using models::readText;
    VodModel vod;
    vod.vodId = readText(record, "vod_id", "id");
    vod.vodName = readText(record, "vod_name", "name");
    vod.vodPic = readText(record, "vod_pic", "pic");
    vod.desc = readText(record, "vod_content");
    vod.typeName = readText(record, "type_name");
    vod.year = readText(record, "vod_year");
    vod.area = readText(record, "vod_area");
    vod.director = readText(record, "vod_director");
    vod.actor = readText(record, "vod_actor");
    vod.remarks = readText(record, "vod_remarks");
    vod.playUrls = splitPlayLines(readText(record, "vod_play_from"), readText(record, "vod_play_url"));
    return vod;
}

VodModel VodModel::fromMinimal(const QString &vodId, const QString &vodName, const QString &vodPic,
                               const QString &sourceApiUrl, const QString &sourceName)
{
    VodModel vod(vodId, vodName, vodPic);
    vod.sourceApiUrl = sourceApiUrl;
    vod.sourceName = sourceName;
    return vod;
}

CategoryModel CategoryModel::fromJson(const OJson &record)
{
    return {models::readText(record, "type_id"), models::readText(record, "type_name")};
}

FilterValue FilterValue::fromJson(const OJson &record)
{
    return {models::readText(record, "n"), models::readText(record, "v", {}, QStringLiteral("0"))};
}

FilterGroup FilterGroup::fromJson(const OJson &record)
{
    FilterGroup group;
    group.key = models::readText(record, "key");
    group.name = models::readText(record, "name");
    // A non-null "value" wins over "values" even when it is not a list.
    const OJson *choices = nullptr;
    if (models::hasValue(record, "value"))
        choices = &record.at("value");
    else if (models::hasValue(record, "values"))
        choices = &record.at("values");
    if (choices && choices->is_array()) {
        for (const OJson &element : *choices) {
            if (element.is_object())
                group.values.append(FilterValue::fromJson(element));
        }
    }
    return group;
}

} // namespace vorlu
