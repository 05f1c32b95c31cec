/*
 * Plays one live channel over the full window, on a player lent by the opener or, without one, on
 * a player it makes itself. Address, name and player are set first; ready() then settles who owns
 * the player, attaches the listeners and starts the stream only for its own player. Player signals
 * update the playing and buffering flags, which decide whether the controls may hide and whether
 * an error is real. On closing, the listeners go first, and only an owned player is handed over
 * for release.
 */
#include "live_fullscreen_page.h"

#include "device/device_info.h"
#include "player/live_player.h"
#include "screens/shared/live_playback_keeper.h"
#include "screens/shared/live_players.h"
#include "utils/clock.h"
#include "utils/logging.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcLiveFullscreen, "vorlu.screens.livefullscreen")

namespace vorlu {

LiveFullscreenPageState::LiveFullscreenPageState(QObject *parent)
    : ScreenState(parent)
{}

LiveFullscreenPageState::~LiveFullscreenPageState()
{
    // Runs here while this class's members still exist; from the base destructor a virtual call
    // would no longer reach this class.
    dispose();
}

void LiveFullscreenPageState::setUrl(const QString &url)
{
    if (url != m_url) {
        m_url = url;
        emit configChanged();
    }
}

void LiveFullscreenPageState::setChannelName(const QString &name)
{
    if (name != m_channelName) {
        m_channelName = name;
        emit configChanged();
    }
}

QObject *LiveFullscreenPageState::player() const
{
    return m_borrowed.data();
}

void LiveFullscreenPageState::setPlayer(QObject *player)
{
    // Set once, before the page starts.
    if (context())
        return;
    // An object that is not a LivePlayer becomes null, and the page then makes its own player.
    m_borrowed = qobject_cast<LivePlayer *>(player);
    emit configChanged();
}

LivePlayer *LiveFullscreenPageState::activePlayer() const
{
    return m_ownsPlayer ? m_own.get() : m_borrowed.data();
}

QObject *LiveFullscreenPageState::videoSource() const
{
    LivePlayer *p = activePlayer();
    // A disposed player gives no video source, so the view never draws from one that has been shut
    // down.
    return p && !p->isDisposed() ? p->videoSource() : nullptr;
}

QString LiveFullscreenPageState::errorText() const
{
    return QStringLiteral("قويۇش خاتالىقى: ") + m_channelName;
}

void LiveFullscreenPageState::ready()
{
    ScreenContext &ctx = *context();
    m_hideTimer = new ClockTimer(*ctx.clock, this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(kHideControlsMs);
    connect(m_hideTimer, &ClockTimer::timeout, this, &LiveFullscreenPageState::onHideTimer);
    m_confirmTimer = new ClockTimer(*ctx.clock, this);
    m_confirmTimer->setSingleShot(true);
    m_confirmTimer->setInterval(kErrorConfirmMs);
    connect(m_confirmTimer, &ClockTimer::timeout, this, &LiveFullscreenPageState::onConfirmTimer);

    // Ownership is fixed here once; activePlayer() and disposing() both depend on it.
    if (m_borrowed) {
        m_ownsPlayer = false;
    } else {
        m_ownsPlayer = true;
        // Without a maker the page shows its controls and plays nothing.
        if (ctx.makeLivePlayer)
            m_own = ctx.makeLivePlayer();
        else
            ScreenContext::warnUnset("makeLivePlayer");
    }
    m_keeper = new LivePlaybackKeeper(ctx.wakeLock, ctx.lifecycle, this);
    m_keeper->setPlayer(activePlayer());
    // Listening starts before the stream is opened, so signals sent during opening are not missed.
    startListening();
    if (m_ownsPlayer) {
        startDetached(loadStream());
    } else if (LivePlayer *p = activePlayer()) {
        // The borrowed player's own flags (it may have been paused in the portrait card).
        m_playing = p->isPlaying();
        m_buffering = p->isBuffering();
    }
    scheduleHideControls();
    emit changed();
}

void LiveFullscreenPageState::afterFirstFrame()
{
    RemoteHandlers keys;
    keys.onBack = [this] { back(); };
    keys.onOk = [this] { togglePlayPause(); };
    keys.onPlayPause = [this] { togglePlayPause(); };
    registerRemote(std::move(keys));
}

void LiveFullscreenPageState::startListening()
{
    LivePlayer *p = activePlayer();
    if (!p)
        return;
    m_subscriptions << connect(p, &LivePlayer::playingChanged, this, [this](bool playing) {
        if (!isShown())
            return;
        m_playing = playing;
        // Playback that starts again clears the error without a key press.
        if (playing && m_error)
            m_error = false;
        emit changed();
    });
    m_subscriptions << connect(p, &LivePlayer::bufferingChanged, this, [this](bool buffering) {
        if (!isShown())
            return;
        m_buffering = buffering;
        emit changed();
    });
    m_subscriptions << connect(p, &LivePlayer::errorOccurred, this, [this](const QString &text) {
        if (!isShown() || text.isEmpty())
            return;
        // An error is not shown at once. It must still hold when the timer fires, so a player that
        // recovers by itself causes no message.
        m_confirmTimer->start();
    });
}

void LiveFullscreenPageState::onConfirmTimer()
{
    // A player that is playing or buffering by now has recovered or is still trying, and the
    // earlier error is ignored.
    if (isShown() && !m_playing && !m_buffering) {
        m_error = true;
        emit changed();
    }
}

QCoro::Task<void> LiveFullscreenPageState::loadStream()
{
    auto alive = guard();
    // The weak pointer turns null if the player is destroyed during a wait; the page's guard alone
    // would not tell, as a borrowed player has its own lifetime.
    QPointer<LivePlayer> p = activePlayer();
    if (!p)
        co_return;
    const QString url = m_url;
    try {
        co_await p->open(url);
        if (!alive || !p)
            co_return;
        co_await p->play();
    } catch (const std::exception &e) {
        consoleLine(lcLiveFullscreen(),
                    QStringLiteral("直播全屏加载失败: ") + cutAddresses(QString::fromUtf8(e.what())));
        // A failure thrown by open or play is final for this attempt, so it shows at once, without
        // the confirm timer.
        if (alive && isShown()) {
            m_error = true;
            emit changed();
        }
    }
}

void LiveFullscreenPageState::scheduleHideControls()
{
    if (m_hideTimer)
        m_hideTimer->start();
}

void LiveFullscreenPageState::onHideTimer()
{
    // The controls stay up while the stream is paused or buffering.
    if (isShown() && m_playing && !m_buffering && m_controlsVisible) {
        m_controlsVisible = false;
        emit changed();
    }
}

void LiveFullscreenPageState::tapScreen()
{
    m_controlsVisible = !m_controlsVisible;
    if (m_controlsVisible)
        scheduleHideControls();
    emit changed();
}

void LiveFullscreenPageState::togglePlayPause()
{
    if (!isShown())
        return;
    // While the error shows, the key means retry: the stream is opened anew, on a borrowed player
    // too, and the controls are left as they are.
    if (m_error) {
        m_error = false;
        emit changed();
        startDetached(loadStream());
        return;
    }
    if (LivePlayer *p = activePlayer()) {
        if (m_playing)
            startDetached(p->pause());
        else
            startDetached(p->play());
    }
    // The same press also flips the controls: hidden ones appear and start the hide timer, visible
    // ones go away.
    tapScreen();
}

void LiveFullscreenPageState::back()
{
    if (!isShown())
        return;
    // The orientation change is started but not awaited, so closing does not depend on it.
    restoreOrientations();
    if (ScreenContext *ctx = context(); ctx && ctx->navigator && route())
        ctx->navigator->close(route());
}

void LiveFullscreenPageState::restoreOrientations()
{
    if (ScreenContext *ctx = context(); ctx && ctx->device)
        startDetached(ctx->device->restoreOrientations());
}

void LiveFullscreenPageState::disposing()
{
    // A borrowed player can outlive this page, so its signals are cut before anything is released.
    for (const auto &c : std::as_const(m_subscriptions))
        disconnect(c);
    m_subscriptions.clear();
    // For a borrowed player null is passed, which leaves it with its lender.
    releaseLivePage(context(), m_keeper, m_ownsPlayer ? std::move(m_own) : nullptr);
}

} // namespace vorlu
