/*
 * Runs the full-screen player page: it mirrors the player's reports in members, turns remote,
 * pointer and slider input into player calls, and notifies the view. attach() starts the page,
 * ready() builds the timers and subscribes to the player, and disposing() undoes both the
 * subscriptions and the effects on the device. Player calls run as detached coroutines, and those
 * that write members after an await check a lifetime guard first. Most handlers return at once
 * when the page is not shown, since timers and reports can arrive late.
 */
#include "screens/fullscreen_player_page/fullscreen_player_page.h"

#include "device/brightness.h"
#include "device/crash_reporter.h"
#include "device/device_info.h"
#include "device/wake_lock.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

#include <QGuiApplication>
#include <QMetaProperty>
#include <QQuickItem>
#include <QStyleHints>
#include <cmath>

Q_LOGGING_CATEGORY(lcFullscreen, "vorlu.screens.fullscreen")

namespace vorlu {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr Micros kSecond{1'000'000};

// Cuts off the fraction: 12.9 s is 12. Comparing two such values tells whether a text in whole
// seconds would change.
qint64 wholeSeconds(Micros t)
{
    return duration_cast<seconds>(t).count();
}

qint64 wholeMs(Micros t)
{
    return duration_cast<milliseconds>(t).count();
}

const QString kAppTitle = QStringLiteral("VorluTv");

} // namespace

FullscreenPlayerPageState::FullscreenPlayerPageState(FullscreenPlayerPage page, QObject *parent)
    : ScreenState(parent)
    , m_page(std::move(page))
    , m_sheet(new FullscreenSettingsPart(*this, this))
{
    // Remembered apart from the pointer, which can become null later: title() then shows the app's
    // name and not titleText.
    m_hasTitleSource = !m_page.titleNotifier.isNull();
    if (m_page.titleNotifier) {
        const QMetaObject *meta = m_page.titleNotifier->metaObject();
        // The notifier's class is unknown here, so its "text" property is looked up by name and
        // its notify signal connected through the meta-object. onTitleSource() must stay known to
        // the meta-object under this exact signature; otherwise the lookup gives -1 and title
        // changes go unnoticed.
        const QMetaProperty text = meta->property(meta->indexOfProperty("text"));
        const int slot = metaObject()->indexOfMethod("onTitleSource()");
        if (text.hasNotifySignal() && slot >= 0)
            connect(m_page.titleNotifier, text.notifySignal(), this, metaObject()->method(slot));
        // When the notifier dies the title falls back to the app's name, so the view has to read
        // it again.
        connect(m_page.titleNotifier, &QObject::destroyed, this, &FullscreenPlayerPageState::titleChanged);
    }
}

FullscreenPlayerPageState::~FullscreenPlayerPageState()
{
    // Disposed here, while the members that disposing() uses still exist.
    dispose();
}

void FullscreenPlayerPageState::attach(QQuickItem *page)
{
    // A context means the page was started already; a second call changes nothing.
    if (!page || context())
        return;
    ScreenContext *ctx = ScreenContext::of(page);
    if (!ctx)
        return;
    // From here the page owns the state. pushFullscreenPlayerPage() looks at this parent to see
    // whether the state was taken.
    setParent(page);
    start(*ctx, page);
}

// ---------------------------------------------------------------------------------------------
// Texts

QString FullscreenPlayerPageState::title() const
{
    if (m_page.titleNotifier) {
        const QString text = m_page.titleNotifier->property("text").toString();
        return text.isEmpty() ? kAppTitle : text;
    }
    // A fixed text counts only if no notifier was ever given.
    if (m_hasTitleSource || m_page.titleText.isEmpty())
        return kAppTitle;
    return m_page.titleText;
}

void FullscreenPlayerPageState::onTitleSource()
{
    Q_EMIT titleChanged();
}

qint64 FullscreenPlayerPageState::positionMs() const
{
    return wholeMs(m_position);
}

QString FullscreenPlayerPageState::positionText() const
{
    return playerTimeText(m_position);
}

double FullscreenPlayerPageState::sliderMaximum() const
{
    // An unknown duration gives a range of 0 to 1, not an empty one; sliderValue() stays at 0
    // meanwhile.
    const qint64 d = durationMs();
    return d > 0 ? double(d) : 1.0;
}

