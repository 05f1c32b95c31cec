// The playback interface of the on-demand screens (detail page, full-screen player, catch-up).
// Streams are signals: several subscribers at once, delivered on the GUI thread; every stream
// but the error stream emits only on change. Players are shared (std::shared_ptr): a screen
// and the player manager may both hold one; only the first dispose releases the engine.
#pragma once

#include "player/player_types.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <memory>

#include <qcorotask.h>

class QQuickItem;

namespace vorlu {

using Micros = std::chrono::microseconds;

class AppPlayer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~AppPlayer() override = default;

    // Loads the address as the only item and starts playing. An open still pending when another
    // open comes completes quietly (its file is replaced: only the newer file's events arrive);
    // one pending when the player is disposed ends with std::runtime_error. It never hangs.
    virtual QCoro::Task<void> open(QString url) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> seek(Micros position) = 0;
    virtual QCoro::Task<void> setRate(double rate) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0; // 0..1
    // Releases the engine without blocking; the player is not used afterwards.
    virtual QCoro::Task<void> dispose() = 0;
    virtual bool isDisposed() const = 0;

    virtual QCoro::Task<Micros> position() = 0;
    virtual QCoro::Task<Micros> duration() = 0;
    virtual QCoro::Task<bool> isPlaying() = 0;
    // Both implementations answer false: no floating window.
    QCoro::Task<bool> setPictureInPicture();

    // The video picture scaled by `fit`, on black; the caller owns the item.
    virtual QQuickItem *buildVideoWidget(VideoFit fit = VideoFit::Contain, QQuickItem *parent = nullptr) = 0;
    // Whether this is the libmpv player (the software-decoding retry applies only to it).
    virtual bool isMpv() const { return false; }
    // Sets the decoding of this player alone (nothing is stored); a no-op unless isMpv().
    virtual QCoro::Task<void> applyDecoderMode(DecoderMode mode);

Q_SIGNALS:
    void positionChanged(vorlu::Micros position);
    void durationChanged(vorlu::Micros duration);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void errorOccurred(const QString &error); // never empty
    void rateChanged(double rate);
    void resolutionChanged(int width, int height);
};

} // namespace vorlu
