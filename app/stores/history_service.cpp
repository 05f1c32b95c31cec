#include "stores/history_service.h"

#include "stores/store_fields.h"
#include "utils/clock.h"
#include "utils/settings_store.h"

#include <limits>

namespace vorlu {

namespace sf = storefields;

OJson HistoryItem::toJson() const
{
    OJson o = OJson::object();
    o["vodId"] = vodId.toStdString();
    o["vodName"] = vodName.toStdString();
    o["vodPic"] = vodPic.toStdString();
    o["episodeIndex"] = episodeIndex;
    o["episodeTitle"] = episodeTitle.toStdString();
    o["sourceApiUrl"] = sourceApiUrl.toStdString();
    o["sourceName"] = sourceName.toStdString();
    o["watchTime"] = watchTime;
    o["progress"] = progress;
    o["positionMs"] = positionMs;
    return o;
}

HistoryItem HistoryItem::fromJson(const OJson &o)
{
    HistoryItem item;
    item.vodId = sf::text(o, "vodId");
    item.vodName = sf::text(o, "vodName");
    item.vodPic = sf::text(o, "vodPic");
    item.episodeIndex = int(std::clamp<qint64>(
        sf::integer(o, "episodeIndex"), std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    item.episodeTitle = sf::text(o, "episodeTitle");
    item.sourceApiUrl = sf::text(o, "sourceApiUrl");
    item.sourceName = sf::text(o, "sourceName");
    item.watchTime = sf::integer(o, "watchTime");
    item.progress = sf::real(o, "progress");
    item.positionMs = sf::integer(o, "positionMs");
    return item;
}

HistoryService::HistoryService(SettingsStore &settings, Clock &clock)
    : m_settings(settings)
    , m_clock(clock)
{}

QList<HistoryItem> HistoryService::read() const
{
    QList<HistoryItem> items;
    const std::optional<OJson> array = sf::parseArray(m_settings.getString(QLatin1String(key)));
    if (!array)
        return items;
    for (const OJson &element : *array) {
        if (element.is_object())
            items.append(HistoryItem::fromJson(element));
    }
    return items;
}

void HistoryService::write(const QList<HistoryItem> &items)
{
    OJson array = OJson::array();
    for (const HistoryItem &item : items)
        array.push_back(item.toJson());
    m_settings.setString(QLatin1String(key), QString::fromUtf8(json::dump(array)));
}

QCoro::Task<QList<HistoryItem>> HistoryService::getHistory()
{
    co_return read();
}

QCoro::Task<void> HistoryService::addHistory(VodModel vod, int episodeIndex, QString episodeTitle,
                                             double progress, qint64 positionMs)
{
    QList<HistoryItem> items = read();
    items.removeIf(
        [&](const HistoryItem &i) { return i.sameTitle(vod.vodId, vod.sourceApiUrl, vod.sourceName); });
    HistoryItem item;
    item.vodId = vod.vodId;
    item.vodName = vod.vodName;
    item.vodPic = vod.vodPic;
    item.episodeIndex = episodeIndex;
    item.episodeTitle = episodeTitle;
    item.sourceApiUrl = vod.sourceApiUrl;
    item.sourceName = vod.sourceName;
    item.watchTime = m_clock.epochMs();
    item.progress = progress;
    item.positionMs = positionMs;
    items.prepend(item);
    if (items.size() > maxItems)
        items.resize(maxItems);
    write(items);
    co_return;
}

QCoro::Task<void> HistoryService::deleteHistory(QString vodId, QString sourceApiUrl, QString sourceName)
{
    QList<HistoryItem> items = read();
    items.removeIf([&](const HistoryItem &i) { return i.sameTitle(vodId, sourceApiUrl, sourceName); });
    write(items);
    co_return;
}

QCoro::Task<void> HistoryService::clearHistory()
{
    m_settings.remove(QLatin1String(key));
    co_return;
}

} // namespace vorlu