double FullscreenPlayerPageState::sliderValue() const
{
    const qint64 d = durationMs();
    if (d <= 0)
        return 0.0;
    // A report slightly past the end, or a duration that has just shrunk, must not push the handle
    // outside its range.
    return double(qBound<qint64>(0, positionMs(), d));
}

QString FullscreenPlayerPageState::resolutionLabel() const
{
    // Until the first valid onResolution() there is no size to name.
    if (m_sizeText.isEmpty())
        return {};
    return resolutionLabelOf(m_videoWidth, m_videoHeight);
}

QString FullscreenPlayerPageState::clockText() const
{
    return clockTimeText(m_clockTime);
}

// ---------------------------------------------------------------------------------------------
// Start-up and close

ClockTimer *FullscreenPlayerPageState::makeTimer(qint64 ms, bool singleShot,
                                                 void (FullscreenPlayerPageState::*slot)())
{
    // Needs the context's clock, so ready() checks for it before the first call. The page state
    // owns the timer.
    auto *timer = new ClockTimer(*context()->clock, this);
    timer->setInterval(ms);
    timer->setSingleShot(singleShot);
    connect(timer, &ClockTimer::timeout, this, slot);
    return timer;
}

void FullscreenPlayerPageState::ready()
{
    ScreenContext &ctx = *context();
    m_clockTime = ctx.clock ? ctx.clock->now() : QDateTime::currentDateTime();
    // Returning here leaves every timer null and nothing subscribed.
    if (!ctx.clock || !m_page.player)
        return;
    m_hideTimer = makeTimer(kHideControlsMs, true, &FullscreenPlayerPageState::hideControlsDue);
    m_errorTimer = makeTimer(kErrorConfirmMs, true, &FullscreenPlayerPageState::confirmError);
    m_clockTimer = makeTimer(kClockTickMs, false, &FullscreenPlayerPageState::clockTick);
    m_seekCommitTimer = makeTimer(kSeekCommitMs, true, &FullscreenPlayerPageState::commitSeek);
    m_seekOverlayTimer = makeTimer(kSeekOverlayMs, true, &FullscreenPlayerPageState::hideSeekOverlay);
    m_volumeTimer = makeTimer(kIndicatorMs, true, &FullscreenPlayerPageState::hideVolumeIndicator);
    m_brightnessTimer = makeTimer(kIndicatorMs, true, &FullscreenPlayerPageState::hideBrightnessIndicator);
    // The tap wait lasts as long as the platform's double-click interval, and the drag threshold
    // below is the platform's too, so both follow the user's settings.
    m_tapTimer = makeTimer(QGuiApplication::styleHints()->mouseDoubleClickInterval(), true,
                           &FullscreenPlayerPageState::singleTapDue);
    m_gestures = FullscreenGestures(QGuiApplication::styleHints()->startDragDistance());
    m_landscapeTimer = makeTimer(kLandscapeDelayMs, true, &FullscreenPlayerPageState::enterLandscape);
    m_startPlayTimer = makeTimer(kStartPlayDelayMs, true, &FullscreenPlayerPageState::startPlayDue);

    if (ctx.keyboard)
        ctx.keyboard->hide();
    if (ctx.crashReporter)
        startDetached(ctx.crashReporter->markFullscreen(true));
    startDetached(initBrightness());
    // The signals report changes, so the values that hold right now are asked for once as well.
    startDetached(syncInitialState());
    startListening();
    m_hideTimer->start();
    m_clockTimer->start();
    m_landscapeTimer->start();
    m_startPlayTimer->start();
}

void FullscreenPlayerPageState::afterFirstFrame()
{
    registerRemote();
    if (context()->keyboard)
        context()->keyboard->hide();
}

