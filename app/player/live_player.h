// The players of the live pages: a small interface (open, play, pause, mute, dispose, the
// playing, buffering and error streams, the current flags for a borrowed player) and its
// libmpv form with the live configuration. These players are no AppPlayers: they go through
// no proxy and send no request headers. GUI thread only.
#pragma once

#include "player/mpv_core.h"
#include "player/mpv_playback_flags.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <memory>

#include <qcorotask.h>

namespace vorlu {

class LivePlayer : public QObject
{
    Q_OBJECT
    // What a video view draws (an MpvCore); null for players without a picture.
    Q_PROPERTY(QObject *videoSource READ videoSource CONSTANT FINAL)
public:
    using QObject::QObject;
    ~LivePlayer() override = default;

    // Loads the address as the only item; playback starts by itself. Completes once the file
    // is loaded; throws std::runtime_error when the file ends in error first; completes
    // quietly when a later open replaced it or the player was disposed meanwhile.
    virtual QCoro::Task<void> open(QString url) = 0;
    virtual QCoro::Task<void> play() = 0;
    virtual QCoro::Task<void> pause() = 0;
    virtual QCoro::Task<void> setMuted(bool muted) = 0;
    // Releases the engine without blocking; a second call does nothing.
    virtual QCoro::Task<void> dispose() = 0;
    virtual bool isDisposed() const = 0;

    // The flags as the streams last reported them.
    virtual bool isPlaying() const = 0;
    virtual bool isBuffering() const = 0;

    virtual QObject *videoSource() const { return nullptr; }

Q_SIGNALS:
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void errorOccurred(const QString &error); // never empty, never an address
};

// Makes one live player (the composition root's makes MpvLivePlayer; tests make fakes).
using LivePlayerFactory = std::function<std::shared_ptr<LivePlayer>()>;

struct MpvLivePlayerOptions
{
    // false: no picture and no sound device (vo=null, ao=null), for headless use and tests.
    bool renderOutput = true;
    // Further libmpv options, set before initialise after the live configuration.
    QList<QPair<QByteArray, QByteArray>> extraOptions;
};

// The libmpv options of a live player: the fixed options of every player, error-level
// logging, a 32 MiB demuxer buffer whatever the memory tier, and the network protocols
// limited for both the stream and the demuxer layer. No accurate seeking, no low-memory
// tuning, no decoder mode.
QList<QPair<QByteArray, QByteArray>> liveMpvOptions(const MpvLivePlayerOptions &options);
inline constexpr qint64 kLiveDemuxerBytes = 33554432;
inline constexpr char kLiveProtocols[] = "udp,rtp,tcp,tls,data,file,http,https,crypto";

// Cuts every address in `text` to its scheme and host (media and proxy addresses may carry
// tokens and request headers).
QString cutAddresses(const QString &text);

class MpvLivePlayer : public LivePlayer
{
    Q_OBJECT
public:
    explicit MpvLivePlayer(MpvLivePlayerOptions options = {}, QObject *parent = nullptr);
    ~MpvLivePlayer() override;

    QCoro::Task<void> open(QString url) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> setMuted(bool muted) override;
    QCoro::Task<void> dispose() override;
    bool isDisposed() const override { return m_disposed; }

    bool isPlaying() const override { return m_flags.playing(); }
    bool isBuffering() const override { return m_flags.buffering(); }

    QObject *videoSource() const override { return m_disposed ? nullptr : m_core; }
    // The libmpv player (read-backs); null after dispose.
    MpvCore *core() const { return m_disposed ? nullptr : m_core; }

private:
    enum class Outcome { Pending, Loaded, Failed, Replaced, Disposed };
    struct OpenWait
    {
        Outcome outcome = Outcome::Pending;
        QString error;
        std::coroutine_handle<> handle;
    };
    struct OpenAwaiter
    {
        std::shared_ptr<OpenWait> wait;
        bool await_ready() const noexcept { return wait->outcome != Outcome::Pending; }
        void await_suspend(std::coroutine_handle<> h) noexcept { wait->handle = h; }
        Outcome await_resume() const noexcept { return wait->outcome; }
    };

    // Ends the pending open (if any) with `outcome`; its coroutine resumes from the event loop.
    void settle(Outcome outcome, const QString &error = {});
    void release();

    MpvCore *m_core;
    MpvPlaybackFlags m_flags;
    bool m_disposed = false;
    std::shared_ptr<OpenWait> m_wait;
    QString m_url; // the address last opened (its host names a failed https line)
};

} // namespace vorlu
