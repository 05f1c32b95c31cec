/*
 * Keeps the watch history as a stored list with the title touched last in front. Recording goes
 * through put(), which reads the whole list, takes out the title's old entry, prepends a new one
 * and writes the list back; noteOpened() and noteStarted() first ask storedEntry() which episode
 * and position to carry over. No list is cached between calls and no body here has a co_await, so
 * on the GUI thread nothing can change the list between a read and its write.
 */
#include "stores/history_service.h"

#include "stores/store_fields.h"
#include "stores/stored_list.h"
#include "utils/clock.h"

#include <array>

namespace vorlu {

namespace sf = storefields;

namespace {
// The members HistoryItem::fromJson reads.
constexpr std::array<std::string_view, 10> kFields{
    "vodId",        "vodName",    "vodPic",    "episodeIndex", "episodeTitle",
    "sourceApiUrl", "sourceName", "watchTime", "progress",     "positionMs"};
} // namespace

// The keys must agree with fromJson() and with kFields, whose names decide which stored entries
// are dropped for holding an object or a list.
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
    item.episodeIndex = sf::int32(o, "episodeIndex");
    item.episodeTitle = sf::text(o, "episodeTitle");
    item.sourceApiUrl = sf::text(o, "sourceApiUrl");
    item.sourceName = sf::text(o, "sourceName");
    item.watchTime = sf::integer(o, "watchTime");
    item.progress = sf::real(o, "progress");
    item.positionMs = sf::integer(o, "positionMs");
    return item;
}

// StoredList holds only a span of kFields, which works because that array has static storage and
// outlives the service.
HistoryService::HistoryService(SettingsStore &settings, Clock &clock)
    : m_list(settings, QLatin1StringView(key), StoredList::Needs::IdAndName, kFields)
    , m_clock(clock)
{}

QList<HistoryItem> HistoryService::read() const
{
    return m_list.items<HistoryItem>();
}

void HistoryService::write(const QList<HistoryItem> &items)
{
    m_list.writeItems(items);
}

QCoro::Task<QList<HistoryItem>> HistoryService::getHistory()
{
    co_return read();
}

void HistoryService::put(const VodModel &vod, int episodeIndex, const QString &episodeTitle, double progress,
                         qint64 positionMs)
{
    QList<HistoryItem> items = read();
    // Taking the old entry out before prepending keeps one entry per title and source. With 100
    // stored, a title watched again makes 99 + 1 and drops nothing, while a new title makes 101
    // and the last entry goes.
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
}

QCoro::Task<void> HistoryService::addHistory(VodModel vod, int episodeIndex, QString episodeTitle,
                                             double progress, qint64 positionMs)
{
    put(vod, episodeIndex, episodeTitle, progress, positionMs);
    co_return;
}

std::optional<HistoryItem> HistoryService::storedEntry(const VodModel &vod) const
{
    const QList<HistoryItem> items = read();
    for (const HistoryItem &item : items) {
        if (item.sameTitle(vod.vodId, vod.sourceApiUrl, vod.sourceName))
            return item;
    }
    return std::nullopt;
}

QCoro::Task<void> HistoryService::noteOpened(VodModel vod, int episodeIndex, QString episodeTitle)
{
    // The episode passed in counts only when nothing is stored: a title left on episode 4 at 60000
    // ms and opened on 0 stays on 4 at 60000, with a fresh watch time.
    if (const std::optional<HistoryItem> stored = storedEntry(vod))
        put(vod, stored->episodeIndex, stored->episodeTitle, stored->progress, stored->positionMs);
    else
        put(vod, episodeIndex, episodeTitle, 0.0, 0);
    co_return;
}

QCoro::Task<void> HistoryService::noteStarted(VodModel vod, int episodeIndex, QString episodeTitle)
{
    const std::optional<HistoryItem> stored = storedEntry(vod);
    // A position belongs to one episode: with episode 4 stored at 60000 ms, starting 4 keeps the
    // 60000, starting 5 writes 0.
    if (stored && stored->episodeIndex == episodeIndex)
        put(vod, episodeIndex, episodeTitle, stored->progress, stored->positionMs);
    else
        put(vod, episodeIndex, episodeTitle, 0.0, 0);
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
    m_list.remove();
    co_return;
}

} // namespace vorlu
