#include "screens/fullscreen_player_page/fullscreen_player_page.h"

#include "device/brightness.h"
#include "device/crash_reporter.h"
#include "device/device_info.h"
#include "device/wake_lock.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "player/player_manager.h"
#include "proxy/playlist_proxy.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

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

qint64 wholeSeconds(Micros t)
{
    return duration_cast<seconds>(t).count();
}

qint64 wholeMs(Micros t)
{
    return duration_cast<milliseconds>(t).count();
}

QString percentText(double value)
{
    return QString::number(qRound(value * 100)) + QLatin1Char('%');
}

const QString kAppTitle = QStringLiteral("VorluTv");

} // namespace

FullscreenPlayerPageState::FullscreenPlayerPageState(FullscreenPlayerPage page, QObject *parent)
    : ScreenState(parent)
    , m_page(std::move(page))
{
    m_hasTitleSource = !m_page.titleNotifier.isNull();
    if (m_page.titleNotifier) {
        const QMetaObject *meta = m_page.titleNotifier->metaObject();
        const QMetaProperty text = meta->property(meta->indexOfProperty("text"));
        const int slot = metaObject()->indexOfMethod("onTitleSource()");
        if (text.hasNotifySignal() && slot >= 0)
            connect(m_page.titleNotifier, text.notifySignal(), this, metaObject()->method(slot));
        connect(m_page.titleNotifier, &QObject::destroyed, this, &FullscreenPlayerPageState::titleChanged);
    }
}

FullscreenPlayerPageState::~FullscreenPlayerPageState()
{
    dispose();
}

void FullscreenPlayerPageState::attach(QQuickItem *page)
{
    if (!page || context())
        return;
    ScreenContext *ctx = ScreenContext::of(page);
    if (!ctx)
        return;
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
    const qint64 d = durationMs();
    return d > 0 ? double(d) : 1.0;
}

double FullscreenPlayerPageState::sliderValue() const
{
    const qint64 d = durationMs();
    if (d <= 0)
        return 0.0;
    return double(qBound<qint64>(0, positionMs(), d));
}

QString FullscreenPlayerPageState::sizeLabel() const
{
    QString text = m_sizeText;
    return text.replace(QLatin1Char('x'), QChar(0x00D7));
}

QString FullscreenPlayerPageState::resolutionLabel() const
{
    if (m_sizeText.isEmpty())
        return {};
    return resolutionLabelOf(m_videoWidth, m_videoHeight);
}

QString FullscreenPlayerPageState::clockText() const
{
    return clockTimeText(m_clockTime);
}

QString FullscreenPlayerPageState::endTimeText() const
{
    const Micros remaining = m_duration - m_position;
    if (m_duration < kSecond || remaining <= Micros(0))
        return {};
    return clockTimeText(m_clockTime.addMSecs(wholeMs(remaining)));
}

QString FullscreenPlayerPageState::volumeIcon() const
{
    if (m_volume <= 0.0)
        return QStringLiteral("volume_off");
    return m_volume < 0.5 ? QStringLiteral("volume_down") : QStringLiteral("volume_up");
}

QString FullscreenPlayerPageState::volumeText() const
{
    return percentText(m_volume);
}

QString FullscreenPlayerPageState::brightnessIcon() const
{
    if (m_brightness < 0.3)
        return QStringLiteral("brightness_low");
    return m_brightness < 0.7 ? QStringLiteral("brightness_medium") : QStringLiteral("brightness_high");
}

QString FullscreenPlayerPageState::brightnessText() const
{
    return percentText(m_brightness);
}

QString FullscreenPlayerPageState::fitLabel() const
{
    static const QString labels[]
        = {QStringLiteral("ئۆلچەم"), QStringLiteral("كېڭەيتىش"), QStringLiteral("تولدۇرۇش")};
    return labels[qBound(0, m_fitIndex, 2)];
}

QString FullscreenPlayerPageState::seekText() const
{
    return (m_seekStep < 0 ? QStringLiteral("-") : QStringLiteral("+"))
           + QString::number(std::abs(m_seekStep)) + QStringLiteral(" سېكۇنت");
}

// ---------------------------------------------------------------------------------------------
// Start-up and close

