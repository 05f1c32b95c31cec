// The favourites store: one JSON array under "favorite_vods", newest first, unique by vodId,
// at most 50. While a sync token is set, changes (clearing too) are mirrored to the backend
// (not waited for);
// syncFromServer merges with the backend's list at each login. GUI-thread only; the settings
// store is the only copy of the list.
#pragma once

#include "models/vod_model.h"
#include "stores/stored_list.h"
#include "utils/ordered_json.h"
#include "utils/settings_keys.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <vector>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class SettingsStore;

struct FavoriteItem
{
    Q_GADGET
    Q_PROPERTY(QString vodId MEMBER vodId)
    Q_PROPERTY(QString vodName MEMBER vodName)
    Q_PROPERTY(QString vodPic MEMBER vodPic)
    Q_PROPERTY(QString sourceApiUrl MEMBER sourceApiUrl)
    Q_PROPERTY(QString sourceName MEMBER sourceName)
    Q_PROPERTY(qint64 addTime MEMBER addTime)
public:
    QString vodId;
    QString vodName;
    QString vodPic;
    QString sourceApiUrl;
    QString sourceName;
    qint64 addTime = 0; // ms since the Unix epoch

    // The stored object: vodId, vodName, vodPic, sourceApiUrl, sourceName, addTime.
    OJson toJson() const;
    static FavoriteItem fromJson(const OJson &object);
    // A backend record (vod_id, vod_name, vod_pic, source_api_url, source_name, add_time);
    // none when its id (text or integer), name or source address (texts) is missing, of
    // another type or longer than the caps below. A poster or source name of another type or
    // too long reads as "".
    static std::optional<FavoriteItem> fromRemote(const OJson &record);
    static constexpr qsizetype maxIdChars = 128;
    static constexpr qsizetype maxNameChars = 256;
    static constexpr qsizetype maxAddressChars = 2048;
    VodModel toVod() const { return VodModel::fromMinimal(vodId, vodName, vodPic, sourceApiUrl, sourceName); }
    bool operator==(const FavoriteItem &) const = default;
};

// The backend's favourite operations. Implementations never throw.
class FavoriteBackend
{
public:
    virtual ~FavoriteBackend() = default;
    virtual QCoro::Task<void> addFavoriteRemote(QString token, QString vodId, QString vodName, QString vodPic,
                                                QString sourceApiUrl, QString sourceName)
        = 0;
    virtual QCoro::Task<void> removeFavoriteRemote(QString token, QString vodId) = 0;
    // `favs`: the local favourites' stored objects, newest first. Answers the merged records
    // (an array of objects) or none.
    virtual QCoro::Task<std::optional<OJson>> mergeFavoritesRemote(QString token, OJson favs) = 0;
};

// Adapts the backend client's calls (merge answering a QVariantList of records) to the
// interface; each is a function such as [&auth](auto... a) { return auth.addFavoriteRemote(a...); }.
class FunctionFavoriteBackend : public FavoriteBackend
{
public:
    using AddCall = std::function<QCoro::Task<void>(QString, QString, QString, QString, QString, QString)>;
    using RemoveCall = std::function<QCoro::Task<void>(QString, QString)>;
    using MergeCall = std::function<QCoro::Task<std::optional<QVariantList>>(QString, OJson)>;

    FunctionFavoriteBackend(AddCall add, RemoveCall remove, MergeCall merge)
        : m_add(std::move(add))
        , m_remove(std::move(remove))
        , m_merge(std::move(merge))
    {}
    QCoro::Task<void> addFavoriteRemote(QString token, QString vodId, QString vodName, QString vodPic,
                                        QString sourceApiUrl, QString sourceName) override
    {
        co_await m_add(token, vodId, vodName, vodPic, sourceApiUrl, sourceName);
    }
    QCoro::Task<void> removeFavoriteRemote(QString token, QString vodId) override
    {
        co_await m_remove(token, vodId);
    }
    QCoro::Task<std::optional<OJson>> mergeFavoritesRemote(QString token, OJson favs) override
    {
        const std::optional<QVariantList> records = co_await m_merge(token, std::move(favs));
        if (!records)
            co_return std::nullopt;
        co_return json::fromVariant(QVariant(*records));
    }

private:
    AddCall m_add;
    RemoveCall m_remove;
    MergeCall m_merge;
};

class FavoriteService
{
public:
    static constexpr QLatin1StringView key = settings_key::favoriteVods;
    static constexpr int maxItems = 50;

    FavoriteService(SettingsStore &settings, FavoriteBackend &backend, Clock &clock);

    QCoro::Task<QList<FavoriteItem>> getFavorites();
    QCoro::Task<bool> isFavorited(QString vodId);
    QCoro::Task<void> addFavorite(VodModel vod);
    QCoro::Task<void> removeFavorite(QString vodId);
    // Removes every favourite; while a sync token is set, each is also removed on the backend
    // (not waited for), so the next merge does not bring it back.
    QCoro::Task<void> clearFavorites();
    // Sets the mirroring token (empty stops mirroring) and, with a token, merges: the
    // backend's usable records, unique by id and at most maxItems, replace the local list;
    // a local entry whose record came back unusable stays. A failed merge, or one without a
    // usable record, leaves the local list as it is (the next sync tries again).
    QCoro::Task<void> syncFromServer(QString token);

    QString syncToken() const { return m_syncToken; }
    void setSyncToken(const QString &token) { m_syncToken = token; }

private:
    struct Change
    {
        enum class Kind { Add, Remove, Clear } kind;
        FavoriteItem item; // Add: the new item; Remove: its vodId
        quint64 seq;
    };
    QList<FavoriteItem> read() const;
    void write(const QList<FavoriteItem> &items);
    static void applyChange(QList<FavoriteItem> &items, const Change &change);
    void record(Change::Kind kind, FavoriteItem item);
    // Starts the backend's removal of each item while a sync token is set.
    void forgetRemotely(const QList<FavoriteItem> &items);

    StoredList m_list;
    FavoriteBackend &m_backend;
    Clock &m_clock;
    QString m_syncToken;
    // Local changes made while a merge waits for the backend; replayed on the merged list.
    std::vector<Change> m_journal;
    quint64 m_nextSeq = 1;
    int m_mergesRunning = 0;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::FavoriteItem)
