/*
 * Plays a title's episodes: it resolves an episode's address, passes it through the playlist
 * proxy, opens it in the player and saves how far it got. Each start takes a number from
 * beginStart and compares it after its waits, so a newer start makes an older one give up quietly.
 * openEpisode is the common way to open; the preview opens its file paused and plays it later. The
 * player's signals fill in position, duration and playing state, which the seeks and saves then
 * read. At the end release must run before disposePlayer, because the last save needs the player
 * still in place.
 */
#include "screens/detail/detail_playback.h"

#include "screens/detail/detail_failure_ladder.h"

#include "device/wake_lock.h"
#include "player/live_player.h"
#include "player/player_manager.h"
#include "proxy/playlist_proxy.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

#include <stdexcept>

namespace vorlu {

namespace {

// Cuts, doesn't round: 1'999'999 µs is 1 s. Comparing these values limits the page's updates to
// changes of a whole second.
qint64 wholeSeconds(Micros t)
{
    return qint64(t.count() / 1'000'000);
}

} // namespace

// The owner serves twice: as QObject parent and as the holder under which the wake lock is taken
// and given back.
DetailPlayback::DetailPlayback(DetailPlaybackPage &page, QObject *owner)
    : QObject(owner)
    , m_page(page)
    , m_wakeLockHolder(owner)
{}

DetailPlayback::~DetailPlayback() = default;

// This and the four getters after it ask the page on each call and keep nothing, so they follow
// the page's present state. The context can be null.
ScreenContext *DetailPlayback::context() const
{
    return m_page.pageContext();
}

bool DetailPlayback::isShown() const
{
    return m_page.pageShown();
}

LifetimeGuard DetailPlayback::guard() const
{
    return m_page.pageGuard();
}

Route *DetailPlayback::route() const
{
    return m_page.pageRoute();
}

const VodModel &DetailPlayback::vod() const
{
    return m_page.pageVod();
}

// Signals even when the value stays the same, unlike the two setters that follow.
void DetailPlayback::setPlaying(bool playing)
{
    m_isPlaying = playing;
    Q_EMIT changed();
}

void DetailPlayback::setPlayFailed(bool failed)
{
    if (m_playFailed == failed)
        return;
    m_playFailed = failed;
    Q_EMIT changed();
}

void DetailPlayback::setCurrentEpisode(int index)
{
    if (m_currentEpisode == index)
        return;
    m_currentEpisode = index;
    Q_EMIT changed();
}

// With 3 lines an index of 5 becomes 2. An empty list gives 0, which is no valid index, so callers
// test for emptiness before they use it.
int DetailPlayback::clampedLineIndex(const QList<PlaySource> &lines) const
{
    return std::clamp(m_playLineIndex, 0, std::max(0, int(lines.size()) - 1));
}

// The position belongs to one episode; doSeekIfNeeded leaves it alone while another is current.
void DetailPlayback::setPendingSeek(qint64 ms, int episode)
{
    m_pendingSeekMs = ms;
    m_pendingSeekEpisode = episode;
}

void DetailPlayback::setZdResumeMs(qint64 ms)
{
    m_zdResumeMs = ms;
    Q_EMIT changed();
}

// --- episodes and lines ----------------------------------------------------------------

void DetailPlayback::setEpisodes(const PlaySource &line)
{
    // Addresses and names are filled in step, so one index serves both lists.
    m_episodeUrls.clear();
    m_episodeNames.clear();
    for (const PlayUrl &episode : line.urls) {
        m_episodeUrls << episode.url;
        m_episodeNames << episode.name;
    }
}

// Loads the chosen line without signalling or starting anything. A title without lines keeps the
// lists as they are, and a resume index outside the new list is ignored, not clamped.
void DetailPlayback::loadLine(std::optional<int> resumeEpisode)
{
    const QList<PlaySource> &lines = vod().playUrls;
    if (!lines.isEmpty())
        setEpisodes(lines.at(clampedLineIndex(lines)));
    if (resumeEpisode && *resumeEpisode >= 0 && *resumeEpisode < m_episodeUrls.size())
        m_currentEpisode = *resumeEpisode;
}

// Moves to another line and, if a player is ready, starts the same episode number there. The
// resume episode counts in portrait only.
void DetailPlayback::switchLine(int index, bool portrait, std::optional<int> resumeEpisode)
{
    const QList<PlaySource> &lines = vod().playUrls;
    // Refusing an empty line also keeps the clamp below valid: its upper bound would otherwise be
    // -1, under the lower one.
    if (index < 0 || index >= lines.size() || index == m_playLineIndex || lines.at(index).urls.isEmpty())
        return;
    m_playLineIndex = index;
    setEpisodes(lines.at(index));
    if (portrait && resumeEpisode && *resumeEpisode >= 0 && *resumeEpisode < m_episodeUrls.size())
        m_currentEpisode = *resumeEpisode;
    // Coming from index 20 to a line of 12 episodes gives index 11.
    m_currentEpisode = std::clamp(m_currentEpisode, 0, int(m_episodeUrls.size()) - 1);
    m_page.episodesReloaded(portrait);
    Q_EMIT changed();
    // Before a first successful open there is nothing to carry over, so just the selection
    // changes.
    if (m_player && m_playerReady)
        startDetached(startEpisode(m_currentEpisode));
}

// --- the player and its opens ----------------------------------------------------------

QCoro::Task<bool> DetailPlayback::createPlayer()
{
    // Gives true only when this call made the player. No player manager, a closed page and an
    // already existing player all give false, so callers stop in each of these cases.
    PlayerManager *players = context() ? context()->players : nullptr;
    if (!players)
        co_return false;
    const LifetimeGuard alive = guard();
    const PlayerType type = co_await players->currentType();
    // A page closed during the wait gets no player; one made meanwhile is kept.
    if (!alive || m_player)
        co_return false;
    m_player = players->create(type);
    Q_EMIT playerChanged();
    // Listening starts with the player, so no event of the first open is missed.
    startStreamListening();
    co_return true;
}

// Gives the address to play. An index out of range gives an empty result; a title whose api the
// catalogue runs as JS is asked there; any other title plays the listed address as it stands,
// without headers.
QCoro::Task<DetailPlayback::JsPlayResult> DetailPlayback::resolveEpisodeUrl(int index)
{
    if (index < 0 || index >= m_episodeUrls.size())
        co_return JsPlayResult{};
    // Copied before the wait, because a line switch replaces the list.
    const QString address = m_episodeUrls.at(index);
    ScreenContext *ctx = context();
    const VodModel &title = vod();
    if (!title.playUrls.isEmpty() && ctx && ctx->catalogue) {
        const QString lineName = title.playUrls.at(clampedLineIndex(title.playUrls)).name;
        const QString api = m_page.titleApi();
        if (ctx->catalogue->isJsApi(api)) {
            const CatalogueResult<JsPlayResult> resolved
                = co_await ctx->catalogue->resolvePlayUrl(api, address, lineName, title.sourceName);
            // Thrown so that each caller can choose: a cast gives up, a download falls back to the
            // listed address, and a start reports the failure.
            if (resolved.failed)
                throw std::runtime_error(resolved.error.toStdString());
            JsPlayResult result = resolved.value;
            co_return result;
        }
    }
    co_return JsPlayResult{address, {}};
}

// The headers go to the proxy alone; the player is given just an address. Without a proxy the
// address is used unchanged and the headers are dropped.
QCoro::Task<QString> DetailPlayback::wrapAddress(JsPlayResult resolved)
{
    ScreenContext *ctx = context();
    if (!ctx || !ctx->playlistProxy)
        co_return resolved.url;
    PlaylistProxy *proxy = ctx->playlistProxy;
    const QString wrapped = co_await proxy->wrap(resolved.url, resolved.headers);
    co_return wrapped;
}

// Clears what belongs to the previous file. waitForDuration relies on the zero duration, and the
// cleared first-frame flag lets the new file report its own first frame.
void DetailPlayback::resetBeforeOpen()
{
    m_firstFrameSeen = false;
    m_position = Micros{0};
    m_duration = Micros{0};
    if (isShown()) {
        Q_EMIT positionChanged();
        Q_EMIT changed();
    }
}

void DetailPlayback::markPlayerReady()
{
    if (m_playerReady)
        return;
    m_playerReady = true;
    Q_EMIT changed();
}

// Resolves, wraps and opens one episode, then plays or pauses it as the steps say. Gone means that
// the page closed or a newer start took over, which is no error; real failures leave as
// exceptions. The player is held by value, so it outlives the waits.
QCoro::Task<DetailPlayback::Opened> DetailPlayback::openEpisode(std::shared_ptr<AppPlayer> player, int index,
                                                                quint64 start, OpenSteps steps)
{
    const LifetimeGuard alive = guard();
    const JsPlayResult resolved = co_await resolveEpisodeUrl(index);
    if (!alive || !isCurrentStart(start))
        co_return Opened::Gone;
    // Counts the wrapping as part of the start-up time. With BeforeOpen the count begins later,
    // once the address is wrapped.
    if (steps.watchdog == Watchdog::BeforeWrap) {
        m_firstFrameSeen = false;
        Q_EMIT watchdogDue();
    }
    if (!player) {
        // Nothing is opened without a player; the watchdog still counts.
        if (steps.watchdog == Watchdog::BeforeOpen) {
            resetBeforeOpen();
            Q_EMIT watchdogDue();
        }
        co_return Opened::NoPlayer;
    }
    const QString address = co_await wrapAddress(resolved);
    if (!alive || !isCurrentStart(start))
        co_return Opened::Gone;
    // Done after the waits and right before the open, because the old file may still report its
    // position while the new address is being resolved and wrapped.
    resetBeforeOpen();
    if (steps.clearFailure)
        setPlayFailed(false);
    if (steps.watchdog == Watchdog::BeforeOpen)
        Q_EMIT watchdogDue();
    co_await player->open(address);
    if (!alive || !isCurrentStart(start))
        co_return Opened::Gone;
    // The volume is set before play, so the episode isn't heard at another level first.
    if (steps.volume) {
        co_await player->setVolume(1);
        if (!alive || !isCurrentStart(start))
            co_return Opened::Gone;
    }
    if (steps.paused)
        co_await player->pause();
    else
        co_await player->play();
    co_return alive &&isCurrentStart(start) ? Opened::Opened : Opened::Gone;
}

// Makes the player and opens the first episode so that something is ready, then moves to the
// current one through startEpisode unless a resume question is still to be answered.
QCoro::Task<void> DetailPlayback::initPlayer()
{
    if (m_episodeUrls.isEmpty() || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    if (!co_await createPlayer())
        co_return; // no player for a closed page
    const quint64 start = beginStart();
    Opened opened = Opened::Gone;
    QString error;
    try {
        opened = co_await openEpisode(m_player, 0, start, {Watchdog::BeforeWrap, true});
    } catch (...) {
        error = exceptionText(std::current_exception());
        consoleLine(lcDetail(), QStringLiteral("播放器初始化失败: ") + cutAddresses(error));
        co_return;
    }
    if (!alive || opened != Opened::Opened)
        co_return;
    markPlayerReady();
    // A stored position, or no question to wait for, starts the current episode at once. Otherwise
    // the first episode stays open until the resume dialog decides.
    if (m_pendingSeekMs > 0 || !m_page.resumePromptPending())
        co_await startEpisode(m_currentEpisode);
}

// Opens the current episode paused while the preview delay runs. The result tells how far it got:
// start is 0 if no player was made, resolved and opened mark the steps done, and an overtaken
// start simply leaves the later ones unset.
QCoro::Task<DetailPlayback::HeldPreview> DetailPlayback::holdPreview()
{
    HeldPreview held;
    const LifetimeGuard alive = guard();
    // Errors are stored in the result, not thrown, so startZdAutoPreview still waits out its delay
    // before it deals with them.
    try {
        if (!co_await createPlayer())
            co_return held;
        held.start = beginStart();
        const JsPlayResult resolved = co_await resolveEpisodeUrl(m_currentEpisode);
        if (!alive || !isCurrentStart(held.start))
            co_return held;
        held.resolved = true;
        const QString address = co_await wrapAddress(resolved);
        if (!alive || !isCurrentStart(held.start))
            co_return held;
        resetBeforeOpen();
        // Keeps this player alive through the open and the pause, whatever happens to the member.
        const std::shared_ptr<AppPlayer> player = m_player;
        co_await player->open(address);
        if (!alive || !isCurrentStart(held.start))
            co_return held;
        co_await player->pause();
        held.opened = alive && isCurrentStart(held.start);
        if (held.opened) {
            m_previewHeld = true;
            Q_EMIT changed();
        }
    } catch (...) {
        held.error = cutAddresses(exceptionText(std::current_exception()));
        held.failed = true;
    }
    co_return held;
}

// Runs once per page: the flag is set before the first wait and turns later calls away.
QCoro::Task<void> DetailPlayback::startZdAutoPreview()
{
    if (m_episodeUrls.isEmpty() || m_zdPreviewStarted || !isShown())
        co_return;
    m_zdPreviewStarted = true;
    Q_EMIT changed();
    ScreenContext &ctx = *context();
    if (!ctx.players)
        co_return;
    const LifetimeGuard alive = guard();
    // While the preview waits, its player is made and the current episode resolved, wrapped
    // and opened held (paused: nothing is shown or heard before the wait is over); then it
    // plays as if it had been opened just now.
    QCoro::Task<void> wait = ctx.clock->sleep(kPreviewDelayMs);
    // A player that exists already belongs to another start, so the preview neither holds nor
    // plays anything then.
    const bool hadPlayer = m_player != nullptr;
    HeldPreview held;
    if (!hadPlayer)
        held = co_await holdPreview();
    // The sleep has been running since before the hold, so only its rest is waited for; a hold
    // slower than the delay adds no extra wait.
    co_await std::move(wait);
    // Cleared even when a newer start has taken over, so the page doesn't go on showing a held
    // preview.
    if (alive && m_previewHeld) {
        m_previewHeld = false;
        Q_EMIT changed();
    }
    if (!alive || hadPlayer || !held.start || !isCurrentStart(held.start))
        co_return; // gone, or a player or a start of the user's came first
    bool opened = false;
    QString error = held.error;
    if (held.resolved) {
        // Armed where the preview opens its episode: the wait is not counted.
        m_firstFrameSeen = false;
        Q_EMIT watchdogDue();
    }
    if (held.opened) {
        try {
            // Volume, then play, in one go: the engine takes them in order.
            const std::shared_ptr<AppPlayer> player = m_player;
            QCoro::Task<void> volume = player->setVolume(1);
            QCoro::Task<void> play = player->play();
            co_await std::move(volume);
            co_await std::move(play);
            if (!alive || !isCurrentStart(held.start))
                co_return;
            opened = true;
        } catch (...) {
            error = cutAddresses(exceptionText(std::current_exception()));
        }
    }
    if (!opened) {
        if (!held.failed && error.isEmpty())
            co_return; // a newer start took over
        // The watchdog armed before the failure goes on by itself.
        consoleLine(lcDetail(), QStringLiteral("横屏自动预览初始化失败: ") + error);
        co_return;
    }
    if (!isShown())
        co_return;
    m_zdPreviewReady = true;
    m_isPlaying = true;
    markPlayerReady();
    Q_EMIT changed();
    startSaveProgressTimer();
    co_await seekZdResume();
}

// Makes an episode current, notes it in the history, opens it and then applies a pending seek. A
// start from a card differs: it drops the stored preview position and doesn't seek.
QCoro::Task<void> DetailPlayback::startEpisode(int index, StartOptions options)
{
    if (index < 0 || index >= m_episodeUrls.size() || !isShown())
        co_return;
    // A card of the current episode does nothing. Any other start is refused only while the same
    // episode is already starting, so the current one can be opened again later.
    if (options.card ? index == m_currentEpisode : m_startingEpisode == index)
        co_return;
    if (options.card)
        m_zdResumeMs = 0;
    // Both are set before the first wait: the next-episode rules and a repeated call see at once
    // that a start is under way.
    m_currentEpisode = index;
    m_startingEpisode = index;
    Q_EMIT starting(index, options.card);
    Q_EMIT changed();
    const quint64 start = beginStart();
    HistoryService *history = context()->history;
    const LifetimeGuard alive = guard();
    bool failed = false;
    QString error;
    try {
        if (history) {
            const QString name = index < m_episodeNames.size() ? m_episodeNames.at(index) : QString();
            // An exception from the history ends in the same catch as a failed open.
            co_await history->noteOpened(vod(), index, name);
            if (!alive)
                co_return;
        }
        // While the history was written a newer start may have begun; this one then opens nothing.
        if (isCurrentStart(start)) {
            const Opened opened = co_await openEpisode(m_player, index, start, {});
            if (!alive)
                co_return;
            if (opened == Opened::Opened)
                markPlayerReady();
        }
        if (isCurrentStart(start) && isShown()) {
            m_isPlaying = true;
            Q_EMIT changed();
            // A card keeps the running save's rhythm; one started before any gets one.
            if (!options.card)
                startSaveProgressTimer();
            else if (m_player && !(m_saveProgressTimer && m_saveProgressTimer->isActive()))
                startSaveProgressTimer();
            Q_EMIT playing(options.card);
            // Detached, because waiting for the duration can take long and the start should count
            // as finished before that.
            if (!options.card)
                startDetached(doSeekIfNeeded());
        }
    } catch (...) {
        failed = true;
        error = cutAddresses(exceptionText(std::current_exception()));
    }
    if (failed) {
        consoleLine(lcDetail(),
                    (options.card ? QStringLiteral("横屏切换剧集失败: ") : QStringLiteral("播放失败: "))
                        + error);
        // A failure is logged in any case, but reported only while this start is still the newest;
        // otherwise the failure ladder would act on an episode the user has left.
        if (alive && isShown() && isCurrentStart(start))
            Q_EMIT startFailed(error);
    }
    // If episode 4 was asked for while 3 was starting, the mark now says 4 and the end of 3 must
    // not clear it.
    if (alive && m_startingEpisode == index)
        m_startingEpisode.reset();
}

// Opens the current episode afresh and returns to the old position. False means that there was
// nothing to open or that it was overtaken; errors of the open and of the seek go to the caller.
QCoro::Task<bool> DetailPlayback::reopenCurrent()
{
    if (!m_player || m_episodeUrls.isEmpty() || !isShown())
        co_return false;
    // Read before the open, which sets the position to 0.
    const qint64 oldPositionMs = positionMs();
    const int index = std::clamp(m_currentEpisode, 0, int(m_episodeUrls.size()) - 1);
    const quint64 start = beginStart();
    const LifetimeGuard alive = guard();
    const Opened opened = co_await openEpisode(m_player, index, start, {Watchdog::None, false, false, true});
    if (!alive || opened != Opened::Opened)
        co_return false;
    // A position of 1'000 ms or less isn't worth a seek; the episode then begins at its start.
    if (oldPositionMs > ladder::kReopenSeekMinMs) {
        // Back to where it was, once the new duration is known.
        if (co_await waitForDuration(ladder::kReopenPolls, false)) {
            co_await seekPlayer(oldPositionMs, SeekError::Throw);
            if (!alive)
                co_return false;
        } else if (!alive || !isShown() || !isCurrentStart(start)) {
            // A duration that doesn't come in time is no failure by itself: the episode plays on
            // from its start. Only a closed page or a newer start gives false.
            co_return false;
        }
    }
    if (isShown())
        setPlaying(true);
    co_return true;
}

// --- seeks after an open ---------------------------------------------------------------

QCoro::Task<bool> DetailPlayback::waitForDuration(int polls, bool askPlayer)
{
    // Polls until the player has reported a duration, since a target can't be sought before that.
    // The start current now is remembered, and a newer one ends the wait with false.
    const quint64 start = m_startSerial;
    Clock &clock = *context()->clock;
    const LifetimeGuard alive = guard();
    for (int poll = 0; poll < polls; ++poll) {
        // Without askPlayer the first look is immediate, so 60 polls mean at most 59 sleeps. With
        // it each poll sleeps first, which makes 60.
        if (poll > 0 || askPlayer) {
            co_await clock.sleep(kSeekPollMs);
            // Another start took over: its own position counts, not this target.
            if (!alive || !isShown() || !isCurrentStart(start))
                co_return false;
        }
        if (askPlayer) {
            const std::shared_ptr<AppPlayer> player = m_player;
            if (!player)
                co_return false;
            Micros duration{0};
            try {
                // A failed question counts as no duration yet and leads to the next poll. A
                // positive answer isn't enough alone: m_duration must have been filled by the
                // signal as well.
                duration = co_await player->duration();
            } catch (...) {
                duration = Micros{0};
            }
            if (!alive || !isCurrentStart(start))
                co_return false;
            if (duration.count() <= 0)
                continue;
        }
        // The duration is reset before each open, so an older file's never counts.
        if (m_duration.count() > 0)
            co_return true;
    }
    co_return false;
}

// Takes milliseconds where the player wants microseconds: 90'000 ms becomes 90'000'000 µs. False
// means no player or a failed seek; with Throw the failure goes to the caller instead.
QCoro::Task<bool> DetailPlayback::seekPlayer(qint64 ms, SeekError onError)
{
    const std::shared_ptr<AppPlayer> player = m_player;
    if (!player)
        co_return false;
    if (onError == SeekError::Throw) {
        co_await player->seek(Micros(ms * 1000));
        co_return true;
    }
    try {
        co_await player->seek(Micros(ms * 1000));
    } catch (...) {
        if (onError == SeekError::Log)
            consoleLine(lcDetail(), QStringLiteral("跳转失败: ") + exceptionText(std::current_exception()));
        co_return false;
    }
    co_return true;
}

// Applies the position set by setPendingSeek, provided its episode is the current one.
QCoro::Task<void> DetailPlayback::doSeekIfNeeded()
{
    if (m_pendingSeekMs <= 0 || m_pendingSeekEpisode != m_currentEpisode)
        co_return;
    const LifetimeGuard alive = guard();
    // When the wait fails the position stays stored, so a later start of the same episode can
    // still use it.
    if (!co_await waitForDuration(kSeekPolls, false) || !alive)
        co_return;
    // Cleared before the seek, so it is applied once even if another start runs this meanwhile.
    const qint64 target = std::exchange(m_pendingSeekMs, 0);
    co_await seekPlayer(target, SeekError::Log);
}

QCoro::Task<void> DetailPlayback::seekZdResume()
{
    if (m_zdResumeMs <= 0 || !m_player || !isShown())
        co_return;
    // Taken before the wait, unlike in doSeekIfNeeded: if no duration comes, this position is
    // given up.
    const qint64 target = std::exchange(m_zdResumeMs, 0);
    // The start position of this episode is applied here: no later start seeks there again.
    if (m_pendingSeekMs > 0 && m_pendingSeekEpisode == m_currentEpisode)
        m_pendingSeekMs = 0;
    Q_EMIT changed();
    const LifetimeGuard alive = guard();
    // No duration within 10 s: no seek, no toast.
    if (!co_await waitForDuration(kSeekPolls, true) || !alive)
        co_return;
    // A failed seek ends quietly here, so resumeSeeked reports only positions that were really
    // reached for.
    if (!co_await seekPlayer(target, SeekError::Ignore))
        co_return;
    if (alive && isShown())
        Q_EMIT resumeSeeked(target);
}

// --- stream listening ------------------------------------------------------------------

void DetailPlayback::cancelStreamSubscriptions()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_streamSubs))
        QObject::disconnect(connection);
    m_streamSubs.clear();
}

