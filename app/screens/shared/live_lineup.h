// What both live pages take from the configuration and the guide: the live address (the first
// channel of the first live group), the channel load from it with its loading flag (on from the
// start), and the guide of the current
// channel (its match, today's programmes, the loading flag and the guide time, which a 30 s
// tick on the context's clock moves on while there are programmes). Held by its page's state
// and working through that page's context; its tick is the page's timer, stopped when the page
// is disposed. GUI thread only.
#pragma once

#include "guide/epg_service.h"
#include "models/source_model.h"

#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <functional>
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

    // `isCurrent(name)`: whether `name` still names the page's current channel; a guide answer
    // for any other channel is dropped.
    LiveLineup(ScreenState &page, std::function<bool(const QString &)> isCurrent, GuideFailures failures);

    static QString liveAddress(const SourceProvider *sources);

    // The page is ready: the guide time is now and the tick runs.
    void start();
    // The channels of the live address; never throws. The loading flag goes on at once (with
    // loadingChanged) and off with the answer, for the page to report with what it makes of it.
    QCoro::Task<Load> loadChannels();
    // The guide of channel `name`: emptied and loading at once, then matched and loaded.
    QCoro::Task<void> loadGuide(QString name);

    bool loading() const { return m_loading; }
    bool hasGuide() const { return m_guideId.has_value(); }
    std::optional<int> guideId() const { return m_guideId; }
    bool guideLoading() const { return m_guideLoading; }
    QDateTime guideTime() const { return m_guideTime; }
    const EpgProgramList &todayPrograms() const { return m_today; }

Q_SIGNALS:
    void loadingChanged();
    // Today's programmes, the guide time or the loading flag changed.
    void guideChanged();

private:
    void setGuide(EpgProgramList programs, bool loading);
    void onTick();

    ScreenState &m_page;
    std::function<bool(const QString &)> m_isCurrent;
    GuideFailures m_failures;
    bool m_loading = true;
    std::optional<int> m_guideId;
    EpgProgramList m_today = std::make_shared<const QList<EpgProgram>>();
    bool m_guideLoading = false;
    QDateTime m_guideTime;
    ClockTimer *m_tick = nullptr;
};

} // namespace vorlu
