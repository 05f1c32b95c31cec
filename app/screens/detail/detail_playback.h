// The detail page's playback: the player made through the context's player maker, the episode
// list of the selected play line, the one episode start both layouts use (with the options in
// which a landscape card differs), the set-ups of each layout (the portrait's paused first open,
// the landscape's preview), the seek once a new file's duration is known, the stream
// listening, the periodic progress save on the injected scheduler and the play-line switch.
// Both layouts bind to it as the page's `playback` part. It reaches its page only through
// DetailPlaybackPage; owned by the page object; GUI-thread only.
#pragma once

#include "catalogue/catalogue_api.h"
#include "navigation/lifetime_guard.h"
#include "player/app_player.h"

#include <QList>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcDetail)

namespace vorlu {

class ClockTimer;
class Route;
class ScreenContext;
struct PlaySource;
struct VodModel;

// What the playback needs of its page.
class DetailPlaybackPage
{
public:
    // The page's context, shown flag, lifetime guard and route.
    virtual ScreenContext *pageContext() const = 0;
    virtual bool pageShown() const = 0;
    virtual LifetimeGuard pageGuard() const = 0;
    virtual Route *pageRoute() const = 0;
    // The title as looked up, and the api its episodes resolve through.
    virtual const VodModel &pageVod() const = 0;
    virtual QString titleApi() const = 0;
    // The resume prompt waits for its answer: the portrait set-up starts no episode.
    virtual bool resumePromptPending() const = 0;
    // The selected line's episodes changed; `retitle`: the title names the current episode again.
    virtual void episodesReloaded(bool retitle) = 0;

protected:
    ~DetailPlaybackPage() = default;
};

class DetailPlayback : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the detail page")
    Q_PROPERTY(QObject *player READ playerObject NOTIFY playerChanged FINAL)
    Q_PROPERTY(bool playerReady READ playerReady NOTIFY changed FINAL)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed FINAL)
    // Always the last reported values; position notifies only on a new whole second.
    Q_PROPERTY(qint64 position READ positionMs NOTIFY positionChanged FINAL)
    Q_PROPERTY(qint64 duration READ durationMs NOTIFY changed FINAL)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed FINAL)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY changed FINAL)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY changed FINAL)
    Q_PROPERTY(bool playFailed READ playFailed NOTIFY changed FINAL)
    Q_PROPERTY(int currentEpisode READ currentEpisode NOTIFY changed FINAL)
    Q_PROPERTY(int playLineIndex READ playLineIndex NOTIFY changed FINAL)
    Q_PROPERTY(qint64 zdResumeMs READ zdResumeMs NOTIFY changed FINAL)
    Q_PROPERTY(bool zdPreviewStarted READ zdPreviewStarted NOTIFY changed FINAL)
    Q_PROPERTY(bool zdPreviewReady READ zdPreviewReady NOTIFY changed FINAL)