ClockTimer *FullscreenPlayerPageState::makeTimer(qint64 ms, bool singleShot,
                                                 void (FullscreenPlayerPageState::*slot)())
{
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
    if (!ctx.clock || !m_page.player)
        return;
    m_hideTimer = makeTimer(kHideControlsMs, true, &FullscreenPlayerPageState::hideControlsDue);
    m_errorTimer = makeTimer(kErrorConfirmMs, true, &FullscreenPlayerPageState::confirmError);
    m_clockTimer = makeTimer(kClockTickMs, false, &FullscreenPlayerPageState::clockTick);
    m_seekCommitTimer = makeTimer(kSeekCommitMs, true, &FullscreenPlayerPageState::commitSeek);
    m_seekOverlayTimer = makeTimer(kSeekOverlayMs, true, &FullscreenPlayerPageState::hideSeekOverlay);
    m_volumeTimer = makeTimer(kIndicatorMs, true, &FullscreenPlayerPageState::hideVolumeIndicator);
    m_brightnessTimer = makeTimer(kIndicatorMs, true, &FullscreenPlayerPageState::hideBrightnessIndicator);
    m_tapTimer = makeTimer(QGuiApplication::styleHints()->mouseDoubleClickInterval(), true,
                           &FullscreenPlayerPageState::singleTapDue);
    m_landscapeTimer = makeTimer(kLandscapeDelayMs, true, &FullscreenPlayerPageState::enterLandscape);
    m_startPlayTimer = makeTimer(kStartPlayDelayMs, true, &FullscreenPlayerPageState::startPlayDue);

    if (ctx.keyboard)
        ctx.keyboard->hide();
    if (ctx.crashReporter)
        startDetached(ctx.crashReporter->markFullscreen(true));
    startDetached(initBrightness());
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
    for (const QMetaObject::Connection &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    ScreenContext *ctx = context();
    if (!ctx)
        return;
    closeSheet();
    // The pop callback: a TV pauses what it leaves; the desktop plays on in the opener's view.
    if (ctx->device && ctx->device->isTv() && m_page.player && !m_page.player->isDisposed())
        startDetached(m_page.player->pause());
    exitLandscape();
    if (ctx->wakeLock)
        ctx->wakeLock->disable(this);
    if (ctx->crashReporter)
        startDetached(ctx->crashReporter->markFullscreen(false));
}

void FullscreenPlayerPageState::enterLandscape()
{
    ScreenContext *ctx = context();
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
    if (isShown() && !m_playing)
        startDetached(m_page.player->play());
}

QCoro::Task<void> FullscreenPlayerPageState::initBrightness()
{
    Brightness *port = context()->brightness;
    if (!port)
        co_return;
    const LifetimeGuard alive = guard();
    std::optional<double> value;
    try {
        value = co_await port->current();
    } catch (...) {
        value.reset();
    }
    if (!alive)
        co_return;
    m_brightness = value ? qBound(0.05, *value, 1.0) : 1.0;
    Q_EMIT brightnessChanged();
}

QCoro::Task<void> FullscreenPlayerPageState::syncInitialState()
{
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
    Q_EMIT positionShownChanged();
    Q_EMIT durationShownChanged();
    Q_EMIT playbackChanged();
    Q_EMIT clockChanged();
}

void FullscreenPlayerPageState::startListening()
{
    AppPlayer *p = m_page.player.get();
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
    if (wholeSeconds(previous) != wholeSeconds(m_position) && (m_controlsVisible || m_seekOverlay))
        Q_EMIT positionShownChanged();
}

void FullscreenPlayerPageState::onPosition(Micros position)
{
    if (!isShown() || m_hDragActive)
        return;
    const Micros previous = std::exchange(m_position, position);
    notifyPositionIfShown(previous);
    if (m_intro > Micros(0) && m_position < m_intro)
        startDetached(m_page.player->seek(m_intro));
    autoNextRules();
}

void FullscreenPlayerPageState::autoNextRules()
{
    if (wholeSeconds(m_duration) < 1)
        return;
    const Micros trigger = m_outro > Micros(0) ? m_duration - m_outro : m_duration - kSecond;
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
    if (m_autoNextLatch)
        return;
    m_autoNextLatch = true;
    if (m_page.onAutoNext) {
        consoleLine(lcFullscreen(), QStringLiteral("全屏自动跳下一集"));
        m_page.onAutoNext();
    }
}

void FullscreenPlayerPageState::onDuration(Micros duration)
{
    if (!isShown() || wholeSeconds(duration) == wholeSeconds(m_duration))
        return;
    m_duration = duration;
    Q_EMIT durationShownChanged();
    Q_EMIT positionShownChanged();
    Q_EMIT clockChanged();
}

void FullscreenPlayerPageState::onPlaying(bool playing)
{
    if (!isShown())
        return;
    m_playing = playing;
    Q_EMIT playbackChanged();
    if (playing && m_errorVisible)
        setErrorVisible(false);
    if (playing)
        showControlsTemporarily();
    else if (!m_controlsVisible)
        setControlsVisible(true);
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
        playingNow = co_await player->isPlaying();
    } catch (...) {
        playingNow = false;
    }
    if (!alive)
        co_return;
    if (!playingNow && !m_playing && !m_buffering)
        setErrorVisible(true);
}

