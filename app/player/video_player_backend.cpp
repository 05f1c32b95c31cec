/*
 * A player without an engine: open and setVolume always fail, play, pause and seek finish without
 * effect, and position and duration stay zero. The one piece of state is the disposed flag, which
 * dispose sets and setRate checks.
 */
#include "player/video_player_backend.h"

#include "player/mpv_video_item.h"

#include <QTimer>
#include <stdexcept>

namespace vorlu {

VideoPlayerBackend::VideoPlayerBackend(QObject *parent)
    : AppPlayer(parent)
{}

QCoro::Task<void> VideoPlayerBackend::open(QString)
{
    // No component: the size is unknown, a single (0, 0), then the failure.
    QTimer::singleShot(0, this, [this] { emit resolutionChanged(0, 0); });
    // The exception is stored in the task and rethrown where it is awaited. The (0, 0) signal
    // follows in a later event loop turn, or not at all if the object is destroyed first.
    throw std::runtime_error("VideoPlayerBackend.open: the platform video player is not available");
    // Never reached, but it makes the function a coroutine; without it the throw would leave the
    // call itself.
    co_return;
}

QCoro::Task<void> VideoPlayerBackend::play()
{
    co_return;
}

QCoro::Task<void> VideoPlayerBackend::pause()
{
    co_return;
}

QCoro::Task<void> VideoPlayerBackend::seek(Micros)
{
    co_return;
}

QCoro::Task<void> VideoPlayerBackend::setRate(double rate)
{
    if (m_disposed)
        throw std::logic_error("VideoPlayerBackend.setRate: the player was disposed");
    emit rateChanged(rate);
    co_return;
}

QCoro::Task<void> VideoPlayerBackend::setVolume(double)
{
    throw std::logic_error("VideoPlayerBackend.setVolume: no video player component");
    co_return;
}

QCoro::Task<void> VideoPlayerBackend::dispose()
{
    m_disposed = true;
    co_return;
}

QCoro::Task<Micros> VideoPlayerBackend::position()
{
    co_return Micros(0);
}

QCoro::Task<Micros> VideoPlayerBackend::duration()
{
    co_return Micros(0);
}

QCoro::Task<bool> VideoPlayerBackend::isPlaying()
{
    co_return false;
}

QQuickItem *VideoPlayerBackend::buildVideoWidget(VideoFit fit, QQuickItem *parent)
{
    auto *item = new MpvVideoItem(parent);
    item->setFit(fit);
    return item;
}

} // namespace vorlu
