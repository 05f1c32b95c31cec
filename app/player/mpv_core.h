// One libmpv player: options set before initialise, observed properties, events drained on
// the owning (GUI) thread, asynchronous commands and property writes, and the render-context
// share the video views draw through. Serves MpvPlayer and the live pages alike.
// dispose() never blocks: the render context is freed on the render thread, then libmpv is
// destroyed on a worker thread. Lives on the GUI thread.
#pragma once

#include "player/mpv_render_thread.h"

#include <QByteArray>
#include <QList>
#include <QLoggingCategory>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QVariant>
#include <atomic>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <qcorotask.h>

Q_DECLARE_LOGGING_CATEGORY(lcMpv)

struct mpv_handle;
struct mpv_render_context;
struct mpv_event;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLContextGroup;
class QQuickWindow;

namespace vorlu {

// Redacts the query of every http(s) address in a text (they may carry tokens).
QString redactAddresses(const QString &text);

// The libmpv render context of one player, shared by the views that draw it. Made on the
// render thread of the first view's window: where that window's OpenGL context shares with a
// context of its own, libmpv renders on a thread of its own into a ring of textures the views
// show (MpvRenderThread); otherwise inside the interface frame, into each view's texture, with
// the window's context. Freed, with the context it was made in current, before libmpv is
// destroyed. The mutex guards what the render threads touch.
class MpvRenderShare : public QObject, public std::enable_shared_from_this<MpvRenderShare>
{
    Q_OBJECT
public:
    explicit MpvRenderShare(mpv_handle *handle);
    ~MpvRenderShare() override;

    // What a view's window gets: the render context to draw with inside its frame (`gl`
    // owns it), or the ring's frames (`gl` shares with the thread's context); neither while
    // released, or when another window's context owns it.
    struct Access
    {
        mpv_render_context *inFrame = nullptr;
        bool ring = false;
    };
    // Render thread, `gl` current: what `gl` may show, the render context made on first use.
    Access acquire(QOpenGLContext *gl, QQuickWindow *window);
    // Render thread: frees the in-frame context when `gl` owns it.
    void freeFor(QOpenGLContext *gl);
    // GUI thread, before a view's window makes the context: what the thread's context draws
    // on (made once, on the GUI thread as some platforms require).
    void prepare(QQuickWindow *window);

    // GUI thread: no new context from now on; `done` runs on the GUI thread once no context
    // exists (at once when none was made). `leaked` is set when it could not be freed.
    void release(std::function<void(bool leaked)> done);
    bool hasContext() const;
    // GUI thread: libmpv renders on a thread of its own (diagnostics, tests).
    bool rendersOffFrame() const;

    // GUI thread: views tell whether they draw (effectively visible in an exposed window),
    // and the texture size they want. While none draws, each new frame is taken from libmpv
    // without drawing, so playback runs on at its own pace.
    void setViewDrawing(const MpvDrawingViews::View &view, bool drawing);
    void setViewTarget(const void *view, QSize target);
    MpvDrawingViews &views() { return m_views; }
    MpvFrameRing &ring() { return m_ring; }
    // Render thread, `gl` current: takes the pending frame without drawing it (in-frame).
    void skipFrame(QOpenGLContext *gl);

    // Render thread: whether libmpv has queued a new frame since the last one taken (only an
    // update callback with this answer calls for drawing; the others change nothing in the
    // picture). A frame taken, drawn or skipped, advances the serial that views compare.
    static bool hasNewFrame(mpv_render_context *ctx);
    // Takes the pending frame without drawing it (render thread of the context).
    static void takeWithoutDrawing(mpv_render_context *ctx);
    // Draws the current frame into a framebuffer, upright, never waiting for its display time.
    static void drawInto(mpv_render_context *ctx, int framebuffer, QSize size);
    void frameTaken() { m_frameSerial.fetch_add(1); }
    // Frames taken from libmpv so far (any thread).
    quint64 frameSerial() const { return m_frameSerial.load(); }

    // Tests: whether libmpv may render on a thread of its own (default true); when not, or
    // when the platform refuses to share contexts, it renders inside the interface frame.
    static void setRenderThreadAllowed(bool allowed);

    // The ring's thread: a frame was published (coalesced into one frameReady), and whether
    // the render context exists.
    void notifyFrame();
    void threadReady(bool ok); // GUI thread

Q_SIGNALS:
    void frameReady();     // a new frame should be drawn (GUI thread)
    void contextCreated(); // the first context exists (GUI thread)

private:
    static void onUpdate(void *self);
    void frameArrived();
    void freeLocked();
    void finishRelease(bool leaked);
    void onSceneGraphInvalidated();
    void stopThread();
    MpvRenderThread *stopThreadLocked();
    void wakeThread();

