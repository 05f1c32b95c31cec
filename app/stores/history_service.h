// The watch history: one JSON array under "watch_history", newest first, one entry per title
// and source (vodId, sourceApiUrl and sourceName), at most 100. GUI-thread only; the
// settings store is the only copy.
#pragma once

#include "stores/favorite_service.h"
#include "stores/stored_list.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class SettingsStore;

struct HistoryItem
{
    Q_GADGET
    Q_PROPERTY(QString vodId MEMBER vodId)
    Q_PROPERTY(QString vodName MEMBER vodName)
    Q_PROPERTY(QString vodPic MEMBER vodPic)
    Q_PROPERTY(int episodeIndex MEMBER episodeIndex)
    Q_PROPERTY(QString episodeTitle MEMBER episodeTitle)
    Q_PROPERTY(QString sourceApiUrl MEMBER sourceApiUrl)
    Q_PROPERTY(QString sourceName MEMBER sourceName)
    Q_PROPERTY(qint64 watchTime MEMBER watchTime)
    Q_PROPERTY(double progress MEMBER progress)
    Q_PROPERTY(qint64 positionMs MEMBER positionMs)
    Q_PROPERTY(QDateTime watchDate READ watchDate)
public:
    QString vodId;
    QString vodName;
    QString vodPic;
    int episodeIndex = 0;
    QString episodeTitle;
    QString sourceApiUrl;
    QString sourceName;
    qint64 watchTime = 0; // ms since the Unix epoch
    double progress = 0.0;
    qint64 positionMs = 0;

    VodModel toVod() const { return VodModel::fromMinimal(vodId, vodName, vodPic, sourceApiUrl, sourceName); }
    QDateTime watchDate() const { return QDateTime::fromMSecsSinceEpoch(watchTime); }
    OJson toJson() const;
    static HistoryItem fromJson(const OJson &object);
    bool sameTitle(const QString &id, const QString &api, const QString &name) const
    {
        return vodId == id && sourceApiUrl == api && sourceName == name;
    }
    bool operator==(const HistoryItem &) const = default;
};

class HistoryService
{
public:
    static constexpr QLatin1StringView key = settings_key::watchHistory;
    static constexpr int maxItems = 100;

    HistoryService(SettingsStore &settings, Clock &clock);

    QCoro::Task<QList<HistoryItem>> getHistory();
    QCoro::Task<void> addHistory(VodModel vod, int episodeIndex, QString episodeTitle, double progress = 0.0,
                                 qint64 positionMs = 0);
    // The title was opened on `episodeIndex`, its playback not started yet: a stored entry of
    // the title moves to the front keeping its episode, position and progress (a start that
    // fails must not lose them); without one, an entry at 0 is added.
    QCoro::Task<void> noteOpened(VodModel vod, int episodeIndex, QString episodeTitle);
    // Playback of `episodeIndex` really started: a stored entry of the title on that episode
    // keeps its position and progress; otherwise the entry names that episode at 0.
    QCoro::Task<void> noteStarted(VodModel vod, int episodeIndex, QString episodeTitle);
    QCoro::Task<void> deleteHistory(QString vodId, QString sourceApiUrl, QString sourceName);
    QCoro::Task<void> clearHistory();

private:
    void put(const VodModel &vod, int episodeIndex, const QString &episodeTitle, double progress,
             qint64 positionMs);
    std::optional<HistoryItem> storedEntry(const VodModel &vod) const;
    QList<HistoryItem> read() const;
    void write(const QList<HistoryItem> &items);

    StoredList m_list;
    Clock &m_clock;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::HistoryItem)
