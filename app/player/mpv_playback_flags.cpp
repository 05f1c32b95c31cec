/*
 * Turns a core's property changes and file events into two flags and calls the owner back when one
 * flips. Properties come in through onProperty(), file events through connections bound to
 * m_context; each stores its input, then re-derives what depends on it. Both flags need
 * currentFileActive(), so a file's start and end re-derive both.
 */
#include "player/mpv_playback_flags.h"

#include "player/mpv_core.h"

namespace vorlu {

MpvPlaybackFlags::MpvPlaybackFlags(MpvCore &core, std::function<void(bool)> playingChanged,
                                   std::function<void(bool)> bufferingChanged)
    : m_core(core)
    , m_playingChanged(std::move(playingChanged))
    , m_bufferingChanged(std::move(bufferingChanged))
{
    m_core.observe("pause", 'f');
    m_core.observe("paused-for-cache", 'f');
    m_core.observe("seeking", 'f');
    QObject::connect(&m_core, &MpvCore::fileStarted, &m_context, [this] {
        m_loading = true;
        m_seekPending = false;
        update();
    });
    // libmpv coalesces property changes, so "seeking" can rise and fall with no change reported
    // and a quick seek would show no buffering at all; the seek event and the restart after it
    // always arrive.
    QObject::connect(&m_core, &MpvCore::seekStarted, &m_context, [this] {
        m_seekPending = true;
        updateBuffering();
    });
    QObject::connect(&m_core, &MpvCore::playbackRestarted, &m_context, [this] {
        // Only the load and the seek end here: buffering stays on while m_pausedForCache or
        // m_seeking is still set.
        m_loading = false;
        m_seekPending = false;
        updateBuffering();
    });
    QObject::connect(&m_core, &MpvCore::fileEnded, &m_context, [this] {
        m_loading = false;
        m_seekPending = false;
        update();
    });
}

// Cuts the file events only: property changes arrive through the owner, which has to drop its own
// connection to the core too.
void MpvPlaybackFlags::detach()
{
    QObject::disconnect(&m_core, nullptr, &m_context, nullptr);
}

void MpvPlaybackFlags::update()
{
    updatePlaying();
    updateBuffering();
}

void MpvPlaybackFlags::onProperty(const QByteArray &name, const QVariant &value)
{
    if (name == "pause") {
        m_paused = value.toBool();
        updatePlaying();
    } else if (name == "paused-for-cache") {
        m_pausedForCache = value.toBool();
        updateBuffering();
    } else if (name == "seeking") {
        m_seeking = value.toBool();
        updateBuffering();
    }
}

void MpvPlaybackFlags::updatePlaying()
{
    // m_paused starts as false, so the file check is what keeps an idle player from counting as
    // playing.
    const bool playing = !m_paused && m_core.currentFileActive();
    if (playing != m_playing) {
        // Stored before the callback, so that playing() read inside it gives the new value.
        m_playing = playing;
        if (m_playingChanged)
            m_playingChanged(playing);
    }
}

void MpvPlaybackFlags::updateBuffering()
{
    const bool buffering
        = m_core.currentFileActive() && (m_loading || m_pausedForCache || m_seeking || m_seekPending);
    if (buffering != m_buffering) {
        m_buffering = buffering;
        if (m_bufferingChanged)
            m_bufferingChanged(buffering);
    }
}

} // namespace vorlu
