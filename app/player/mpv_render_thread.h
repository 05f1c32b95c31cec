// Off-frame video rendering: libmpv draws one player's frames on a thread of its own, in an
// OpenGL context that shares textures with a window's scene graph, into a small ring of
// textures, each published once complete; the views show them in turn. The interface frame
// never waits for libmpv's frame (only its swap, with the driver turns on, for a draw under
// way to end: MpvDriverTurns). MpvRenderThread is made on a window's render thread and then
// driven from the GUI thread; every GL and mpv_render_* call it makes runs on its own thread.
#pragma once

#include <QObject>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct mpv_handle;
struct mpv_render_context;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFunctions;
class QQuickWindow;
class QThread;

namespace vorlu {

class MpvRenderShare;

// The views of one player that draw now: their counters and the texture size each asks for.
// GUI thread writes, the render thread reads.
class MpvDrawingViews
{
public:
    struct View
    {
        const void *id = nullptr;
        std::shared_ptr<std::atomic<int>> drawn;
        std::shared_ptr<std::atomic<int>> redrawn;
        QSize target;
    };

    void set(const View &view);
    void remove(const void *id);
    // Only for a view already drawing.
    void setTarget(const void *id, QSize target);
    bool any() const;
    // Large enough on each side for every drawing view (empty when none draws).
    QSize target() const;
    // One drawing for every view drawing now; `redraw`: of a frame drawn before.
    void countDrawing(bool redraw) const;

private:
    mutable std::mutex m_mutex;
    std::vector<View> m_views;
};

// The ring's textures. The render thread draws into a slot that is neither waiting to be shown
// nor shown by a view, then publishes it. The last few published frames wait in order, so
// that a view whose interface frames come unevenly shows each of them in turn rather than
// only the newest: two frames published within one interface frame are both shown, one
// interface frame apart. A view further behind than the waiting frames goes to the newest. A
// texture still shown when the ring is retired is deleted by its last view, on that view's
// render thread. Any thread.
class MpvFrameRing
{
public:
    struct Frame
    {
        int slot = -1;
        unsigned texture = 0;
        QSize size;
        quint64 serial = 0; // the player's frame serial when drawn
    };
    struct Target
    {
        int slot = -1;
        unsigned framebuffer = 0;
        unsigned texture = 0;
        QSize size;
    };

    // Frames published and not yet replaced by newer ones beyond this many wait for views.
    static constexpr int kWaiting = 3;

    Frame newest() const;
    // What a view that shows the frame of serial `shown` shows next: the frame after it while
    // that one waits, otherwise the newest (also for a view that showed none yet, serial 0).
    Frame next(quint64 shown) const;
    // A view's render thread, a context of the share group current: the view shows `next`
    // (-1: none) in place of `*shown`.
    void show(int *shown, int next, QOpenGLFunctions *gl);
    // A view's render thread, a context of the share group current: picks the frame the view
    // shows (next(`serial`), or the newest) and shows it in place of `*shown`, in one step, so
    // that the ring's thread cannot draw into that slot between the pick and the show. Nothing
    // changes while none waits (slot -1).
    Frame take(int *shown, quint64 serial, bool newest, QOpenGLFunctions *gl);

    // The ring's render thread, its context current: a free slot of `size`, made when needed.
    Target beginFrame(QSize size, QOpenGLFunctions *gl);
    void publish(const Target &target, quint64 serial);
    // No newest frame any more; every texture no view shows is deleted.
    void retire(QOpenGLFunctions *gl);
    int slotCount() const;

private:
    struct Slot
    {
        int id = -1;
        unsigned framebuffer = 0;
        unsigned texture = 0;
        QSize size;
        int shown = 0;
    };
    Frame nextLocked(quint64 shown) const;
    void showLocked(int *shown, int next, QOpenGLFunctions *gl);

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots;
    std::vector<Slot> m_retired;  // still shown by a view; no framebuffer any more
    std::vector<Frame> m_waiting; // published, oldest first; the last is the newest
    int m_nextId = 0;
};

// Turns at the driver, first come first served, for the contexts of one process, for a
// driver that cannot have libmpv draw in one context while a context it shares with swaps on
// another thread (a crash inside Mesa's software rasteriser was once seen there, on a loaded
// machine, and not seen again since). Off unless asked for (VORLU_VIDEO_DRIVER_TURNS): they
// cost the basic render loop up to half its frame rate over a page below. When on, the ring's
// thread draws only in a turn, and each window that shows a ring takes a turn for each of its
// swaps, from the end of the frame's drawing to the end of the swap. Each side waits for its
// own work before it gives the turn back (the ring's thread finishes its frame, a swap waits
// for the rasteriser), so a draw and a swap never overlap in the driver. Any thread.
class MpvDriverTurns
{
public:
    static MpvDriverTurns &instance();
    // Whether to take turns with the driver of the current context: VORLU_VIDEO_DRIVER_TURNS=1
    // (any driver) or "soft" (Mesa's software rasterisers); otherwise never.
    static bool neededForCurrentContext();

    void begin();
    void end();
    // The scene graph thread of `window`, inside a frame: it takes a turn now, to the end of
    // this frame's swap, and one for each swap from now on (once per window); it gives a turn
    // back when its scene graph goes.
    void follow(QQuickWindow *window);

private:
    std::mutex m_mutex;
    std::condition_variable m_turn;
    quint64 m_next = 0;                          // the next ticket handed out
    quint64 m_serving = 0;                       // the ticket whose turn it is
    std::vector<const QQuickWindow *> m_windows; // followed
};

class MpvRenderThread : public QObject
{
    Q_OBJECT
public:
    // A window's render thread, inside a frame of `window`, `shareWith` current: a context of
    // its own in the same share group, on a thread of its own, started (in turns with the
    // window's swaps with the driver turns on); null when the platform refuses to share. The
    // share answers `ready(true)` once libmpv's render context exists, `ready(false)` if it
    // could not be made. `surface` lives on the GUI thread and outlives the thread.
    static MpvRenderThread *create(QOpenGLContext *shareWith, QOffscreenSurface *surface, mpv_handle *handle,
                                   MpvRenderShare *share, QQuickWindow *window);
    ~MpvRenderThread() override; // GUI thread, after stop

    // Draws in turns with the windows' swaps (MpvDriverTurns).
    bool usesTurns() const { return m_turns; }
    // Any thread: look at libmpv's frame and the views' wishes again.
    void wake();
    // GUI thread: frees libmpv's render context and the ring with its own context current,
    // ends the thread, then runs `done` on the GUI thread (context: `receiver`); `leaked` when
    // the render context could not be freed.
    void stop(QObject *receiver, std::function<void(bool leaked)> done);
    // Any thread but its own, after stop: until the thread has ended.
    void waitStopped();

private:
    MpvRenderThread(QOpenGLContext *gl, QOffscreenSurface *surface, mpv_handle *handle, MpvRenderShare *share,
                    bool turns);
    // Runs `work` on this thread in a turn at the driver where it needs turns.
    template<typename F>
    void inTurn(F &&work);
    static void onUpdate(void *self);
    void init();
    void work();
    void draw();
    void shutdown();

    QThread *m_thread = nullptr;
    QThread *m_home = nullptr;
    QOpenGLContext *m_gl;
    QOffscreenSurface *m_surface;
    mpv_handle *m_handle;
    MpvRenderShare *m_share;
    mpv_render_context *m_context = nullptr; // render thread only
    const bool m_turns;
    std::atomic<bool> m_wakeQueued{false};
    std::atomic<bool> m_leaked{false};
};

} // namespace vorlu