void DetailPlayback::startStreamListening()
{
    // The old connections go first; otherwise one report would be handled twice, or by way of two
    // players.
    cancelStreamSubscriptions();
    AppPlayer *player = m_player.get();
    if (!player)
        return;
    m_streamSubs << connect(player, &AppPlayer::positionChanged, this, [this](Micros p) {
        const Micros old = m_position;
        m_position = p;
        // Half a second of progress counts as the first frame. The 0 reported during an open
        // doesn't, so it can't pass for a picture.
        if (p > Micros(500'000) && !m_firstFrameSeen) {
            m_firstFrameSeen = true;
            noteEpisodeStarted();
            Q_EMIT firstFrame();
        }
        // The page hears of a new whole second while shown: 12.1 s to 12.9 s is silent, 13.0 s is
        // signalled. positionReported goes out with each report.
        if (isShown() && wholeSeconds(p) != wholeSeconds(old))
            Q_EMIT positionChanged();
        Q_EMIT positionReported(wholeSeconds(p));
    });
    m_streamSubs << connect(player, &AppPlayer::durationChanged, this, [this](Micros d) {
        // Changes within the same second are dropped along with their value: 600.2 s followed by
        // 600.7 s keeps 600.2 s.
        if (isShown() && wholeSeconds(d) != wholeSeconds(m_duration)) {
            m_duration = d;
            Q_EMIT changed();
        }
    });
    m_streamSubs << connect(player, &AppPlayer::bufferingChanged, this, [this](bool buffering) {
        if (!isShown())
            return;
        m_isBuffering = buffering;
        Q_EMIT changed();
    });
    m_streamSubs << connect(player, &AppPlayer::playingChanged, this, [this](bool playing) {
        if (!isShown())
            return;
        m_isPlaying = playing;
        Q_EMIT playingReported(playing);
        Q_EMIT changed();
        // The screen is kept awake just while the player says it is playing; a pause gives the
        // lock back.
        if (WakeLock *lock = context()->wakeLock) {
            if (playing)
                lock->enable(m_wakeLockHolder);
            else
                lock->disable(m_wakeLockHolder);
        }
    });
    m_streamSubs << connect(player, &AppPlayer::resolutionChanged, this, [this](int w, int h) {
        // A report without a size keeps the last known video size.
        if (w <= 0 || h <= 0 || !isShown())
            return;
        m_videoWidth = w;
        m_videoHeight = h;
        Q_EMIT changed();
    });
    m_streamSubs << connect(player, &AppPlayer::errorOccurred, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        // Cut once, ahead of both uses, so neither the log nor the listeners get the full text.
        const QString error = cutAddresses(text);
        consoleLine(lcDetail(), QStringLiteral("播放器错误: ") + error);
        Q_EMIT playerError(error);
    });
}

