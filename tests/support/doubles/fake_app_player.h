// A player for screen tests: media scripted per address (duration, resolution, an error, or an
// open left pending), played on a FakeClock the way libmpv plays it (buffering around the open
// and each seek, positions every 250 ms times the rate, the end of the file kept open and
// paused there, play at the end starting from 0), plus manual
// emits. It records every command and, like MpvPlayer, refuses every command after dispose
// (std::logic_error). GUI thread only.
#pragma once

#include "player/app_player.h"

#include <QHash>
#include <QStringList>
#include <optional>

namespace vorlu {

class Clock;

struct FakeMedia
{
    Micros duration{0}; // 0: the media reports none (a live stream)
    int width = 320;
    int height = 240;
    QString error;        // not empty: the load fails with this text on the error stream
    bool pending = false; // open never completes by itself (see AppPlayer::open)
    qint64 loadMs = 100;  // from open to the first frame
};

class FakeAppPlayer : public AppPlayer
{
    Q_OBJECT
public:
    explicit FakeAppPlayer(Clock &clock, QObject *parent = nullptr);
    ~FakeAppPlayer() override;

    // Addresses not scripted play as `fallback` (default: the error "HTTP 404 Not Found").
    void script(const QString &url, FakeMedia media) { m_media.insert(url, std::move(media)); }
    void setFallback(FakeMedia media) { m_fallback = std::move(media); }
    void setMpv(bool mpv) { m_mpv = mpv; }

    QCoro::Task<void> open(QString url) override;
    QCoro::Task<void> play() override;
    QCoro::Task<void> pause() override;
    QCoro::Task<void> seek(Micros position) override;
    QCoro::Task<void> setRate(double rate) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> dispose() override;
    bool isDisposed() const override { return m_disposed; }

    QCoro::Task<Micros> position() override;
    QCoro::Task<Micros> duration() override;
    QCoro::Task<bool> isPlaying() override;

    QQuickItem *buildVideoWidget(VideoFit fit = VideoFit::Contain, QQuickItem *parent = nullptr) override;
    bool isMpv() const override { return m_mpv; }
    QCoro::Task<void> applyDecoderMode(DecoderMode mode) override;

    // What was asked, in order: "open <url>", "play", "pause", "seek <ms>", "rate <r>",
    // "volume <v>", "hwdec <value>", "dispose", "widget <fit index>".
    QStringList commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }
    QString url() const { return m_url; }
    // The engine's values as libmpv would hold them: volume 0..100, "hwdec".
    double engineVolume() const { return m_volume * 100.0; }
    QString hwdec() const { return m_hwdec; }

    // Manual emits (they also update the values the queries answer).
    void emitPosition(Micros p);
    void emitDuration(Micros d);
    void emitPlaying(bool playing);
    void emitBuffering(bool buffering);
    void emitError(const QString &error);
    void emitResolution(int width, int height);
    // Lets a pending open complete (quietly), as if the engine had taken the address.
    void completePendingOpen();

Q_SIGNALS:
    void pendingOpenEnded();

private:
    void refuseWhenDisposed(const char *what) const;
    void after(qint64 ms, std::function<void()> fn);
    void startFile(const FakeMedia &media);
    void tick();
    void restartTicks();
    void setPlaying(bool playing);
    void setBuffering(bool buffering);

    Clock &m_clock;
    QHash<QString, FakeMedia> m_media;
    FakeMedia m_fallback;
    bool m_mpv = true;
    bool m_disposed = false;
    QStringList m_commands;

    quint64 m_file = 0; // events of an older file are dropped by this serial
    QString m_url;
    bool m_loaded = false;
    bool m_atEnd = false;
    bool m_pendingOpen = false;
    Micros m_position{0};
    Micros m_duration{0};
    bool m_paused = false;
    bool m_playing = false;
    bool m_buffering = false;
    double m_rate = 1.0;
    double m_volume = 1.0;
    QString m_hwdec = QStringLiteral("auto-safe");
    quint64 m_tickId = 0;
};

} // namespace vorlu
