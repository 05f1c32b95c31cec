// AppPlayer over the platform's own video player component. This system has none: opening
// media fails, as on Windows, which leads the screens into their playback failure path.
// GUI thread only.
#pragma once

#include "player/app_player.h"

namespace vorlu {

class VideoPlayerBackend : public AppPlayer
{
    Q_OBJECT
public:
    explicit VideoPlayerBackend(QObject *parent = nullptr);

    QCoro::Task<void> open(QString url) override; // fails at once: no component, never pending
    QCoro::Task<void> play() override;            // nothing without a component
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seek(Micros position) override;
    QCoro::Task<void> setRate(double rate) override;     // emits the rate; fails after dispose
    QCoro::Task<void> setVolume(double volume) override; // fails: no component
    QCoro::Task<void> dispose() override;
    bool isDisposed() const override { return m_disposed; }

    QCoro::Task<Micros> position() override;
    QCoro::Task<Micros> duration() override;
    QCoro::Task<bool> isPlaying() override;

    // An empty (black) view.
    QQuickItem *buildVideoWidget(VideoFit fit = VideoFit::Contain, QQuickItem *parent = nullptr) override;

private:
    bool m_disposed = false;
};

} // namespace vorlu
