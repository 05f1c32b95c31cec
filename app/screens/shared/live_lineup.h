// What both live pages show, as one part their views bind through: the channel list of the
// configuration's live address (the first channel of the first live group) with its loading
// flag (on from the start) and its failure, the current channel, and the guide of that channel
// (its match, today's programmes, the loading flag and the guide time, which a 30 s tick on the
// context's clock moves on while there are programmes) with what is on now. The page decides
// what a load's outcome means and which channel is current; this part holds and tells it.
// Held by its page's state and working through that page's context; its tick is the page's
// timer, stopped when the page is disposed. GUI thread only.
#pragma once

#include "guide/epg_service.h"
#include "models/source_model.h"
#include "screens/shared/live_channel_model.h"

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcLive)

namespace vorlu {

class ClockTimer;
class ScreenState;
class SourceProvider;

class LiveLineup : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Held by the live pages")
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    // The failure's text as the page words it (empty where the page shows its own).
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed FINAL)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY changed FINAL)
    // Every channel of the list, numbered by the page's rule.
    Q_PROPERTY(vorlu::LiveChannelModel *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed FINAL)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed FINAL)
    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY guideChanged FINAL)
    Q_PROPERTY(bool guideLoading READ guideLoading NOTIFY guideChanged FINAL)
    Q_PROPERTY(QDateTime guideTime READ guideTime NOTIFY guideChanged FINAL)
    // What the programme card draws (EpgNowInfo).
    Q_PROPERTY(QVariant nowInfo READ nowInfo NOTIFY guideChanged FINAL)
    // The programme on now at the guide time as "HH:mm  title", or empty.
    Q_PROPERTY(QString nowLine READ nowLine NOTIFY guideChanged FINAL)
public:
    static constexpr int kGuideTickMs = 30000;

    // The outcome of a channel load; `error` is the failure's text.
    struct Load
    {
        enum class Outcome { Loaded, NoAddress, Failed };
        Outcome outcome = Outcome::Failed;
        QList<LiveChannel> channels;
        QString error;
    };
    // Whether a guide failure writes its console line.
    enum class GuideFailures { Logged, Silent };
    // A row's number: that of the first entry with the same name and address, or its own.
    enum class Numbers { FirstOfSame, Own };

    LiveLineup(ScreenState &page, GuideFailures failures, Numbers numbers);

    static QString liveAddress(const SourceProvider *sources);

    // The page is ready: the guide time is now and the tick runs.
    void start();
    // The channels of the live address; never throws. The failure is cleared and the loading
    // flag goes on at once (told), and off with the answer, for the page to report with what
    // it makes of it (setChannels or setFailure tells it).
    QCoro::Task<Load> loadChannels();
    // The guide of channel `name`: emptied and loading at once, then matched and loaded; an
    // answer that comes once another channel is current is dropped.
    QCoro::Task<void> loadGuide(QString name);

    // The list the page took from a load; the current channel stays as it was.
    void setChannels(QList<LiveChannel> channels);
    void setFailure(const QString &text);
    // Channel `index` of the list is current (its name and address are kept with it); out of
    // range: none by name, the index as given.
    void setCurrent(int index);
    // The current channel's position in a new list, found by its name and address (−1: gone;
    // the name stays).
    void findCurrentAgain();

    bool loading() const { return m_loading; }
    bool failed() const { return m_failure.has_value(); }
    QString failureText() const { return m_failure.value_or(QString()); }
    int channelCount() const { return int(m_all.size()); }
    const QList<LiveChannel> &allChannels() const { return m_all; }
    LiveChannelModel *channels() { return &m_model; }
    int currentIndex() const { return m_currentIndex; }
    QString currentName() const { return m_currentName; }
    QString currentUrl() const { return m_currentUrl; }
    bool hasGuide() const { return m_guideId.has_value(); }
    std::optional<int> guideId() const { return m_guideId; }
    bool guideLoading() const { return m_guideLoading; }
    QDateTime guideTime() const { return m_guideTime; }
    const EpgProgramList &todayPrograms() const { return m_today; }
    QVariant nowInfo() const;
    QString nowLine() const;

Q_SIGNALS:
    // The loading flag, the failure, the list or the current channel changed.
    void changed();
    // Today's programmes, the guide time or the guide loading flag changed.
    void guideChanged();

private:
    void setGuide(EpgProgramList programs, bool loading);
    void onTick();

    ScreenState &m_page;
    GuideFailures m_failures;
    Numbers m_numbers;
    bool m_loading = true;
    std::optional<QString> m_failure;
    QList<LiveChannel> m_all;
    LiveChannelModel m_model;
    int m_currentIndex = -1;
    QString m_currentName;
    QString m_currentUrl;
    std::optional<int> m_guideId;
    EpgProgramList m_today = std::make_shared<const QList<EpgProgram>>();
    bool m_guideLoading = false;
    QDateTime m_guideTime;
    ClockTimer *m_tick = nullptr;
};

} // namespace vorlu