void FullscreenPlayerPageState::disposing()
{
    // Cut first: the pause below makes the player report, and that report must not reach a page
    // that is closing.
    for (const QMetaObject::Connection &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    ScreenContext *ctx = context();
    // A state that was never started, such as one whose push failed, has nothing further to undo.
    if (!ctx)
        return;
    m_sheet->close();
    // The pop callback: a TV pauses what it leaves; the desktop plays on in the opener's view.
    if (ctx->device && ctx->device->isTv() && m_page.player && !m_page.player->isDisposed())
        startDetached(m_page.player->pause());
    exitLandscape();
    // onPlaying(false) would normally release the lock, but its connection is gone by now.
    if (ctx->wakeLock)
        ctx->wakeLock->disable(this);
    if (ctx->crashReporter)
        startDetached(ctx->crashReporter->markFullscreen(false));
}

void FullscreenPlayerPageState::enterLandscape()
{
    ScreenContext *ctx = context();
    // The delayed timer can fire after the page is gone, and a TV has no orientation to change.
    if (!isShown() || (ctx->device && ctx->device->isTv()))
        return;
    // The desktop has no orientations and no lean-back mode to ask for; the keyboard hides stay.
    if (ctx->keyboard) {
        ctx->keyboard->hide();
        ctx->keyboard->hide();
    }
}

void FullscreenPlayerPageState::exitLandscape()
{
    if (ScreenContext *ctx = context(); ctx && ctx->device)
        startDetached(ctx->device->restoreOrientations());
}

void FullscreenPlayerPageState::startPlayDue()
{
    // Does nothing if the player has reported playing during the delay.
    if (isShown() && !m_playing)
        startDetached(m_page.player->play());
}

QCoro::Task<void> FullscreenPlayerPageState::initBrightness()
{
    Brightness *port = context()->brightness;
    if (!port)
        co_return;
    // Taken before the await: the page may close while the brightness is being read, and then no
    // member may be touched.
    const LifetimeGuard alive = guard();
    std::optional<double> value;
    try {
        value = co_await port->current();
    } catch (...) {
        value.reset();
    }
    if (!alive)
        co_return;
    // A failed read and a missing value both count as full brightness. A reading of 0 becomes
    // 0.05, the same floor that adjustBrightness() keeps.
    m_brightness = value ? qBound(0.05, *value, 1.0) : 1.0;
    Q_EMIT brightnessChanged();
}

QCoro::Task<void> FullscreenPlayerPageState::syncInitialState()
{
    // The coroutine holds its own reference, so the player outlives the page if the page closes
    // between two awaits. The guard is checked after each await, before the result is stored.
    const std::shared_ptr<AppPlayer> player = m_page.player;
    const LifetimeGuard alive = guard();
    try {
        const Micros position = co_await player->position();
        if (!alive)
            co_return;
        m_position = position;
        const Micros duration = co_await player->duration();
        if (!alive)
            co_return;
        m_duration = duration;
        const bool playing = co_await player->isPlaying();
        if (!alive)
            co_return;
        m_playing = playing;
    } catch (...) {
        // The values stay as they are until the streams report.
    }
    if (!alive)
        co_return;
    // Sent after a failure too, since some of the values may have been stored before it.
    Q_EMIT positionShownChanged();
    Q_EMIT durationShownChanged();
    Q_EMIT playbackChanged();
    Q_EMIT clockChanged();
}

void FullscreenPlayerPageState::startListening()
{
    AppPlayer *p = m_page.player.get();
    // The connections are kept so that disposing() can end exactly these.
    m_subscriptions << connect(p, &AppPlayer::positionChanged, this, &FullscreenPlayerPageState::onPosition)
                    << connect(p, &AppPlayer::durationChanged, this, &FullscreenPlayerPageState::onDuration)
                    << connect(p, &AppPlayer::playingChanged, this, &FullscreenPlayerPageState::onPlaying)
                    << connect(p, &AppPlayer::bufferingChanged, this, &FullscreenPlayerPageState::onBuffering)
                    << connect(p, &AppPlayer::errorOccurred, this, &FullscreenPlayerPageState::onError)
                    << connect(p, &AppPlayer::resolutionChanged, this,
                               &FullscreenPlayerPageState::onResolution)
                    << connect(p, &AppPlayer::rateChanged, this, &FullscreenPlayerPageState::onRate);
}

void FullscreenPlayerPageState::registerRemote()
{
    RemoteHandlers h;
    h.onBack = [this] { remoteBack(); };
    h.onOk = [this] { togglePlayPause(); };
    h.onPlayPause = [this] { togglePlayPause(); };
    // The arrow keys step by 10 s and the dedicated seek keys by 30 s. Both go through
    // remoteSeek(), so quick presses of different keys add up into one seek.
    h.onLeft = [this] { remoteSeek(-10); };
    h.onRight = [this] { remoteSeek(10); };
    h.onUp = [this] { adjustVolume(0.1); };
    h.onDown = [this] { adjustVolume(-0.1); };
    h.onSeekBack = [this] { remoteSeek(-30); };
    h.onSeekFwd = [this] { remoteSeek(30); };
    ScreenState::registerRemote(std::move(h));
}

// ---------------------------------------------------------------------------------------------
// Streams

void FullscreenPlayerPageState::notifyPositionIfShown(Micros previous)
{
    // Notifies once per whole second at most, and only while something shows the position: 12.3 to
    // 12.8 s is silent, 12.9 to 13.0 s is not. setControlsVisible() makes up for what was skipped
    // while hidden.
    if (wholeSeconds(previous) != wholeSeconds(m_position) && (m_controlsVisible || m_seekOverlay))
        Q_EMIT positionShownChanged();
}

void FullscreenPlayerPageState::onPosition(Micros position)
{
    // During a horizontal drag m_position holds the dragged position; a report would make the
    // slider jump back.
    if (!isShown() || m_gestures.movesPosition())
        return;
    const Micros previous = std::exchange(m_position, position);
    notifyPositionIfShown(previous);
    const Micros intro = m_sheet->introMark();
    // Applies at every report, not only at the start: with a mark at 90 s, going back to 40 s
    // leads to 90 s again.
    if (intro > Micros(0) && m_position < intro)
        startDetached(m_page.player->seek(intro));
    autoNextRules();
}

void FullscreenPlayerPageState::autoNextRules()
{
    // With an unknown duration of 0 the trigger would lie at -1 s and fire at the first report.
    if (wholeSeconds(m_duration) < 1)
        return;
    const Micros outro = m_sheet->outroLength();
    // For 3600 s and an outro of 90 s the trigger is at 3510 s; without an outro it is at 3599 s.
    const Micros trigger = outro > Micros(0) ? m_duration - outro : m_duration - kSecond;
    if (m_position >= trigger)
        triggerAutoNext();
    // Re-armed only before the trigger point: an outro over 5 s would otherwise ask again on
    // every report between its mark and the last 5 s.
    if (m_autoNextLatch && m_position < trigger
        && (wholeSeconds(m_position) < 3 || m_position < m_duration - 5 * kSecond))
        m_autoNextLatch = false;
}

void FullscreenPlayerPageState::triggerAutoNext()
{
    // Each report past the trigger point comes here, but the latch lets one through. Going back
    // from 3510 s to 3400 s in the example above re-arms it, as does a new episode that starts
    // near 0.
    if (m_autoNextLatch)
        return;
    // Set before the callback, so that reports arriving while it runs can't call it a second time.
    m_autoNextLatch = true;
    if (m_page.onAutoNext) {
        consoleLine(lcFullscreen(), QStringLiteral("全屏自动跳下一集"));
        m_page.onAutoNext();
    }
}

void FullscreenPlayerPageState::onDuration(Micros duration)
{
    // A difference within the same second is dropped, and the earlier duration is kept.
    if (!isShown() || wholeSeconds(duration) == wholeSeconds(m_duration))
        return;
    m_duration = duration;
    Q_EMIT durationShownChanged();
    // The slider's value is bounded by the duration, so whatever shows the position must be read
    // again too.
    Q_EMIT positionShownChanged();
    Q_EMIT clockChanged();
}

void FullscreenPlayerPageState::onPlaying(bool playing)
{
    if (!isShown())
        return;
    m_playing = playing;
    Q_EMIT playbackChanged();
    // Playback that runs again is proof enough that the error has passed.
    if (playing && m_errorVisible)
        setErrorVisible(false);
    // Playing shows the controls and starts the hide delay; pausing shows them and leaves them,
    // because hideControlsDue() does nothing while paused.
    if (playing)
        showControlsTemporarily();
    else if (!m_controlsVisible)
        setControlsVisible(true);
    // The lock is tied to playing, so a paused page lets the screen go dark. The page itself is
    // the key, and disposing() releases it with the same one.
    if (WakeLock *lock = context()->wakeLock) {
        if (playing)
            lock->enable(this);
        else
            lock->disable(this);
    }
}

void FullscreenPlayerPageState::onBuffering(bool buffering)
{
    if (!isShown() || buffering == m_buffering)
        return;
    m_buffering = buffering;
    Q_EMIT playbackChanged();
}

void FullscreenPlayerPageState::onError(const QString &error)
{
    if (!isShown() || error.isEmpty())
        return;
    // An error is not shown at once, since the player may recover by itself. Each further error
    // restarts the wait.
    m_errorTimer->start();
}

void FullscreenPlayerPageState::confirmError()
{
    if (isShown())
        startDetached(confirmErrorAsync());
}

QCoro::Task<void> FullscreenPlayerPageState::confirmErrorAsync()
{
    const std::shared_ptr<AppPlayer> player = m_page.player;
    const LifetimeGuard alive = guard();
    bool playingNow = false;
    try {
        // Asks the player directly, since the last report may be stale. A failed question counts
        // as not playing.
        playingNow = co_await player->isPlaying();
    } catch (...) {
        playingNow = false;
    }
    if (!alive)
        co_return;
    // The answer, the last playing report and the buffering flag must all agree; a stream that is
    // still buffering may yet go on.
    if (!playingNow && !m_playing && !m_buffering)
        setErrorVisible(true);
}

void FullscreenPlayerPageState::onResolution(int width, int height)
{
    // An invalid size leaves the last known one in place.
    if (!isShown() || width <= 0 || height <= 0)
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    m_sizeText = QString::number(width) + QLatin1Char('x') + QString::number(height);
    Q_EMIT sizeChanged();
}

void FullscreenPlayerPageState::onRate(double rate)
{
    if (!isShown() || rate <= 0)
        return;
    // Passes on the rate the player really uses, so that the settings sheet shows it even if it
    // was changed elsewhere.
    m_sheet->setStoredRate(rate);
}

// ---------------------------------------------------------------------------------------------
// Controls

void FullscreenPlayerPageState::setControlsVisible(bool visible)
{
    if (visible == m_controlsVisible)
        return;
    m_controlsVisible = visible;
    Q_EMIT controlsChanged();
    // Sent after controlsChanged, once m_controlsVisible is already true for whoever reads it.
    if (visible) {
        // What did not notify while hidden is current again.
        Q_EMIT positionShownChanged();
        Q_EMIT clockChanged();
    }
}

void FullscreenPlayerPageState::setErrorVisible(bool visible)
{
    if (visible == m_errorVisible)
        return;
    m_errorVisible = visible;
    Q_EMIT errorChanged();
}

void FullscreenPlayerPageState::scheduleHideControls()
{
    // Starting a running timer begins its delay anew, so each input keeps the controls up for the
    // full time. The timer is null until ready() has made it.
    if (m_hideTimer)
        m_hideTimer->start();
}

void FullscreenPlayerPageState::hideControlsDue()
{
    // While paused or buffering the controls stay, and this timer does not start again by itself;
    // the next input or the next start of playback does that.
    if (isShown() && m_playing && !m_buffering)
        setControlsVisible(false);
}

void FullscreenPlayerPageState::showControlsTemporarily()
{
    if (!m_controlsVisible) {
        // clockTick() skips hidden controls, so the time is brought up to date before they appear
        // and not at the next tick.
        m_clockTime = context()->clock->now();
        setControlsVisible(true);
    }
    scheduleHideControls();
}

void FullscreenPlayerPageState::tapScreen()
{
    if (!isShown())
        return;
    if (!m_controlsVisible)
        m_clockTime = context()->clock->now();
    // A tap toggles, unlike the remote's keys, which only ever show the controls.
    setControlsVisible(!m_controlsVisible);
    if (m_controlsVisible)
        scheduleHideControls();
}

void FullscreenPlayerPageState::clockTick()
{
    if (!isShown() || !m_controlsVisible)
        return;
    m_clockTime = context()->clock->now();
    Q_EMIT clockChanged();
}

void FullscreenPlayerPageState::togglePlayPause()
{
    if (!isShown())
        return;
    playOrPause();
    showControlsTemporarily();
}

void FullscreenPlayerPageState::playOrPause()
{
    // With an error on screen the button means play, whatever m_playing says: the last report may
    // date from before the failure.
    if (m_errorVisible) {
        startDetached(m_page.player->play());
        setErrorVisible(false);
    } else if (m_playing) {
        startDetached(m_page.player->pause());
    } else {
        startDetached(m_page.player->play());
    }
}

void FullscreenPlayerPageState::retry()
{
    setErrorVisible(false);
}

void FullscreenPlayerPageState::searchOtherSources()
{
    if (isShown() && m_page.onSearchOtherSources)
        m_page.onSearchOtherSources();
}

void FullscreenPlayerPageState::leave()
{
    if (!isShown())
        return;
    exitLandscape();
    if (context()->navigator && route())
        context()->navigator->close(route());
}

void FullscreenPlayerPageState::remoteBack()
{
    if (!isShown())
        return;
    exitLandscape();
    // Unlike leave(), this asks the route first, so a route that may not pop stays open.
    if (context()->navigator && route() && route()->mayPop())
        context()->navigator->close(route());
}

void FullscreenPlayerPageState::sliderMoved(double ms)
{
    if (!isShown())
        return;
    // Each move seeks at once, without the pending target of the relative seeks. m_position is
    // left alone and follows with the player's next report.
    startDetached(m_page.player->seek(Micros(qint64(std::llround(ms)) * 1000)));
}

// ---------------------------------------------------------------------------------------------
// Relative seeks

void FullscreenPlayerPageState::seekRelative(int seconds)
{
    if (!isShown())
        return;
    // Steps build on the target still waiting, not on the position, which has not moved yet. From
    // 60 s, three quick steps of 10 aim at 70, 80 and 90 s, the overlay's step reads 30, and a
    // single seek to 90 s follows.
    const qint64 baseMs = wholeMs(m_pendingSeek.value_or(m_position));
    const qint64 durationMsValue = durationMs();
    // With an unknown duration a fixed upper bound stands in for the end.
    const qint64 upper = durationMsValue > 0 ? durationMsValue : kSeekUpperBoundMs;
    m_pendingSeek = Micros(qBound<qint64>(0, baseMs + qint64(seconds) * 1000, upper) * 1000);
    m_seekStep += seconds;
    m_seekOverlay = true;
    Q_EMIT seekChanged();
    // The overlay must not vanish while steps are still being added; commitSeek() starts its delay
    // again. Restarting the commit timer is what gathers quick steps into one seek.
    m_seekOverlayTimer->stop();
    m_seekCommitTimer->start();
}

void FullscreenPlayerPageState::remoteSeek(int seconds)
{
    seekRelative(seconds);
    if (isShown())
        showControlsTemporarily();
}

void FullscreenPlayerPageState::commitSeek()
{
    if (!isShown())
        return;
    // Emptied here, so that the next step starts from the reported position again.
    const std::optional<Micros> target = std::exchange(m_pendingSeek, std::nullopt);
    m_seekStep = 0;
    if (target)
        startDetached(m_page.player->seek(*target));
    // The overlay stays a little longer after the seek has been sent.
    m_seekOverlayTimer->start();
}

void FullscreenPlayerPageState::hideSeekOverlay()
{
    if (!isShown())
        return;
    m_seekOverlay = false;
    Q_EMIT seekChanged();
}

// ---------------------------------------------------------------------------------------------
// Volume and brightness

void FullscreenPlayerPageState::adjustVolume(double delta)
{
    if (!isShown())
        return;
    // At 0.95 a step of 0.1 stops at 1.0, so the next step down starts from there and not from an
    // overshoot.
    m_volume = qBound(0.0, m_volume + delta, 1.0);
    // Steps of 0.1 and 0.03 add up to float noise; the volume is shown in whole percent.
    m_volume = std::round(m_volume * 10000.0) / 10000.0;
    m_volumeIndicator = true;
    Q_EMIT volumeChanged();
    startDetached(m_page.player->setVolume(m_volume));
    // Volume steps bring up the controls, which brightness steps do not.
    showControlsTemporarily();
    m_volumeTimer->start();
}

void FullscreenPlayerPageState::adjustBrightness(double delta)
{
    if (!isShown())
        return;
    // The floor of 0.05 keeps the screen from being turned fully dark, where the user could not
    // see how to undo it.
    m_brightness = qBound(0.05, m_brightness + delta, 1.0);
    m_brightness = std::round(m_brightness * 10000.0) / 10000.0;
    m_brightnessIndicator = true;
    Q_EMIT brightnessChanged();
    // The lambda takes the port and the value as parameters and captures nothing: a coroutine's
    // captures die with the lambda object, here at the end of the statement, while its parameters
    // live in the coroutine's frame.
    if (Brightness *port = context()->brightness) {
        // A failure is silent: the indicator shows the value all the same.
        startDetached([](Brightness *b, double v) -> QCoro::Task<void> {
            try {
                co_await b->set(v);
            } catch (...) {
            }
        }(port, m_brightness));
    }
    m_brightnessTimer->start();
}

void FullscreenPlayerPageState::hideVolumeIndicator()
{
    if (!isShown())
        return;
    m_volumeIndicator = false;
    Q_EMIT volumeChanged();
}

void FullscreenPlayerPageState::hideBrightnessIndicator()
{
    if (!isShown())
        return;
    m_brightnessIndicator = false;
    Q_EMIT brightnessChanged();
}

// ---------------------------------------------------------------------------------------------
// Gestures

void FullscreenPlayerPageState::pointerPressed(double x, double y, double width)
{
    if (isShown())
        applyGesture(m_gestures.press(x, y, width));
}

void FullscreenPlayerPageState::pointerMoved(double x, double y, double width)
{
    // Handing over m_position while a drag is changing it does no harm: the gesture copies it
    // once, when the axis is picked, and counts from that copy.
    if (isShown())
        applyGesture(m_gestures.move(x, y, width, m_position, m_duration));
}

void FullscreenPlayerPageState::pointerReleased(double x, double y, double width)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(width)
    if (isShown())
        applyGesture(m_gestures.release());
}

