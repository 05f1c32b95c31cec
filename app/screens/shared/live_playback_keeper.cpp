/*
 * Holds the wake lock while the followed player plays, and pauses that player when the application
 * becomes hidden. Signals drive both: playingChanged feeds hold, and stateChanged feeds
 * onLifecycle. The m_held flag keeps enable and disable paired, so a repeated state does nothing.
 */
#include "screens/shared/live_playback_keeper.h"

#include "device/app_lifecycle.h"
#include "device/wake_lock.h"
#include "player/live_player.h"
#include "utils/logging.h"

namespace vorlu {

LivePlaybackKeeper::LivePlaybackKeeper(WakeLock *wakeLock, AppLifecycle *lifecycle, QObject *parent)
    : QObject(parent)
    , m_wakeLock(wakeLock)
    , m_lifecycle(lifecycle)
{
    if (lifecycle)
        connect(lifecycle, &AppLifecycle::stateChanged, this, &LivePlaybackKeeper::onLifecycle);
}

LivePlaybackKeeper::~LivePlaybackKeeper()
{
    // Gives back a lock still held. The wake lock is a plain pointer, so it must outlive this
    // object.
    hold(false);
}

void LivePlaybackKeeper::setPlayer(LivePlayer *player)
{
    disconnect(m_playing);
    m_player = player;
    // The signal tells only of later changes, so a player that is already playing has to be taken
    // up here.
    hold(player && !player->isDisposed() && player->isPlaying());
    if (player)
        m_playing = connect(player, &LivePlayer::playingChanged, this, &LivePlaybackKeeper::hold);
}

void LivePlaybackKeeper::hold(bool playing)
{
    if (!m_wakeLock || playing == m_held)
        return;
    m_held = playing;
    if (playing)
        m_wakeLock->enable(this);
    else
        m_wakeLock->disable(this);
}

void LivePlaybackKeeper::onLifecycle()
{
    if (m_lifecycle && m_lifecycle->state() == AppLifecycle::State::Hidden && m_player
        && !m_player->isDisposed())
        startDetached(m_player->pause());
}

} // namespace vorlu
