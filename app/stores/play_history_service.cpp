/*
 * Stores and looks up resume positions, working on the raw JSON elements of the list. save() moves
 * the other titles' entries over untouched and puts a newly built one in front; get() turns the
 * first element with the wanted identity into a PlayHistoryItem. Both compare keys made by
 * identity(), so a change to its form has to hold for stored elements and arguments alike. Times
 * are written without a zone and read back as local time.
 */
#include "stores/play_history_service.h"

#include "stores/store_fields.h"
#include "stores/stored_list.h"
#include "utils/clock.h"

namespace vorlu {

namespace sf = storefields;

namespace {
QString identity(const QString &sourceUrl, const QString &vodId)
{
    return sourceUrl + QLatin1Char('_') + vodId;
}

// The identity of a stored element; each part in its text form, as the entries were keyed.
QString identityOf(const OJson &element)
{
    return identity(json::textForm(json::member(element, "sourceUrl")),
                    json::textForm(json::member(element, "vodId")));
}
} // namespace

QString PlayHistoryItem::positionTextOf(qint64 positionMs)
{
    // Negative positions count as 0 and part seconds are dropped: 3725999 ms gives 3725 s, so h =
    // 1, m = 125 / 60 = 2, s = 5 and the text "1:02:05"; 59999 ms gives "00:59".
    const qint64 total = std::max<qint64>(0, positionMs) / 1000;
    const qint64 h = total / 3600;
    const qint64 m = (total % 3600) / 60;
    const qint64 s = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
    return two(m) + QLatin1Char(':') + two(s);
}

QString PlayHistoryItem::positionText() const
{
    return positionTextOf(positionMs);
}

PlayHistoryItem PlayHistoryItem::fromJson(const OJson &o, const QDateTime &readingTime)
{
    PlayHistoryItem item;
    item.vodId = sf::text(o, "vodId");
    item.sourceUrl = sf::text(o, "sourceUrl");
    item.vodName = sf::text(o, "vodName");
    item.vodPic = sf::text(o, "vodPic");
    item.episodeIndex = sf::int32(o, "episodeIndex");
    item.positionMs = sf::integer(o, "positionMs");
    item.durationMs = sf::integer(o, "durationMs");
    const OJson &at = json::member(o, "updatedAt");
    QDateTime parsed;
    if (at.is_string())
        parsed = QDateTime::fromString(QString::fromStdString(at.get<std::string>()), Qt::ISODateWithMs);
    item.updatedAt = parsed.isValid() ? parsed : readingTime;
    return item;
}

// With Needs::Id and no field list, an entry without a name still gives its position, and one with
// an object as its vodName is kept, the name reading as "".
PlayHistoryService::PlayHistoryService(SettingsStore &settings, Clock &clock)
    : m_list(settings, QLatin1StringView(key), StoredList::Needs::Id)
    , m_clock(clock)
{}

QString PlayHistoryService::isoLocal(const QDateTime &time)
{
    // The quotes make T a literal in Qt's format string.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

QCoro::Task<void> PlayHistoryService::save(qint64 durationMs, int episodeIndex, qint64 positionMs,
                                           QString sourceUrl, QString vodId, QString vodName, QString vodPic)
{
    // A damaged list is kept aside by the reading and starts again from what could be read.
    OJson array = m_list.array();

    const QString id = identity(sourceUrl, vodId);
    OJson kept = OJson::array();
    for (OJson &element : array) {
        // The comparison has to come before the move, which takes the element's content. Elements
        // move whole, so members that PlayHistoryItem does not read survive.
        if (identityOf(element) != id)
            kept.push_back(std::move(element));
    }

    OJson entry = OJson::object();
    entry["vodId"] = vodId.toStdString();
    entry["sourceUrl"] = sourceUrl.toStdString();
    entry["vodName"] = vodName.toStdString();
    entry["vodPic"] = vodPic.toStdString();
    entry["episodeIndex"] = episodeIndex;
    entry["positionMs"] = positionMs;
    entry["durationMs"] = durationMs;
    entry["updatedAt"] = isoLocal(m_clock.now()).toStdString();
    kept.insert(kept.begin(), std::move(entry));
    // With 50 other titles stored the list has 51 entries here and loses its last one; the loop
    // also trims a stored list that was longer still.
    while (kept.size() > std::size_t(maxItems))
        kept.erase(kept.end() - 1);

    m_list.write(kept);
    co_return;
}

QCoro::Task<std::optional<PlayHistoryItem>> PlayHistoryService::get(QString vodId, QString sourceUrl)
{
    const OJson array = m_list.array();
    const QString id = identity(sourceUrl, vodId);
    for (const OJson &element : array) {
        if (identityOf(element) == id)
            co_return PlayHistoryItem::fromJson(element, m_clock.now());
    }
    co_return std::nullopt;
}

} // namespace vorlu
