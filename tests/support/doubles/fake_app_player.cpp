/*
 * Simulates playback on an injected clock. Commands are logged, then change flags whose setters
 * emit a signal on a real change. open() resets the state and schedules startFile() after the load
 * delay; startFile() reports the error, or marks the file loaded and starts the tick() chain that
 * moves the position. The serial m_file ties delayed steps to their file: open() raises it, and
 * after() drops steps that carry an older one.
 */
#include "fake_app_player.h"

#include "utils/clock.h"

#include <QQuickItem>
#include <stdexcept>

#include <qcorosignal.h>

namespace vorlu {

namespace {

constexpr qint64 kTickMs = 250;
constexpr qint64 kSeekMs = 50;

} // namespace

FakeAppPlayer::FakeAppPlayer(Clock &clock, QObject *parent)
    : AppPlayer(parent)
    , m_clock(clock)
{
    m_fallback.error = QStringLiteral("HTTP 404 Not Found");
}

FakeAppPlayer::~FakeAppPlayer()
{
    // Set before the signal, so that an open() it resumes finds a disposed player and throws
    // instead of returning normally.
    m_disposed = true;
    if (m_pendingOpen)
        emit pendingOpenEnded();
}

void FakeAppPlayer::refuseWhenDisposed(const char *what) const
{
    if (m_disposed)
        throw std::logic_error(std::string("FakeAppPlayer.") + what + ": the player was disposed");
}

void FakeAppPlayer::after(qint64 ms, std::function<void()> fn)
{
    // The serial is taken when the step is scheduled. If file 1 loads in 100 ms and another open
    // comes after 50, m_file is 2 when the step runs, and it is dropped.
    const quint64 file = m_file;
    m_clock.callAfter(ms, this, [this, file, fn = std::move(fn)] {
        if (!m_disposed && file == m_file)
            fn();
    });
}

QCoro::Task<void> FakeAppPlayer::open(QString url)
{
    refuseWhenDisposed("open");
    m_commands.append(QStringLiteral("open ") + url);
    // A pending open of the previous file ends quietly: its file is replaced.
    if (std::exchange(m_pendingOpen, false))
        emit pendingOpenEnded();
    ++m_file;
    m_url = url;
    m_loaded = false;
    m_atEnd = false;
    m_paused = false;
    // Ticks bypass after(), so the serial cannot drop them. A leftover one could run beside the
    // new file's chain and move the position twice as fast.
    if (m_tickId)
        m_clock.cancel(std::exchange(m_tickId, 0));
    emitPosition(Micros(0));
    emitDuration(Micros(0));
    const FakeMedia media = m_media.value(url, m_fallback);
    // libmpv: the file starts (playing, buffering) as soon as it is taken.
    setPlaying(true);
    setBuffering(true);
    if (media.pending) {
        m_pendingOpen = true;
        const quint64 file = m_file;
        QPointer<FakeAppPlayer> self(this);
        // The signal does not say which open ended, so the state is checked again on waking. The
        // serial ends this wait even if a newer pending open has set the flag again, and self is
        // tested first because the player may be gone.
        while (self && self->m_pendingOpen && self->m_file == file && !self->m_disposed)
            co_await qCoro(this, &FakeAppPlayer::pendingOpenEnded);
        if (!self || self->m_disposed)
            throw std::runtime_error("FakeAppPlayer.open: the player was disposed while opening");
        co_return;
    }
    // open() returns before the load ends; the outcome arrives as signals. The media is captured
    // by value because this coroutine is over by then.
    after(media.loadMs, [this, media] { startFile(media); });
    co_return;
}

void FakeAppPlayer::completePendingOpen()
{
    if (std::exchange(m_pendingOpen, false))
        emit pendingOpenEnded();
}

void FakeAppPlayer::startFile(const FakeMedia &media)
{
    if (!media.error.isEmpty()) {
        setPlaying(false);
        setBuffering(false);
        emit errorOccurred(media.error);
        return;
    }
    m_loaded = true;
    emitResolution(media.width, media.height);
    emitDuration(media.duration);
    setBuffering(false);
    // A pause() during the load is kept in m_paused, so the file then starts paused.
    setPlaying(!m_paused);
    m_tickId = m_clock.callAfter(kTickMs, this, [this] { tick(); });
}

void FakeAppPlayer::restartTicks()
{
    // A nonzero id means a tick is already waiting.
    if (!m_tickId)
        m_tickId = m_clock.callAfter(kTickMs, this, [this] { tick(); });
}

void FakeAppPlayer::tick()
{
    // This callback is spent, so its id must not look like a waiting tick. While paused or
    // buffering the chain goes on without moving the position.
    m_tickId = 0;
    if (m_disposed || !m_loaded)
        return;
    if (m_playing && !m_buffering) {
        // At rate 1.5 a tick adds 250 * 1000 * 1.5 = 375000 microseconds. A duration of 0 has no
        // end to reach.
        Micros next = m_position + Micros(qint64(kTickMs * 1000 * m_rate));
        if (m_duration.count() > 0 && next >= m_duration) {
            // As libmpv with keep-open: the file stays loaded, paused on its end.
            emitPosition(m_duration);
            m_atEnd = true;
            m_paused = true;
            setPlaying(false);
            return;
        }
        emitPosition(next);
    }
    m_tickId = m_clock.callAfter(kTickMs, this, [this] { tick(); });
}

QCoro::Task<void> FakeAppPlayer::play()
{
    refuseWhenDisposed("play");
    m_commands.append(QStringLiteral("play"));
    // Noted before the load check, so that a play() during the load undoes an earlier pause().
    m_paused = false;
    if (!m_loaded)
        co_return;
    if (std::exchange(m_atEnd, false)) {
        emitPosition(Micros(0));
        restartTicks();
    }
    setPlaying(true);
    co_return;
}

QCoro::Task<void> FakeAppPlayer::pause()
{
    refuseWhenDisposed("pause");
    m_commands.append(QStringLiteral("pause"));
    m_paused = true;
    setPlaying(false);
    co_return;
}

QCoro::Task<void> FakeAppPlayer::seek(Micros position)
{
    refuseWhenDisposed("seek");
    m_commands.append(QStringLiteral("seek %1").arg(position.count() / 1000));
    if (!m_loaded)
        co_return;
    setBuffering(true);
    after(kSeekMs, [this, position] {
        emitPosition(m_duration.count() > 0 ? std::min(position, m_duration) : position);
        // Leaving the end restarts the ticks but not playback: m_paused stays set until play(),
        // which then goes on from the new position.
        if (m_atEnd && (m_duration.count() <= 0 || position < m_duration)) {
            m_atEnd = false;
            restartTicks();
        }
        setBuffering(false);
    });
    co_return;
}

QCoro::Task<void> FakeAppPlayer::setRate(double rate)
{
    refuseWhenDisposed("setRate");
    m_commands.append(QStringLiteral("rate %1").arg(rate));
    if (rate != m_rate) {
        m_rate = rate;
        emit rateChanged(rate);
    }
    co_return;
}

QCoro::Task<void> FakeAppPlayer::setVolume(double volume)
{
    refuseWhenDisposed("setVolume");
    m_commands.append(QStringLiteral("volume %1").arg(volume));
    m_volume = volume;
    co_return;
}

QCoro::Task<void> FakeAppPlayer::dispose()
{
    refuseWhenDisposed("dispose");
    m_commands.append(QStringLiteral("dispose"));
    m_disposed = true;
    if (m_tickId)
        m_clock.cancel(std::exchange(m_tickId, 0));
    if (std::exchange(m_pendingOpen, false))
        emit pendingOpenEnded();
    co_return;
}

QCoro::Task<Micros> FakeAppPlayer::position()
{
    co_return m_position;
}

QCoro::Task<Micros> FakeAppPlayer::duration()
{
    co_return m_duration;
}

QCoro::Task<bool> FakeAppPlayer::isPlaying()
{
    co_return m_playing;
}

QQuickItem *FakeAppPlayer::buildVideoWidget(VideoFit fit, QQuickItem *parent)
{
    m_commands.append(QStringLiteral("widget %1").arg(int(fit)));
    return new QQuickItem(parent);
}

QCoro::Task<void> FakeAppPlayer::applyDecoderMode(DecoderMode mode)
{
    // Unlike the commands above, this one returns quietly and unlogged after dispose().
    if (!m_mpv || m_disposed)
        co_return;
    m_hwdec = QString::fromLatin1(hwdecValue(mode));
    m_commands.append(QStringLiteral("hwdec ") + m_hwdec);
    co_return;
}

void FakeAppPlayer::emitPosition(Micros p)
{
    if (p != m_position) {
        m_position = p;
        emit positionChanged(p);
    }
}

void FakeAppPlayer::emitDuration(Micros d)
{
    if (d != m_duration) {
        m_duration = d;
        emit durationChanged(d);
    }
}

void FakeAppPlayer::emitPlaying(bool playing)
{
    setPlaying(playing);
}

void FakeAppPlayer::emitBuffering(bool buffering)
{
    setBuffering(buffering);
}

void FakeAppPlayer::emitError(const QString &error)
{
    if (!error.isEmpty())
        emit errorOccurred(error);
}

void FakeAppPlayer::emitResolution(int width, int height)
{
    emit resolutionChanged(width, height);
}

void FakeAppPlayer::setPlaying(bool playing)
{
    if (playing != m_playing) {
        m_playing = playing;
        emit playingChanged(playing);
    }
}

void FakeAppPlayer::setBuffering(bool buffering)
{
    if (buffering != m_buffering) {
        m_buffering = buffering;
        emit bufferingChanged(buffering);
    }
}

} // namespace vorlu