void FullscreenPlayerPageState::onResolution(int width, int height)
{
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
    m_rate = rate;
    Q_EMIT playbackChanged();
}

// ---------------------------------------------------------------------------------------------
// Controls

void FullscreenPlayerPageState::setControlsVisible(bool visible)
{
    if (visible == m_controlsVisible)
        return;
    m_controlsVisible = visible;
    Q_EMIT controlsChanged();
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
    if (m_hideTimer)
        m_hideTimer->start();
}

void FullscreenPlayerPageState::hideControlsDue()
{
    if (isShown() && m_playing && !m_buffering)
        setControlsVisible(false);
}

void FullscreenPlayerPageState::showControlsTemporarily()
{
    if (!m_controlsVisible) {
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
    if (context()->navigator && route() && route()->mayPop())
        context()->navigator->close(route());
}

void FullscreenPlayerPageState::showSettingsSheet()
{
    if (!isShown() || settingsOpen() || !context()->navigator)
        return;
    m_sheet = context()->navigator->open(
        screenFile(ScreenFile::FullscreenSettingsSheet),
        {{QStringLiteral("pageState"), QVariant::fromValue<QObject *>(this)}},
        {.kind = Route::Kind::Sheet, .name = QStringLiteral("fullscreen_settings"), .context = context()});
    if (m_sheet)
        connect(m_sheet, &Route::finished, this, &FullscreenPlayerPageState::settingsOpenChanged);
    Q_EMIT settingsOpenChanged();
}

bool FullscreenPlayerPageState::settingsOpen() const
{
    return m_sheet && !m_sheet->isClosed();
}

void FullscreenPlayerPageState::closeSheet()
{
    if (settingsOpen() && context() && context()->navigator)
        context()->navigator->close(m_sheet);
}

void FullscreenPlayerPageState::showFloatingBar(const QString &text)
{
    if (SnackBarHost *bars = context()->snackBars)
        bars->show(text, SnackBarStyle::floatingBar(), kSheetBarMs);
}

// ---------------------------------------------------------------------------------------------
// The settings sheet

const QList<double> &FullscreenPlayerPageState::rates()
{
    static const QList<double> values{0.5, 1.0, 1.5, 2.0, 2.5, 3.0};
    return values;
}

QStringList FullscreenPlayerPageState::rateLabels() const
{
    QStringList labels;
    for (double r : rates())
        labels << QString::number(r, 'f', 1) + QLatin1Char('x');
    return labels;
}

int FullscreenPlayerPageState::selectedRateIndex() const
{
    return int(rates().indexOf(m_rate));
}

QString FullscreenPlayerPageState::introChipText() const
{
    if (m_intro <= Micros(0))
        return QStringLiteral("بەشى (片头)");
    return QStringLiteral("بەشى ") + playerTimeText(m_intro);
}

QString FullscreenPlayerPageState::outroChipText() const
{
    if (m_outro <= Micros(0))
        return QStringLiteral("ئاخىرى (片尾)");
    return QStringLiteral("ئاخىرى ") + playerTimeText(m_outro);
}

QStringList FullscreenPlayerPageState::engineLabels() const
{
    return {QStringLiteral("mpv"), QStringLiteral("Video Player")};
}

int FullscreenPlayerPageState::engineIndex() const
{
    const PlayerManager *players = context() ? context()->players : nullptr;
    return players ? int(players->currentTypeValue()) : 0;
}

void FullscreenPlayerPageState::chooseRate(int index)
{
    if (index >= 0 && index < rates().size())
        startDetached(setRate(rates().at(index)));
}

QCoro::Task<void> FullscreenPlayerPageState::setRate(double rate)
{
    const std::shared_ptr<AppPlayer> player = m_page.player;
    const LifetimeGuard alive = guard();
    co_await player->setRate(rate);
    if (!alive)
        co_return;
    // Stored only once the player took it.
    setStoredRate(rate);
}

void FullscreenPlayerPageState::cycleFit()
{
    setFitIndex(m_fitIndex + 1);
}

void FullscreenPlayerPageState::markIntro()
{
    setIntroMark(m_position);
}

void FullscreenPlayerPageState::markOutro()
{
    setOutroLength(m_duration - m_position);
}

void FullscreenPlayerPageState::resetMarks()
{
    m_intro = Micros(0);
    m_outro = Micros(0);
    Q_EMIT marksChanged();
}

void FullscreenPlayerPageState::chooseEngine(int index)
{
    startDetached(switchPlayer(playerTypeFromIndex(index)));
}

QCoro::Task<void> FullscreenPlayerPageState::switchPlayer(PlayerType type)
{
    PlayerManager *players = context() ? context()->players : nullptr;
    const LifetimeGuard alive = guard();
    if (players)
        co_await players->setType(type);
    if (!alive)
        co_return;
    Q_EMIT engineChanged();
    closeSheet();
    showFloatingBar(QStringLiteral("قويغۇچ ئالماشتۇرۇلدى، كېيىنكى قېتىم كۈچكە ئېگە"));
}

void FullscreenPlayerPageState::replay()
{
    startDetached(replayNow());
}

QCoro::Task<void> FullscreenPlayerPageState::replayNow()
{
    const std::shared_ptr<AppPlayer> player = m_page.player;
    const LifetimeGuard alive = guard();
    co_await player->seek(Micros(0));
    if (!alive)
        co_return;
    co_await player->play();
    if (!alive)
        co_return;
    closeSheet();
}

void FullscreenPlayerPageState::refresh()
{
    startDetached(refreshNow());
}

QCoro::Task<void> FullscreenPlayerPageState::refreshNow()
{
    const std::shared_ptr<AppPlayer> player = m_page.player;
    const auto onRefresh = m_page.onRefresh;
    PlaylistProxy *proxy = context() ? context()->playlistProxy : nullptr;
    const LifetimeGuard alive = guard();
    std::optional<catalogue::JsPlayResult> result;
    if (onRefresh) {
        result = co_await onRefresh();
        if (!alive)
            co_return;
    }
    const QString address = result && !result->url.isEmpty() ? result->url : m_page.url;
    if (!address.isEmpty()) {
        // Catch-up opened without the proxy; a refresh goes through it.
        QString wrapped = address;
        if (proxy) {
            const HlsHeaders headers = result ? result->headers : HlsHeaders();
            wrapped = co_await proxy->wrap(address, headers);
            if (!alive)
                co_return;
        }
        co_await player->open(wrapped);
        if (!alive)
            co_return;
    }
    closeSheet();
}

void FullscreenPlayerPageState::togglePip()
{
    startDetached(togglePipNow());
}

QCoro::Task<void> FullscreenPlayerPageState::togglePipNow()
{
    const std::shared_ptr<AppPlayer> player = m_page.player;
    const LifetimeGuard alive = guard();
    const bool floating = co_await player->setPictureInPicture();
    if (!alive || floating)
        co_return;
    showFloatingBar(QStringLiteral("كىچىك دېرىزە نۆۋەتتە قوللىمايدۇ"));
}

void FullscreenPlayerPageState::sliderMoved(double ms)
{
    if (!isShown())
        return;
    startDetached(m_page.player->seek(Micros(qint64(std::llround(ms)) * 1000)));
}

// ---------------------------------------------------------------------------------------------
// Relative seeks

void FullscreenPlayerPageState::seekRelative(int seconds)
{
    if (!isShown())
        return;
    const qint64 baseMs = wholeMs(m_pendingSeek.value_or(m_position));
    const qint64 durationMsValue = durationMs();
    const qint64 upper = durationMsValue > 0 ? durationMsValue : kSeekUpperBoundMs;
    m_pendingSeek = Micros(qBound<qint64>(0, baseMs + qint64(seconds) * 1000, upper) * 1000);
    m_seekStep += seconds;
    m_seekOverlay = true;
    Q_EMIT seekChanged();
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
    const std::optional<Micros> target = std::exchange(m_pendingSeek, std::nullopt);
    m_seekStep = 0;
    if (target)
        startDetached(m_page.player->seek(*target));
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
    m_volume = qBound(0.0, m_volume + delta, 1.0);
    // Steps of 0.1 and 0.03 add up to float noise; the volume is shown in whole percent.
    m_volume = std::round(m_volume * 10000.0) / 10000.0;
    m_volumeIndicator = true;
    Q_EMIT volumeChanged();
    startDetached(m_page.player->setVolume(m_volume));
    showControlsTemporarily();
    m_volumeTimer->start();
}

void FullscreenPlayerPageState::adjustBrightness(double delta)
{
    if (!isShown())
        return;
    m_brightness = qBound(0.05, m_brightness + delta, 1.0);
    m_brightness = std::round(m_brightness * 10000.0) / 10000.0;
    m_brightnessIndicator = true;
    Q_EMIT brightnessChanged();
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
    if (!isShown())
        return;
    m_pointerDown = true;
    m_axis = Axis::None;
    m_pressX = x;
    m_pressY = y;
    if (m_tapTimer->isActive()) {
        // The second press of a double tap acts at once; its release is no tap.
        m_tapTimer->stop();
        m_doubleTapPress = true;
        doubleTap(x, width);
        return;
    }
    m_doubleTapPress = false;
}

void FullscreenPlayerPageState::pointerMoved(double x, double y, double width)
{
    if (!isShown() || !m_pointerDown || m_doubleTapPress || width <= 0)
        return;
    if (m_axis == Axis::None) {
        const double dx = x - m_pressX;
        const double dy = y - m_pressY;
        const int slop = QGuiApplication::styleHints()->startDragDistance();
        if (std::abs(dx) < slop && std::abs(dy) < slop)
            return;
        if (std::abs(dx) > std::abs(dy)) {
            m_axis = Axis::Horizontal;
            m_hDragActive = true;
            m_hDragStartX = m_pressX;
            m_hDragStartPosition = m_position;
        } else {
            m_axis = Axis::Vertical;
            m_vDragRefY = m_pressY;
            m_vDragBrightness = m_pressX < width / 2;
        }
    }
    if (m_axis == Axis::Horizontal) {
        if (m_duration <= Micros(0))
            return;
        const double durMs = double(durationMs());
        const double shown = wholeMs(m_hDragStartPosition) + (x - m_hDragStartX) / width * durMs;
        const qint64 ms = qBound<qint64>(0, qint64(std::llround(shown)), durationMs());
        const Micros previous = std::exchange(m_position, Micros(ms * 1000));
        if (previous != m_position)
            Q_EMIT positionShownChanged();
        return;
    }
    const double d = y - m_vDragRefY;
    if (std::abs(d) < 10)
        return;
    const double step = d > 0 ? -0.03 : 0.03;
    if (m_vDragBrightness)
        adjustBrightness(step);
    else
        adjustVolume(step);
    m_vDragRefY = y;
}

void FullscreenPlayerPageState::pointerReleased(double x, double y, double width)
{
    Q_UNUSED(x)
    Q_UNUSED(y)
    Q_UNUSED(width)
    if (!isShown() || !m_pointerDown)
        return;
    m_pointerDown = false;
    const Axis axis = std::exchange(m_axis, Axis::None);
    if (std::exchange(m_doubleTapPress, false))
        return;
    if (axis == Axis::Horizontal) {
        if (std::exchange(m_hDragActive, false))
            startDetached(m_page.player->seek(m_position));
        return;
    }
    if (axis == Axis::Vertical) {
        m_volumeTimer->start();
        return;
    }
    m_tapTimer->start();
}

void FullscreenPlayerPageState::singleTapDue()
{
    tapScreen();
}

void FullscreenPlayerPageState::doubleTap(double x, double width)
{
    if (x < width / 3)
        seekRelative(-10);
    else if (x > 2 * width / 3)
        seekRelative(10);
    else
        playOrPause(); // a double tap never shows the controls itself
}

// ---------------------------------------------------------------------------------------------
// What the settings sheet changes

void FullscreenPlayerPageState::setFitIndex(int index)
{
    const int fit = ((index % 3) + 3) % 3;
    if (fit == m_fitIndex)
        return;
    m_fitIndex = fit;
    Q_EMIT fitChanged();
}

void FullscreenPlayerPageState::setIntroMark(Micros mark)
{
    m_intro = std::max(mark, Micros(0));
    Q_EMIT marksChanged();
}

void FullscreenPlayerPageState::setOutroLength(Micros length)
{
    m_outro = std::max(length, Micros(0));
    Q_EMIT marksChanged();
}

void FullscreenPlayerPageState::setStoredRate(double rate)
{
    if (rate <= 0 || rate == m_rate)
        return;
    m_rate = rate;
    Q_EMIT playbackChanged();
}

// ---------------------------------------------------------------------------------------------

Route *pushFullscreenPlayerPage(ScreenContext &context, FullscreenPlayerPage page, int fadeMs)
{
    const QUrl address = context.pages.value(QStringLiteral("fullscreenPlayer"));
    if (address.isEmpty())
        ScreenContext::warnUnset("pages[fullscreenPlayer]");
    if (!context.navigator || !page.player || address.isEmpty())
        return nullptr;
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
