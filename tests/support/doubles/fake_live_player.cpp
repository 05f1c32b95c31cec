/*
 * Acts out the loading of a live stream without any media. open() goes from buffering to playing
 * at once, or waits on a gate that releaseOpen() ends with success or failure; a failure is thrown
 * to the awaiting caller. dispose() can wait on a gate of its own. The waiting coroutine shares
 * its gate with the player, and the gate of a released open stays in the list, marked as released.
 */
#include "fake_live_player.h"

#include <stdexcept>

#include <qcorosignal.h>

namespace vorlu {

FakeLivePlayer::~FakeLivePlayer() = default;

QCoro::Task<void> FakeLivePlayer::open(QString url)
{
    commands << QStringLiteral("open ") + url;
    if (isDisposed())
        throw std::logic_error("FakeLivePlayer.open: disposed");
    setPlaying(false);
    setBuffering(true);
    // A held open takes its outcome from the gate alone; the failing set is not asked.
    if (holdOpens) {
        auto gate = std::make_shared<FakeLiveGate>();
        gate->url = url;
        m_gates.append(gate);
        co_await qCoro(gate.get(), &FakeLiveGate::done);
        if (gate->fail) {
            setBuffering(false);
            throw std::runtime_error("open failed: " + url.toStdString());
        }
    } else if (failing.contains(url)) {
        setBuffering(false);
        throw std::runtime_error("open failed: " + url.toStdString());
    }
    setBuffering(false);
    setPlaying(true);
}

QCoro::Task<void> FakeLivePlayer::play()
{
    commands << QStringLiteral("play");
    setPlaying(true);
    co_return;
}

QCoro::Task<void> FakeLivePlayer::pause()
{
    commands << QStringLiteral("pause");
    setPlaying(false);
    co_return;
}

QCoro::Task<void> FakeLivePlayer::setMuted(bool m)
{
    commands << (m ? QStringLiteral("mute 1") : QStringLiteral("mute 0"));
    muted = m;
    co_return;
}

QCoro::Task<void> FakeLivePlayer::dispose()
{
    commands << QStringLiteral("dispose");
    // Raised before the wait, so isDisposed() is already true while a dispose is held.
    ++disposeCount;
    if (holdDispose) {
        m_disposeGate = std::make_shared<FakeLiveGate>();
        auto gate = m_disposeGate;
        co_await qCoro(gate.get(), &FakeLiveGate::done);
    }
}

int FakeLivePlayer::pendingOpens() const
{
    int n = 0;
    for (const auto &g : m_gates)
        n += g->released ? 0 : 1;
    return n;
}

void FakeLivePlayer::releaseOpen(bool ok)
{
    for (const auto &g : std::as_const(m_gates)) {
        if (!g->released) {
            // A copy of its own keeps the gate alive while done() is emitted, whatever a resumed
            // open does to the list.
            auto keep = g;
            keep->release(ok);
            return;
        }
    }
}

void FakeLivePlayer::releaseDispose()
{
    // Moved out, so a second release does nothing.
    if (auto gate = std::move(m_disposeGate))
        gate->release(true);
}

void FakeLivePlayer::setPlaying(bool playing)
{
    if (playing != m_playing) {
        m_playing = playing;
        emit playingChanged(playing);
    }
}

void FakeLivePlayer::setBuffering(bool buffering)
{
    if (buffering != m_buffering) {
        m_buffering = buffering;
        emit bufferingChanged(buffering);
    }
}

} // namespace vorlu