void FullscreenPlayerPageState::singleTapDue()
{
    // Needs no test of its own for a shown page: the one action that can come out is a single tap,
    // and tapScreen() makes that test.
    applyGesture(m_gestures.tapWaitEnded());
}

void FullscreenPlayerPageState::applyGesture(const FullscreenGestures::Decision &decision)
{
    using Action = FullscreenGestures::Action;
    switch (decision.action) {
    case Action::None:
        break;
    case Action::StartTapWait:
        m_tapTimer->start();
        break;
    case Action::SingleTap:
        tapScreen();
        break;
    case Action::SeekBack:
        // The second press has settled the tap, so the wait has nothing left to report.
        m_tapTimer->stop();
        seekRelative(-FullscreenGestures::kDoubleTapSeekSeconds);
        break;
    case Action::SeekForward:
        m_tapTimer->stop();
        seekRelative(FullscreenGestures::kDoubleTapSeekSeconds);
        break;
    case Action::PlayPause:
        m_tapTimer->stop();
        playOrPause(); // a double tap never shows the controls itself
        break;
    case Action::ShowPosition: {
        // The drag writes the position directly and notifies at every change, not once a second,
        // so that the slider follows the finger. The player seeks only at the release.
        const Micros previous = std::exchange(m_position, decision.position);
        if (previous != m_position)
            Q_EMIT positionShownChanged();
        break;
    }
    case Action::SeekTo:
        // The gesture has let go of the position by now, so the player's reports count again from
        // here.
        startDetached(m_page.player->seek(decision.position));
        break;
    case Action::StepVolume:
        adjustVolume(decision.step);
        break;
    case Action::StepBrightness:
        adjustBrightness(decision.step);
        break;
    case Action::VerticalEnded:
        m_volumeTimer->start();
        break;
    }
}

// ---------------------------------------------------------------------------------------------

Route *pushFullscreenPlayerPage(ScreenContext &context, FullscreenPlayerPage page, int fadeMs)
{
    const QUrl address = context.pages.value(ScreenPage::FullscreenPlayer);
    if (address.isEmpty())
        ScreenContext::warnUnset("pages[fullscreenPlayer]");
    // Checked before the state is created, so a refusal leaves nothing to clean up.
    if (!context.navigator || !page.player || address.isEmpty())
        return nullptr;
    // Created without a parent because its owner is not known yet: the page takes it in attach(),
    // perhaps while push() is still running.
    auto *state = new FullscreenPlayerPageState(std::move(page));
    Route *route = context.navigator->push(
        address, {{QStringLiteral("pageState"), QVariant::fromValue<QObject *>(state)}},
        {.name = QStringLiteral("fullscreen_player"), .fadeMs = fadeMs});
    // Without a route nobody holds the state; a page that did not take it (attach) leaves it to
    // its route.
    if (!route)
        delete state;
    else if (!state->parent())
        state->setParent(route);
    return route;
}

} // namespace vorlu
