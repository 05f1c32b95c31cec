// State of the live full-screen page: one live channel over the whole window, on a player it
// borrows from its opener (never disposed here) or on one of its own (opened, and disposed at
// close). Controls hide 4 s after the last show while the stream plays; an error shows only
// when, 1200 ms after the last report, the player neither plays nor buffers. OK and Play/Pause
// toggle; Back closes. GUI thread only; owned by its page.
#pragma once

#include "player/live_player.h"
#include "widgets/kit/screen_state.h"

#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <memory>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class LivePlaybackKeeper;

class LiveFullscreenPageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY configChanged FINAL)
    Q_PROPERTY(QString channelName READ channelName WRITE setChannelName NOTIFY configChanged FINAL)
    // A running player to borrow (a LivePlayer); none: the page makes its own.
    Q_PROPERTY(QObject *player READ player WRITE setPlayer NOTIFY configChanged FINAL)
    Q_PROPERTY(QObject *videoSource READ videoSource NOTIFY changed FINAL)
    Q_PROPERTY(bool ownsPlayer READ ownsPlayer NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed FINAL)
    Q_PROPERTY(bool error READ error NOTIFY changed FINAL)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY configChanged FINAL)
public:
    static constexpr int kHideControlsMs = 4000;
    static constexpr int kErrorConfirmMs = 1200;

    explicit LiveFullscreenPageState(QObject *parent = nullptr);
    ~LiveFullscreenPageState() override;

    QString url() const { return m_url; }
    void setUrl(const QString &url);
    QString channelName() const { return m_channelName; }
    void setChannelName(const QString &name);
    QObject *player() const;
    void setPlayer(QObject *player);

    LivePlayer *activePlayer() const;
    QObject *videoSource() const;
    bool ownsPlayer() const { return m_ownsPlayer; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool error() const { return m_error; }
    bool controlsVisible() const { return m_controlsVisible; }
    QString errorText() const;

    // OK, Play/Pause, the centre button and the error view's retry.
    Q_INVOKABLE void togglePlayPause();
    // A tap outside the buttons.
    Q_INVOKABLE void tapScreen();
    // The Back key and the top bar's arrow.
    Q_INVOKABLE void back();

Q_SIGNALS:
    void configChanged();
    void changed();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;

private:
    void startListening();
    void scheduleHideControls();
    void onHideTimer();
    void onConfirmTimer();
    QCoro::Task<void> loadStream();
    void restoreOrientations();

    QString m_url;
    QString m_channelName;
    QPointer<LivePlayer> m_borrowed;
    std::shared_ptr<LivePlayer> m_own;
    bool m_ownsPlayer = true;
    bool m_playing = false;
    bool m_buffering = true;
    bool m_error = false;
    bool m_controlsVisible = true;
    ClockTimer *m_hideTimer = nullptr;
    ClockTimer *m_confirmTimer = nullptr;
    LivePlaybackKeeper *m_keeper = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
};

} // namespace vorlu
