// A live player for screen tests: records what was asked, opens at once (or holds each open
// until the test releases it), fails the addresses it is told to, and lets the test set the
// playing and buffering flags and emit errors. Counts its disposes. GUI thread only.
#pragma once

#include "player/live_player.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <memory>

namespace vorlu {

class FakeLiveGate : public QObject
{
    Q_OBJECT
public:
    QString url;
    bool fail = false;
    bool released = false;
    void release(bool ok)
    {
        fail = !ok;
        released = true;
        emit done();
    }
Q_SIGNALS:
    void done();
};

class FakeLivePlayer : public LivePlayer
{
    Q_OBJECT
public:
    using LivePlayer::LivePlayer;
    ~FakeLivePlayer() override;

    // "open <url>", "play", "pause", "mute 1", "mute 0", "dispose", in order.
    QStringList commands;
    // Opens wait for releaseOpen() (in order of their start).
    bool holdOpens = false;
    // Disposes wait for releaseDispose().
    bool holdDispose = false;
    // Addresses whose open fails (with an error text that names the address).
    QSet<QString> failing;
    int disposeCount = 0;
    bool muted = false;

    QCoro::Task<void> open(QString url) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> setMuted(bool muted) override;
    QCoro::Task<void> dispose() override;
    bool isDisposed() const override { return disposeCount > 0; }
    bool isPlaying() const override { return m_playing; }
    bool isBuffering() const override { return m_buffering; }

    // Held opens not yet released.
    int pendingOpens() const;
    // Releases the oldest held open (ok: loaded; else it fails).
    void releaseOpen(bool ok = true);
    void releaseDispose();

    void setPlaying(bool playing);
    void setBuffering(bool buffering);
    void emitError(const QString &text) { emit errorOccurred(text); }

private:
    bool m_playing = false;
    bool m_buffering = false;
    QList<std::shared_ptr<FakeLiveGate>> m_gates;
    std::shared_ptr<FakeLiveGate> m_disposeGate;
};

// Makes fake live players and keeps them, in order of creation.
struct FakeLivePlayers
{
    QList<std::shared_ptr<FakeLivePlayer>> made;
    bool holdOpens = false;
    bool holdDispose = false;
    QSet<QString> failing;
    LivePlayerFactory factory()
    {
        return [this] {
            auto p = std::make_shared<FakeLivePlayer>();
            p->holdOpens = holdOpens;
            p->holdDispose = holdDispose;
            p->failing = failing;
            made.append(p);
            return std::shared_ptr<LivePlayer>(p);
        };
    }
};

} // namespace vorlu
