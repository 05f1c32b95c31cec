#include "player/mpv_player.h"

#include "player/mpv_video_item.h"
#include "player/player_tls.h"
#include "utils/logging.h"

#include <cmath>
#include <stdexcept>

#include <mpv/client.h>

namespace vorlu {

namespace {

MpvCoreOptions coreOptions(const MpvPlayerOptions &o)
{
    const QByteArray demux = QByteArray::number(demuxerBytes(o.tier));
    MpvCoreOptions c;
    c.renderOutput = o.renderOutput;
    c.options = mpvFixedOptions(o.renderOutput);
    c.options.append({{"demuxer-max-bytes", demux}, {"demuxer-max-back-bytes", demux}});
    c.options.append(qMakePair(QByteArray("audio-client-name"), QByteArray("vorlutv")));
    // A title that ends stays loaded, paused on its last frame, so that play, replay and seeks
    // still work on it.
    c.options.append(qMakePair(QByteArray("keep-open"), QByteArray("yes")));
    if (!o.renderOutput)
        c.options.append(qMakePair(QByteArray("ao"), QByteArray("null")));
    c.options.append(o.extraOptions);
    return c;
}

Micros toMicros(const QVariant &seconds)
{
    return Micros(std::llround(seconds.toDouble() * 1e6));
}

} // namespace

QList<QPair<QByteArray, QByteArray>> mpvFixedOptions(bool renderOutput)
{
    QList<QPair<QByteArray, QByteArray>> options{
        {"vo", renderOutput ? "libmpv" : "null"},
        {"osc", "no"},
        {"input-default-bindings", "no"},
        {"input-vo-keyboard", "no"},
        {"terminal", "no"},
        {"ytdl", "no"},
        {"load-scripts", "no"},
        {"idle", "yes"},
        // The view fits the picture itself (contain, cover, fill) in its own geometry.
        {"keepaspect", "no"},
        // Without an openable sound device, play the picture silently: otherwise every file
        // ends as a failed one.
        {"audio-fallback-to-null", "yes"},
    };
    // The picture in one shader pass, straight into the view's texture: no intermediate
    // textures, dithering or debanding, which a software renderer pays for on every frame.
    // Scaling stays bilinear (the default) and is rare: the texture is the video's own size
    // unless the view is smaller.
    if (renderOutput)
        options.append(qMakePair(QByteArray("gpu-dumb-mode"), QByteArray("yes")));
    // libmpv leaves certificates unchecked unless told: an https line is checked against the
    // authorities the HTTP client trusts, and a refused one fails to open.
    options.append(playerTlsOptions());
    return options;
}

MpvPlayer::MpvPlayer(MpvPlayerOptions options, QObject *parent)
    : AppPlayer(parent)
    , m_core(new MpvCore(coreOptions(options), this))
    , m_tier(options.tier)
    , m_flags(
          *m_core, [this](bool p) { emit playingChanged(p); }, [this](bool b) { emit bufferingChanged(b); })
{
    m_core->observe("time-pos", 'd');
    m_core->observe("duration", 'd');
    m_core->observe("speed", 'd');
    m_core->observe("eof-reached", 'f');
    // Width before height: libmpv reports changes in the order of observation.
    m_core->observe("width", 'i');
    m_core->observe("height", 'i');

    connect(m_core, &MpvCore::propertyChanged, this, &MpvPlayer::onProperty);
    connect(m_core, &MpvCore::fileEnded, this, [this](int reason, int error) {
        if (reason == MPV_END_FILE_REASON_ERROR) {
            noteFailedLine(m_url);
            emit errorOccurred(QString::fromUtf8(mpv_error_string(error)));
        }
    });

    // Three background groups, each stopping silently at its first failed write.
    using Writes = QList<QPair<QByteArray, QByteArray>>;
    QList<Writes> groups;
    groups.append(Writes{{"hr-seek", "yes"}, {"hr-seek-framedrop", "yes"}, {"force-seekable", "yes"}});
    if (options.tier == MemoryTier::Low)
        groups.append(Writes{{"vd-lavc-dr", "no"}, {"framedrop", "decoder+vo"}, {"video-sync", "audio"}});
    groups.append(Writes{{"hwdec", hwdecValue(options.decoderMode)}});
    m_groupsRunning = int(groups.size());
    for (auto &g : groups)
        startDetached(runGroup(std::move(g)));
}

MpvPlayer::~MpvPlayer()
{
    m_disposed = true;
    disconnect(m_core, nullptr, this, nullptr);
    m_flags.detach();
    m_core->dispose();
}

QCoro::Task<void> MpvPlayer::runGroup(QList<QPair<QByteArray, QByteArray>> writes)
{
    QPointer<MpvPlayer> self(this);
    for (const auto &[name, value] : writes) {
        if (!self || self->m_disposed)
            break;
        const int rc = co_await self->m_core->setProperty(name, QString::fromUtf8(value));
        if (rc < 0)
            break;
    }
    if (self && --self->m_groupsRunning == 0)
        emit self->setupDone();
}

void MpvPlayer::refuseWhenDisposed(const char *what) const
{
    if (m_disposed)
        throw std::logic_error(std::string("MpvPlayer.") + what + ": the player was disposed");
}

QCoro::Task<void> MpvPlayer::open(QString url)
{
    refuseWhenDisposed("open");
    // A new file starts from zero; late events of the previous one are dropped by the core.
    setPosition(Micros(0));
    setDuration(Micros(0));
    m_pendingWidth.reset();
    m_atEnd = false;
    m_url = url;
    m_flags.resetLoading();
    startDetached(m_core->setProperty("pause", false));
    const int rc = co_await m_core->loadFile(url);
    // Disposed meanwhile (also from the destructor): the core failed the wait; touch nothing.
    if (m_disposed)
        throw std::runtime_error("MpvPlayer.open: the player was disposed while opening");
    m_flags.update();
    if (rc < 0)
        throw std::runtime_error(std::string("MpvPlayer.open: ") + mpv_error_string(rc));
    // The previous file may have reached its end (and paused there, the file kept open) between
    // the first unpause and the load: the new file must not start paused.
    startDetached(m_core->setProperty("pause", false));
}

QCoro::Task<void> MpvPlayer::play()
{
    refuseWhenDisposed("play");
    // Unpaused at its end, libmpv would stop there again at once: play starts over.
    if (m_atEnd) {
        QList<QByteArray> args{QByteArrayLiteral("seek"), QByteArrayLiteral("0"),
                               QByteArrayLiteral("absolute")};
        co_await m_core->command(std::move(args));
        if (m_disposed)
            co_return;
    }
    co_await m_core->setProperty("pause", false);
}

QCoro::Task<void> MpvPlayer::pause()
{
    refuseWhenDisposed("pause");
    co_await m_core->setProperty("pause", true);
}

QCoro::Task<void> MpvPlayer::seek(Micros position)
{
    refuseWhenDisposed("seek");
    const double seconds = double(position.count()) / 1e6;
    QList<QByteArray> args{QByteArrayLiteral("seek"), QByteArray::number(seconds, 'f', 6),
                           QByteArrayLiteral("absolute")};
    co_await m_core->command(std::move(args));
}

QCoro::Task<void> MpvPlayer::setRate(double rate)
{
    refuseWhenDisposed("setRate");
    co_await m_core->setProperty("speed", rate);
}

QCoro::Task<void> MpvPlayer::setVolume(double volume)
{
    refuseWhenDisposed("setVolume");
    co_await m_core->setProperty("volume", volume * 100.0);
}

QCoro::Task<void> MpvPlayer::dispose()
{
    refuseWhenDisposed("dispose");
    m_disposed = true;
    disconnect(m_core, nullptr, this, nullptr);
    m_flags.detach();
    m_core->dispose();
    co_return;
}

QCoro::Task<Micros> MpvPlayer::position()
{
    co_return m_position;
}

QCoro::Task<Micros> MpvPlayer::duration()
{
    co_return m_duration;
}

QCoro::Task<bool> MpvPlayer::isPlaying()
{
    co_return m_flags.playing();
}

QCoro::Task<void> MpvPlayer::applyDecoderMode(DecoderMode mode)
{
    if (m_disposed)
        co_return;
    co_await m_core->setProperty("hwdec", QString::fromLatin1(hwdecValue(mode)));
}

QQuickItem *MpvPlayer::buildVideoWidget(VideoFit fit, QQuickItem *parent)
{
    auto *item = new MpvVideoItem(parent);
    item->setFit(fit);
    item->setCore(core());
    return item;
}

void MpvPlayer::onProperty(const QByteArray &name, const QVariant &value)
{
    const bool current = m_core->currentFileActive();
    if (name == "time-pos") {
        if (current && value.isValid())
            setPosition(toMicros(value));
    } else if (name == "duration") {
        if (current && value.isValid())
            setDuration(toMicros(value));
    } else if (name == "eof-reached") {
        m_atEnd = current && value.toBool();
        // The last frame's time is short of the duration by up to a frame: the end shows as the end.
        if (m_atEnd && m_duration > Micros(0))
            setPosition(m_duration);
    } else if (name == "pause" || name == "paused-for-cache" || name == "seeking") {
        m_flags.onProperty(name, value);
    } else if (name == "speed") {
        if (value.isValid() && m_rate != value.toDouble()) {
            m_rate = value.toDouble();
            emit rateChanged(*m_rate);
        }
    } else if (name == "width") {
        if (current)
            m_pendingWidth = value.isValid() ? int(value.toLongLong()) : 0;
    } else if (name == "height") {
        // Paired with the width event before it; a height with no width waiting is not used.
        if (current && m_pendingWidth) {
            const int w = *m_pendingWidth;
            m_pendingWidth.reset();
            emit resolutionChanged(w, value.isValid() ? int(value.toLongLong()) : 0);
        }
    }
}

void MpvPlayer::setPosition(Micros p)
{
    if (p != m_position) {
        m_position = p;
        emit positionChanged(p);
    }
}

void MpvPlayer::setDuration(Micros d)
{
    if (d != m_duration) {
        m_duration = d;
        emit durationChanged(d);
    }
}

} // namespace vorlu