public:
    using JsPlayResult = CatalogueApi::JsPlayResult;

    static constexpr qint64 kSavePeriodMs = 30'000;
    static constexpr qint64 kSeekPollMs = 100;
    static constexpr int kSeekPolls = 100;
    static constexpr qint64 kPreviewDelayMs = 500;

    // How an episode start of a landscape card differs from the others (the portrait's starts,
    // the next episode, the resume, the sheet): the episode already shown starts nothing, the
    // landscape resume target and the next-episode arming are given up, the opener's start
    // position is not applied after the open, a running save keeps its rhythm, and the failure
    // has its own console line.
    struct StartOptions
    {
        bool card = false;
        static StartOptions portrait() { return {}; }
        static StartOptions landscapeCard() { return {true}; }
    };

    // When the start-up watchdog is armed: before the wrap for the set-ups (whose failures are
    // left to it), right before the open for the episode starts, not at all for the reopen.
    enum class Watchdog { BeforeWrap, BeforeOpen, None };
    // What a failed seek does: logged, ignored, or thrown to the caller.
    enum class SeekError { Log, Ignore, Throw };

    // A child of `owner`, which also holds the wake lock while the player plays (and releases
    // it when the page goes).
    DetailPlayback(DetailPlaybackPage &page, QObject *owner);
    ~DetailPlayback() override;

    // The page's facts the ladder and the hand-offs work with.
    ScreenContext *context() const;
    bool isShown() const;
    LifetimeGuard guard() const;
    Route *route() const;
    const VodModel &vod() const;

    const std::shared_ptr<AppPlayer> &player() const { return m_player; }
    QObject *playerObject() const { return m_player.get(); }
    bool playerReady() const { return m_playerReady; }
    bool isPlaying() const { return m_isPlaying; }
    void setPlaying(bool playing);
    Micros position() const { return m_position; }
    Micros duration() const { return m_duration; }
    qint64 positionMs() const { return qint64(m_position.count() / 1000); }
    qint64 durationMs() const { return qint64(m_duration.count() / 1000); }
    bool isBuffering() const { return m_isBuffering; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    bool firstFrameSeen() const { return m_firstFrameSeen; }
    // The next position report above 0.5 s counts as a first frame again.
    void forgetFirstFrame() { m_firstFrameSeen = false; }
    bool playFailed() const { return m_playFailed; }
    void setPlayFailed(bool failed);

    const QStringList &episodeUrls() const { return m_episodeUrls; }
    const QStringList &episodeNames() const { return m_episodeNames; }
    int currentEpisode() const { return m_currentEpisode; }
    void setCurrentEpisode(int index);
    int playLineIndex() const { return m_playLineIndex; }
    // The selected line of `lines`, clamped into them.
    int clampedLineIndex(const QList<PlaySource> &lines) const;
    std::optional<int> startingEpisode() const { return m_startingEpisode; }

    // The opener's start position and the episode it belongs to; the landscape resume target.
    qint64 pendingSeekMs() const { return m_pendingSeekMs; }
    void setPendingSeek(qint64 ms, int episode);
    qint64 zdResumeMs() const { return m_zdResumeMs; }
    void setZdResumeMs(qint64 ms);
    bool zdPreviewStarted() const { return m_zdPreviewStarted; }
    bool zdPreviewReady() const { return m_zdPreviewReady; }
    // The preview's episode is opened, held paused until the preview's wait is over.
    bool previewHeld() const { return m_previewHeld; }

    // The episodes of the selected line of the page's title; `resumeEpisode` becomes current
    // when it lies within them.
    void loadLine(std::optional<int> resumeEpisode);
    // Another play line: its episodes, the current one clamped into them, started when the
    // player is ready; a line without episodes changes nothing. The portrait's switch also
    // takes the resume entry's episode (`resumeEpisode`) and gives the title the new name.
    void switchLine(int index, bool portrait, std::optional<int> resumeEpisode);

    // The portrait set-up: the player, episode 0 opened paused, then the current episode
    // started unless the resume prompt is pending.
    QCoro::Task<void> initPlayer();
    // The landscape set-up: the preview that starts by itself 500 ms after the lookup, then the
    // silent seek to the resume target.
    QCoro::Task<void> startZdAutoPreview();
    // The one episode start.
    QCoro::Task<void> startEpisode(int index, StartOptions options = StartOptions::portrait());
    // The current episode opened again (the ladder's rung): playing, then back at the old
    // position once the new duration is known. Errors reach the caller.
    QCoro::Task<bool> reopenCurrent();

    // The playable address and request headers of an episode; a failed resolution throws.
    QCoro::Task<JsPlayResult> resolveEpisodeUrl(int index);
    // Waits for the new file's duration, polling every 100 ms `polls` times (asking the player
    // too when `askPlayer`, first after a poll); false when it never came, the page went or a
    // newer start took over.
    QCoro::Task<bool> waitForDuration(int polls, bool askPlayer);
    // A seek of the page's player to `ms`; false when it failed (or there is no player).
    QCoro::Task<bool> seekPlayer(qint64 ms, SeekError onError);
    // The opener's start position, once the current episode's duration is known.
    QCoro::Task<void> doSeekIfNeeded();
    // The landscape resume target, once the duration is known (no later start seeks there).
    QCoro::Task<void> seekZdResume();

    QCoro::Task<void> savePlayProgress();
    void startSaveProgressTimer();
    void stopSaveProgressTimer();
    // Stops the listening and the periodic save, then saves once more.
    void release();
    // The player disposed and let go.
    void disposePlayer();

Q_SIGNALS:
    void changed();
    void positionChanged();
    void playerChanged();
    // An episode start begins (the page cancels the countdown and names the episode).
    void starting(int index, bool card);
    // An episode start has opened and plays.
    void playing(bool card);
    // The player reported playing or not.
    void playingReported(bool playing);
    // The start-up watchdog is due (the set-up or start is about to open).
    void watchdogDue();
    // The first frame of the open file (position above 0.5 s).
    void firstFrame();
    // A non-empty player error (addresses cut), and a start that failed with its text.
    void playerError(const QString &error);
    void startFailed(const QString &error);
    // A position report of the player, in whole seconds.
    void positionReported(qint64 seconds);
    // The landscape resume seek landed at `ms`.
    void resumeSeeked(qint64 ms);

private:
    enum class Opened { Gone, Opened, NoPlayer };
    struct OpenSteps
    {
        Watchdog watchdog = Watchdog::BeforeOpen;
        bool paused = false;
        bool volume = false;
        bool clearFailure = false;
    };

    // The player made through the context's player maker, listened to from the start; false
    // when the page went during the wait or a player exists.
    QCoro::Task<bool> createPlayer();
    // What the landscape preview prepared during its wait: its start, whether the episode was
    // resolved and opened held (paused), or the error that ended it.
    struct HeldPreview
    {
        quint64 start = 0;
        bool resolved = false;
        bool opened = false;
        bool failed = false;
        QString error;
    };
    // The preview's player made and its episode resolved, wrapped and opened paused; never
    // throws (the error is kept).
    QCoro::Task<HeldPreview> holdPreview();
    bool m_previewHeld = false;
    // Resolved, wrapped, (watchdog,) opened, (volume 1,) played or paused; Gone when the page
    // went or a newer start took over. Errors reach the caller.
    QCoro::Task<Opened> openEpisode(std::shared_ptr<AppPlayer> player, int index, quint64 start,
                                    OpenSteps steps);
    QCoro::Task<QString> wrapAddress(JsPlayResult resolved);
    // A new start supersedes every older one: an older start ends at its next await.
    quint64 beginStart() { return ++m_startSerial; }
    bool isCurrentStart(quint64 serial) const { return serial == m_startSerial; }
    void resetBeforeOpen();
    void markPlayerReady();
    void startStreamListening();
    void cancelStreamSubscriptions();
    void noteEpisodeStarted();
    void setEpisodes(const PlaySource &line);

    DetailPlaybackPage &m_page;
    const void *m_wakeLockHolder;
    std::shared_ptr<AppPlayer> m_player;
    bool m_playerReady = false;
    bool m_isPlaying = false;
    Micros m_position{0};
    Micros m_duration{0};
    bool m_isBuffering = false;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    bool m_firstFrameSeen = false;
    bool m_playFailed = false;
    QStringList m_episodeUrls;
    QStringList m_episodeNames;
    int m_currentEpisode = 0;
    int m_playLineIndex = 0;
    std::optional<int> m_startingEpisode;
    quint64 m_startSerial = 0;
    qint64 m_pendingSeekMs = 0;
    int m_pendingSeekEpisode = 0;
    qint64 m_zdResumeMs = 0;
    bool m_zdPreviewStarted = false;
    bool m_zdPreviewReady = false;
    ClockTimer *m_saveProgressTimer = nullptr;
    QList<QMetaObject::Connection> m_streamSubs;
};

} // namespace vorlu
