// Playing and buffering of a libmpv player as the screens see them, derived from one core's
// properties and file events: playing = not paused while the current file runs; buffering =
// the current file runs and is loading, waiting for its cache or seeking (from the seek event
// to the restart after it). Shared by every player over MpvCore; the owner is told of each
// change. GUI thread only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariant>
#include <functional>

namespace vorlu {

class MpvCore;

class MpvPlaybackFlags
{
public:
    // Observes "pause", "paused-for-cache" and "seeking" on `core` and follows its file events.
    // The callbacks run on each change of their flag.
    MpvPlaybackFlags(MpvCore &core, std::function<void(bool)> playingChanged,
                     std::function<void(bool)> bufferingChanged);

    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }

    // A new file is about to be loaded: its loading starts from scratch.
    void resetLoading() { m_loading = false; }
    // Re-derives both flags (after a load command was answered).
    void update();
    // Feeds a property change of the core (the owner forwards them; others are ignored).
    void onProperty(const QByteArray &name, const QVariant &value);
    // Stops following the core (its owner was disposed); no callback runs afterwards.
    void detach();

private:
    void updatePlaying();
    void updateBuffering();

    MpvCore &m_core;
    QObject m_context; // the connections to the core end with it
    std::function<void(bool)> m_playingChanged;
    std::function<void(bool)> m_bufferingChanged;
    bool m_paused = false;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    bool m_seekPending = false; // between a seek event and the playback restart after it
    bool m_loading = false;
    bool m_playing = false;
    bool m_buffering = false;
};

} // namespace vorlu