// Notes in the history that the episode really runs, as opposed to noteOpened, which startEpisode
// calls before anything is opened.
void DetailPlayback::noteEpisodeStarted()
{
    HistoryService *history = context() ? context()->history : nullptr;
    const int episode = m_currentEpisode;
    if (!history || episode < 0 || episode >= m_episodeUrls.size())
        return;
    const QString name = episode < m_episodeNames.size() ? m_episodeNames.at(episode) : QString();
    startDetached(history->noteStarted(vod(), episode, name));
}

// --- saving ----------------------------------------------------------------------------

QCoro::Task<void> DetailPlayback::savePlayProgress()
{
    // An unknown duration means no save. That also covers the time just after resetBeforeOpen,
    // when a position of 0 would replace the stored one.
    if (!m_player || m_episodeUrls.isEmpty() || m_duration.count() <= 0 || !context())
        co_return;
    // Everything is taken before the first wait: a save started by dispose never touches the
    // state again.
    const qint64 durationMs = this->durationMs();
    const qint64 positionMs = this->positionMs();
    const int episode = m_currentEpisode;
    const QString api = m_page.titleApi();
    const VodModel title = vod();
    const QString name
        = episode >= 0 && episode < m_episodeNames.size() ? m_episodeNames.at(episode) : QString();
    // The watched share: 300'000 of 1'200'000 ms is 0.25. A position past the end is held at 1,
    // and a duration under 1 ms gives 0 instead of a division by zero.
    const double progress
        = durationMs < 1 ? 0.0 : std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
    HistoryService *history = context()->history;
    PlayHistoryService *store = context()->playHistory;
    if (store) {
        QCoro::Task<void> resume
            = store->save(durationMs, episode, positionMs, api, title.vodId, title.vodName, title.vodPic);
        try {
            co_await std::move(resume);
        } catch (...) {
            qCWarning(lcDetail) << "resume write failed:" << exceptionText(std::current_exception());
            co_return; // the history update of this save is skipped
        }
    }
    if (history)
        co_await history->addHistory(title, episode, name, progress, positionMs);
}

