// Beside a live player's view: keeps the screen awake while the player plays and pauses it
// when the application is hidden (minimised or not visible; losing the focus is not hidden).
// GUI thread only; owned by the state of the page that shows the player.
#pragma once

#include <QObject>
#include <QPointer>

namespace vorlu {

class AppLifecycle;
class LivePlayer;
class WakeLock;

class LivePlaybackKeeper : public QObject
{
    Q_OBJECT
public:
    LivePlaybackKeeper(WakeLock *wakeLock, AppLifecycle *lifecycle, QObject *parent = nullptr);
    ~LivePlaybackKeeper() override;

    // The player to follow (none: the lock is let go).
    void setPlayer(LivePlayer *player);
    LivePlayer *player() const { return m_player; }

private:
    void hold(bool playing);
    void onLifecycle();

    WakeLock *m_wakeLock;
    QPointer<AppLifecycle> m_lifecycle;
    QPointer<LivePlayer> m_player;
    QMetaObject::Connection m_playing;
    bool m_held = false;
};

} // namespace vorlu
