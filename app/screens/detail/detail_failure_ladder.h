// The detail page's failure ladder: what a start that fails climbs to. It holds the page's
// playback and listens to it: the 12 s start-up watchdog, the 3 s debounce of player errors, the
// ladder itself (one software-decoding retry on this player, then the fallback search over other
// sources), the reopen of the current episode and the other-source step whose pick replaces the
// page (the context's "detail" page). Error texts are logged and passed on through cutAddresses
// (player/live_player.h). Owned by its page state; GUI-thread only.
#pragma once

#include "player/live_player.h"

#include <QObject>
#include <QString>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class DetailPlayback;

namespace ladder {
inline constexpr qint64 kWatchdogMs = 12'000;
inline constexpr qint64 kErrorDebounceMs = 3'000;
inline constexpr int kReopenPolls = 60;
inline constexpr qint64 kReopenPollMs = 100;
inline constexpr qint64 kReopenSeekMinMs = 1'000;
inline constexpr int kSoftwareBarMs = 3'000;
inline constexpr int kIncompleteBarMs = 4'000;
} // namespace ladder

class DetailFailureLadder : public QObject
{
    Q_OBJECT
public:
    // Listens to `playback` from now on; a child of `parent`.
    DetailFailureLadder(DetailPlayback &playback, QObject *parent);
    ~DetailFailureLadder() override;

    void armPlayWatchdog();
    void restartErrorDebounce(const QString &error);
    QCoro::Task<void> handlePlayFailure(QString reason);
    // The current episode opened again; a failure goes on to the other sources.
    QCoro::Task<void> reopenCurrentEpisode();
    QCoro::Task<void> promptOtherSources();
    // The watchdog and the debounce stopped (the page is going).
    void stop();

    bool triedSoftwareDecoding() const { return m_triedSoftwareDecoding; }
    bool promptingOtherSources() const { return m_promptingOtherSources; }

private:
    void onFirstFrame();

    DetailPlayback &m_playback;
    bool m_triedSoftwareDecoding = false;
    bool m_promptingOtherSources = false;
    bool m_handlingFailure = false;
    ClockTimer *m_playWatchdog = nullptr;
    ClockTimer *m_errorDebounce = nullptr;
    QString m_debouncedError; // the last text of a burst of player errors
};

} // namespace vorlu