// Creates the timer on first use and starts its period anew on later calls, so a new episode gets
// a full period before its first save.
void DetailPlayback::startSaveProgressTimer()
{
    if (!context() || !context()->clock)
        return;
    if (!m_saveProgressTimer) {
        m_saveProgressTimer = new ClockTimer(*context()->clock, this);
        m_saveProgressTimer->setInterval(kSavePeriodMs);
        connect(m_saveProgressTimer, &ClockTimer::timeout, this,
                [this] { startDetached(savePlayProgress()); });
    }
    m_saveProgressTimer->stop();
    m_saveProgressTimer->start();
}

void DetailPlayback::stopSaveProgressTimer()
{
    if (m_saveProgressTimer)
        m_saveProgressTimer->stop();
}

// Ends the saving and the listening, then writes the last position. The player itself stays until
// disposePlayer.
void DetailPlayback::release()
{
    stopSaveProgressTimer();
    cancelStreamSubscriptions();
    // Takes its values before the player goes.
    startDetached(savePlayProgress());
}

// The member is emptied before playerChanged is signalled, so listeners already find no player. A
// second call does nothing.
void DetailPlayback::disposePlayer()
{
    if (std::shared_ptr<AppPlayer> player = std::exchange(m_player, nullptr)) {
        if (!player->isDisposed())
            startDetached(player->dispose());
        Q_EMIT playerChanged();
    }
}

} // namespace vorlu
