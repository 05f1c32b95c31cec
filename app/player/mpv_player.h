// AppPlayer over libmpv: demuxer buffer by memory tier, accurate seeking, cheaper decoding on
// the low tier and the decoder mode, each applied by a background group of property writes.
// A file that ends stays open, paused at its end; play there starts it again from 0.
// After dispose every command is refused (std::logic_error) without touching libmpv.
// GUI thread only.
#pragma once

#include "player/app_player.h"
#include "player/mpv_core.h"
#include "player/mpv_playback_flags.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace vorlu {

struct MpvPlayerOptions
{
    MemoryTier tier = MemoryTier::High;
    DecoderMode decoderMode = DecoderMode::Auto;
    // false: no picture and no sound device (vo=null, ao=null), for headless use and tests.
    bool renderOutput = true;
    // Further libmpv options, set before initialise after the player's own.
    QList<QPair<QByteArray, QByteArray>> extraOptions;
};

// The options every libmpv player of the application sets first: output, no on-screen
// controls, bindings, terminal, scripts or ytdl, idle between files, the view keeps the aspect,
// certificates of https lines checked.
// Whether a file that ends stays open is each player's own choice.
QList<QPair<QByteArray, QByteArray>> mpvFixedOptions(bool renderOutput);

class MpvPlayer : public AppPlayer
{
    Q_OBJECT
public:
    explicit MpvPlayer(MpvPlayerOptions options = {}, QObject *parent = nullptr);
    ~MpvPlayer() override;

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
    bool isMpv() const override { return true; }

    // Sets "hwdec" for `mode` on this player alone; failures are ignored.
    QCoro::Task<void> applyDecoderMode(DecoderMode mode) override;

    // The libmpv player (for the video view and read-backs); null after dispose.
    MpvCore *core() const { return m_disposed ? nullptr : m_core; }
    // Completes when the background property groups of the constructor have finished.
    bool setupFinished() const { return m_groupsRunning == 0; }

Q_SIGNALS:
    void setupDone();

private:
    void refuseWhenDisposed(const char *what) const;
    QCoro::Task<void> runGroup(QList<QPair<QByteArray, QByteArray>> writes);
    void onProperty(const QByteArray &name, const QVariant &value);
    void setPosition(Micros p);
    void setDuration(Micros d);

    MpvCore *m_core;
    MemoryTier m_tier;
    MpvPlaybackFlags m_flags;
    bool m_disposed = false;
    bool m_atEnd = false; // paused at the end of the current file (libmpv's "eof-reached")
    QString m_url;        // the address last opened (its host names a failed https line)
    int m_groupsRunning = 0;

    Micros m_position{0};
    Micros m_duration{0};
    std::optional<double> m_rate;
    std::optional<int> m_pendingWidth;
};

} // namespace vorlu