    mutable std::mutex m_mutex;
    mpv_handle *m_handle;
    mpv_render_context *m_context = nullptr; // in-frame
    QOpenGLContext *m_gl = nullptr;
    QPointer<QQuickWindow> m_window;
    MpvRenderThread *m_thread = nullptr; // off-frame; GUI thread deletes it once stopped
    QOpenGLContextGroup *m_shareGroup = nullptr;
    bool m_threadReady = false;
    bool m_stopping = false;
    QOffscreenSurface *m_surface = nullptr; // GUI thread
    bool m_released = false;
    bool m_finished = false;
    QMetaObject::Connection m_invalidated;
    std::function<void(bool)> m_done;
    MpvDrawingViews m_views;
    MpvFrameRing m_ring;
    std::atomic<quint64> m_frameSerial{0};
    std::atomic<bool> m_notifyQueued{false};
};

struct MpvCoreOptions
{
    // libmpv options, set in order before initialise.
    QList<QPair<QByteArray, QByteArray>> options;
    // Video through the render API (vo=libmpv): a file opened before a view made a render
    // context waits for it (libmpv plays such a file without picture). Off for vo=null.
    bool renderOutput = true;
};

class MpvCore : public QObject
{
    Q_OBJECT
public:
    explicit MpvCore(MpvCoreOptions options, QObject *parent = nullptr);
    ~MpvCore() override;

    bool isValid() const { return m_handle != nullptr && !m_disposed; }
    bool isDisposed() const { return m_disposed; }

    // Observes a property; changes arrive as propertyChanged (invalid value: unavailable).
    // Formats: 'd' double, 'i' int64, 'f' flag, 's' string.
    void observe(const char *name, char format);

    // Asynchronous libmpv calls; the result is the libmpv error code (0 success). They never
    // block; after dispose they answer an error without touching libmpv.
    QCoro::Task<int> command(QList<QByteArray> args);
    QCoro::Task<int> setProperty(QByteArray name, QVariant value);
    // Synchronous read (tests and diagnostics); empty after dispose.
    std::optional<QString> propertyString(const char *name) const;

    // Loads `url` as the only entry. With render output and no render context yet, the load
    // waits for the first view. Late events of earlier files are marked stale from now on.
    QCoro::Task<int> loadFile(QString url);
    // True between the start and the end of the file last loaded.
    bool currentFileActive() const { return m_currentActive; }

    // Display size of the video (0 while unknown).
    QSize videoSize() const { return m_videoSize; }
    std::shared_ptr<MpvRenderShare> renderShare() const { return m_share; }

    // Releases libmpv without blocking; a second call does nothing.
    void dispose();

    // libmpv handles not yet destroyed in this process (tests, leak checks).
    static int liveHandles();

Q_SIGNALS:
    void propertyChanged(const QByteArray &name, const QVariant &value);
    // Only for the file last loaded: its start, its load, a seek begun, playback (re)start after
    // load or seek, its end (reason: MPV_END_FILE_REASON_*, error: libmpv error code when reason
    // is error).
    void fileStarted();
    void fileLoaded();
    void seekStarted();
    void playbackRestarted();
    void fileEnded(int reason, int error);
    void videoSizeChanged(QSize size);
    // libmpv destroyed (after dispose), on the GUI thread.
    void terminated();

private:
    struct Waiter
    {
        std::coroutine_handle<> handle;
        int *result;
        std::function<void(const mpv_event *)> onReply;
    };
    struct ReplyAwaiter
    {
        MpvCore *core;
        quint64 id;
        std::function<void(const mpv_event *)> onReply;
        int result = -1;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) { core->m_waiters[id] = {h, &result, onReply}; }
        int await_resume() const noexcept { return result; }
    };

    static void onWakeup(void *self);
    void drain();
    void handleEvent(const mpv_event *event);
    QCoro::Task<int> sendLoad(QString url, quint64 serial);
    void startPendingLoad();
    void failWaiters();

    mpv_handle *m_handle = nullptr;
    bool m_renderOutput = true;
    bool m_disposed = false;
    std::atomic<bool> m_drainQueued{false};
    std::shared_ptr<MpvRenderShare> m_share;
    bool m_renderReady = false;

    quint64 m_nextReply = 1;
    std::map<quint64, Waiter> m_waiters;

    // File tracking: the entry id of the last load (-1 unknown yet, 0 none), whether libmpv
    // answered it, whether it is playing now.
    qint64 m_expectedEntry = 0;
    bool m_loadAnswered = false;
    bool m_currentActive = false;
    quint64 m_loadSerial = 0;
    std::optional<QString> m_pendingUrl;
    QSize m_videoSize;
};

} // namespace vorlu
