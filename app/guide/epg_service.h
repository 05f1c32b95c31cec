// Client of the regional broadcaster's programme-guide API: maps a live channel's name to the
// broadcaster's channel id, reads a channel's programmes for one day and the channel list,
// and keeps both in memory (a day for 10 minutes, the list for 12 hours). One instance per
// process (owned by the composition root); application thread only; never throws.
#pragma once

#include "utils/clock.h"
#include "utils/ordered_json.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLoggingCategory>
#include <QMetaType>
#include <QString>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcEpg)

namespace vorlu {

class HttpClient;

// One programme of a channel: title never empty, end always after start (local times).
class EpgProgram
{
    Q_GADGET
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QDateTime startTime READ startTime CONSTANT FINAL)
    Q_PROPERTY(QDateTime endTime READ endTime CONSTANT FINAL)
    Q_PROPERTY(QString catchUpUrl READ catchUpText CONSTANT FINAL)
    Q_PROPERTY(QString startText READ startText CONSTANT FINAL)
    Q_PROPERTY(QString endText READ endText CONSTANT FINAL)
public:
    EpgProgram() = default;
    EpgProgram(QString title, QDateTime startTime, QDateTime endTime, std::optional<QString> catchUpUrl = {})
        : m_title(std::move(title))
        , m_startTime(std::move(startTime))
        , m_endTime(std::move(endTime))
        , m_catchUpUrl(std::move(catchUpUrl))
    {}

    const QString &title() const { return m_title; }
    const QDateTime &startTime() const { return m_startTime; }
    const QDateTime &endTime() const { return m_endTime; }
    // Address of the recorded programme; none when the guide gives none.
    const std::optional<QString> &catchUpUrl() const { return m_catchUpUrl; }
    QString catchUpText() const { return m_catchUpUrl.value_or(QString()); }

    Q_INVOKABLE bool isPastAt(const QDateTime &time) const { return time >= m_endTime; }
    Q_INVOKABLE bool isLiveAt(const QDateTime &time) const { return time >= m_startTime && time < m_endTime; }
    // Share of the programme elapsed at `time`, 0..1.
    Q_INVOKABLE double progressAt(const QDateTime &time) const;

    QString startText() const { return hhmm(m_startTime); }
    QString endText() const { return hhmm(m_endTime); }
    static QString hhmm(const QDateTime &time);

    bool operator==(const EpgProgram &other) const = default;

private:
    QString m_title;
    QDateTime m_startTime;
    QDateTime m_endTime;
    std::optional<QString> m_catchUpUrl;
};

// One channel of the broadcaster's list.
struct EpgChannel
{
    int channelId = 0;
    QString channelName;
    bool operator==(const EpgChannel &other) const = default;
};

// Lists handed out are shared with the caches and never change; a fresh fetch makes a new
// list object, a cached answer returns the very object stored (pointer identity tells them
// apart). Never null.
using EpgProgramList = std::shared_ptr<const QList<EpgProgram>>;
using EpgChannelList = std::shared_ptr<const QList<EpgChannel>>;

struct EpgPick
{
    std::optional<EpgProgram> current;
    std::optional<EpgProgram> next;
};

// The programme guide as screens use it (a fake stands in for it in tests). A cached day
// comes back as the very list object stored. Never throws.
class GuideApi
{
public:
    virtual ~GuideApi() = default;
    // The day's programmes of `channelId` (today when `date` is absent), sorted by start.
    virtual QCoro::Task<EpgProgramList> guide(int channelId, std::optional<QDateTime> date = {}) = 0;
    // The guide's channel id for a live channel name, or none.
    virtual QCoro::Task<std::optional<int>> matchChannelId(QString name) = 0;
};

class EpgService : public GuideApi
{
public:
    struct Options
    {
        QString baseUrl; // the guide service; default: the build setting
        QString referer; // the broadcaster's site root; default: the build setting
    };

    static constexpr qint64 kGuideFreshMs = 10 * 60 * 1000;
    static constexpr qint64 kChannelsFreshMs = 12 * 60 * 60 * 1000;
    static constexpr qint64 kConnectTimeoutMs = 8000;
    static constexpr qint64 kReceiveTimeoutMs = 10000;
    static const char kUserAgent[];
    static const char kAccept[];

    explicit EpgService(Clock &clock);
    EpgService(Options options, Clock &clock);
    ~EpgService() override;
    EpgService(const EpgService &) = delete;
    EpgService &operator=(const EpgService &) = delete;

    // The day's programmes of `channelId` (today when `date` is absent; only its calendar date
    // counts), sorted by start. Failures give the last list of that day or an empty list.
    QCoro::Task<EpgProgramList> guide(int channelId, std::optional<QDateTime> date = {}) override;
    // The broadcaster's channel list; failures give the previous list.
    QCoro::Task<EpgChannelList> channels();
    // The broadcaster's id for a live channel name, or none.
    QCoro::Task<std::optional<int>> matchChannelId(QString name) override;

    // The current and the next programme of a start-sorted list at `now`.
    static EpgPick pick(const QList<EpgProgram> &programs, const QDateTime &now);

    // Building blocks, public for tests.
    static QString guideKey(int channelId, const QDate &date);
    // Readers of the programme and channel answers (`jsonType`: the answer is typed JSON);
    // none, with the reason in `error`, for an answer that cannot be read.
    static std::optional<QList<EpgProgram>> readGuideAnswer(const QByteArray &body, bool jsonType,
                                                            const QDate &date, QString *error);
    static std::optional<QList<EpgChannel>> readChannelsAnswer(const QByteArray &body, bool jsonType,
                                                               QString *error);
    static std::optional<EpgProgram> parseProgram(const OJson &item, const QDate &date);
    static std::optional<QTime> parseHm(const QString &text);
    static OJson::array_t extractData(const OJson &body);
    static OJson::array_t extractData(const QByteArray &textBody);
    static QString normalize(const QString &name);
    static std::optional<int> asInt(const OJson &value);
    // The keyword table's id for a normalised name, or none.
    static std::optional<int> keywordChannelId(const QString &normalized);

private:
    HttpClient &http();

    Options m_options;
    Clock &m_clock;
    std::unique_ptr<HttpClient> m_http;
    QHash<QString, EpgProgramList> m_guideCache;
    QHash<QString, qint64> m_guideCacheAt; // monotonic ms of the fetch
    EpgChannelList m_channels;
    std::optional<qint64> m_channelsFetchedAt; // monotonic ms
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::EpgProgram)
