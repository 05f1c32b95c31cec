// Resume positions: one JSON array under "play_history", newest first, one entry per
// sourceUrl + "_" + vodId, at most 50. Entries are kept as they were stored (keys this
// version does not know survive a save, value for value and in their order). GUI-thread only.
#pragma once

#include "stores/stored_list.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"

#include <QDateTime>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class SettingsStore;

struct PlayHistoryItem
{
    Q_GADGET
    Q_PROPERTY(QString vodId MEMBER vodId)
    Q_PROPERTY(QString sourceUrl MEMBER sourceUrl)
    Q_PROPERTY(QString vodName MEMBER vodName)
    Q_PROPERTY(QString vodPic MEMBER vodPic)
    Q_PROPERTY(int episodeIndex MEMBER episodeIndex)
    Q_PROPERTY(qint64 positionMs MEMBER positionMs)
    Q_PROPERTY(qint64 durationMs MEMBER durationMs)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt)
    Q_PROPERTY(QString positionText READ positionText)
public:
    QString vodId;
    QString sourceUrl;
    QString vodName;
    QString vodPic;
    int episodeIndex = 0;
    qint64 positionMs = 0;
    qint64 durationMs = 0;
    QDateTime updatedAt; // local time

    // "MM:SS" below one hour, "H:MM:SS" from one hour on.
    QString positionText() const;
    static QString positionTextOf(qint64 positionMs);
    // Missing or unreadable updatedAt reads as `readingTime`.
    static PlayHistoryItem fromJson(const OJson &object, const QDateTime &readingTime);
};

class PlayHistoryService
{
public:
    static constexpr QLatin1StringView key = settings_key::playHistory;
    static constexpr int maxItems = 50;

    PlayHistoryService(SettingsStore &settings, Clock &clock);
    virtual ~PlayHistoryService() = default;

    // Virtual for the pages' tests, which make a write fail.
    virtual QCoro::Task<void> save(qint64 durationMs, int episodeIndex, qint64 positionMs, QString sourceUrl,
                                   QString vodId, QString vodName, QString vodPic);
    // None when nothing readable is stored for the title.
    QCoro::Task<std::optional<PlayHistoryItem>> get(QString vodId, QString sourceUrl);

    // ISO-8601 local date and time without zone, with milliseconds.
    static QString isoLocal(const QDateTime &time);

private:
    StoredList m_list;
    Clock &m_clock;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::PlayHistoryItem)
