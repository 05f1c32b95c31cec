/*
 * Drives libmpv without blocking the interface. MpvCore sends commands asynchronously, parks the
 * calling coroutine in m_waiters under a reply id and resumes it when drain() pulls the matching
 * reply. MpvRenderShare owns the render context, which lives either on a thread of its own that
 * feeds the ring or inside the window's frame; m_mutex guards that state because GUI and render
 * threads both use it. With render output on, a load waits for contextCreated. Teardown keeps a
 * fixed order: silence the wakeup callback, fail the waiters, free the render context, then
 * destroy the handle on a worker thread.
 */
#include "player/mpv_core.h"

#include "player/player_heap.h"
#include "utils/logging.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QRunnable>
#include <QThread>
#include <clocale>
#include <dlfcn.h>
#include <thread>

#include <mpv/client.h>
#include <mpv/render_gl.h>

// Off by default: enable "vorlu.player.mpv.debug=true" to see libmpv's messages.
Q_LOGGING_CATEGORY(lcMpv, "vorlu.player.mpv", QtWarningMsg)

namespace vorlu {

namespace {

// Counts from mpv_create() until mpv_terminate_destroy() has returned on the worker thread, so a
// handle left alive because its render context leaked stays counted.
std::atomic<int> g_liveHandles{0};

// libmpv routes FFmpeg's messages into its own log, but puts FFmpeg's stderr printer back
// when the instance that installed the route is destroyed, while others still run. Keep
// that printer quiet: the player writes no console line.
void quietFfmpegPrinter()
{
    using SetLevel = void (*)(int);
    // Looked up at run time and once per process, so nothing here links against FFmpeg directly;
    // when the symbol is not visible the call does nothing.
    static const auto setLevel = reinterpret_cast<SetLevel>(dlsym(RTLD_DEFAULT, "av_log_set_level"));
    if (setLevel)
        setLevel(-8); // AV_LOG_QUIET
}

void *procAddress(void *, const char *name)
{
    // OpenGL functions are resolved through whichever context is current on the calling thread, so
    // the render context has to be created with the window's context current. Without one, every
    // lookup answers null.
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

QVariant propertyValue(const mpv_event_property &p)
{
    // libmpv sends no data for a property that is unavailable; the invalid QVariant carries that
    // to propertyChanged.
    if (!p.data)
        return {};
    switch (p.format) {
    case MPV_FORMAT_DOUBLE:
        return *static_cast<double *>(p.data);
    case MPV_FORMAT_FLAG:
        return bool(*static_cast<int *>(p.data));
    case MPV_FORMAT_INT64:
        return qlonglong(*static_cast<int64_t *>(p.data));
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(*static_cast<char **>(p.data));
    default:
        return {};
    }
}

// Frees the render context on the render thread of the window that made it.
class FreeJob : public QRunnable
{
public:
    explicit FreeJob(std::shared_ptr<MpvRenderShare> share)
        : m_share(std::move(share))
    {}
    void run() override { m_share->freeFor(QOpenGLContext::currentContext()); }

private:
    // Holds the share alive until the job has run or been dropped. This can be the last reference,
    // which is why the share is destroyed through deleteShare().
    std::shared_ptr<MpvRenderShare> m_share;
};

// Takes a frame that no view draws (render thread, with the window's context current).
class SkipJob : public QRunnable
{
public:
    explicit SkipJob(std::shared_ptr<MpvRenderShare> share)
        : m_share(std::move(share))
    {}
    void run() override { m_share->skipFrame(QOpenGLContext::currentContext()); }

private:
    std::shared_ptr<MpvRenderShare> m_share;
};

// The last holder may be a renderer on the render thread.
void deleteShare(MpvRenderShare *share)
{
    // A QObject with queued calls and an offscreen surface must be destroyed on the thread it
    // lives on, so any other thread hands the deletion to that thread's event loop.
    if (QThread::currentThread() == share->thread())
        delete share;
    else
        share->deleteLater();
}

} // namespace

QString redactAddresses(const QString &text)
{
    // The first group keeps scheme, host and path and stops at the first '?' or '#'; the rest, up
    // to whitespace or a quote, is dropped. Any scheme matches, not just http. A fragment is
    // replaced too, and then also shows up behind a '?'.
    static const QRegularExpression address(
        QStringLiteral(R"((\b[a-zA-Z][a-zA-Z0-9+.-]*://[^\s?#"']*)[?#][^\s"']*)"));
    QString out = text;
    out.replace(address, QStringLiteral("\\1?<redacted>"));
    return out;
}

// ---------------------------------------------------------------------------------------------
namespace {

std::atomic<bool> g_renderThreadAllowed{true};
// Nothing sets this back to false: after one refusal, shares made later in the process go straight
// to in-frame rendering as well.
std::atomic<bool> g_sharingRefused{false};

// Once per process: the videos are drawn inside the interface frame from now on.
void refuseSharing(const char *why)
{
    if (!g_sharingRefused.exchange(true))
        qCWarning(lcMpv) << "video drawn inside the interface frame:" << why;
}

} // namespace

void MpvRenderShare::setRenderThreadAllowed(bool allowed)
{
    g_renderThreadAllowed.store(allowed);
}

MpvRenderShare::MpvRenderShare(mpv_handle *handle)
    : m_handle(handle)
{}

MpvRenderShare::~MpvRenderShare()
{
    if (m_context || m_thread)
        qCDebug(lcMpv) << "render context outlived its share";
    delete m_surface;
}

void MpvRenderShare::prepare(QQuickWindow *window)
{
    // Does nothing once a surface exists, so each view may call it. If no surface was made,
    // acquire() falls back to in-frame rendering.
    if (m_surface || !m_handle || !window || !g_renderThreadAllowed.load() || g_sharingRefused.load())
        return;
    // Takes the window's requested format, since the thread's context has to be compatible with
    // the window's context to share textures with it.
    m_surface = new QOffscreenSurface(window->screen());
    m_surface->setFormat(window->requestedFormat());
    m_surface->create();
}

// Decides who renders. The first successful call picks the off-frame thread or an in-frame
// context, and later calls report what `gl` may use of it. An empty Access means there is nothing
// to draw yet, and the view tries again on a later frameReady.
MpvRenderShare::Access MpvRenderShare::acquire(QOpenGLContext *gl, QQuickWindow *window)
{
    std::lock_guard lock(m_mutex);
    if (m_released || !m_handle || !gl)
        return {};
    if (m_thread) {
        // Textures are visible only within one share group, so a window outside it gets no ring.
        // The ring is also withheld between the thread's creation and threadReady(true), and again
        // while it stops.
        const bool ring = m_threadReady && !m_stopping && gl->shareGroup() == m_shareGroup;
        // Another window that shows the ring takes its turns too.
        if (ring && m_thread->usesTurns())
            MpvDriverTurns::instance().follow(window);
        return {nullptr, ring};
    }
    // A libmpv handle has one render context, and that is tied to the OpenGL context it was made
    // in. A second window with another context gets null here rather than a second render context.
    if (m_context)
        return {m_gl == gl ? m_context : nullptr, false};

    if (g_renderThreadAllowed.load() && !g_sharingRefused.load() && m_surface) {
        m_thread = MpvRenderThread::create(gl, m_surface, m_handle, this, window);
        if (!m_thread) {
            // No return here: the same call continues below and makes the in-frame context, so
            // this window does not lose its turn.
            refuseSharing("the window's OpenGL context does not share");
        } else {
            m_shareGroup = gl->shareGroup();
            m_window = window;
            if (window) {
                // Direct, so the slot runs on the emitting thread while the window's OpenGL
                // objects still exist. A queued call would arrive after they are gone.
                m_invalidated = QObject::connect(
                    window, &QQuickWindow::sceneGraphInvalidated, window,
                    [this] { onSceneGraphInvalidated(); }, Qt::DirectConnection);
            }
            // The thread still has to prove that it can render. threadReady() later emits
            // contextCreated and frameReady, and the next acquire() then reports the ring.
            return {};
        }
    }

    mpv_opengl_init_params glInit{&procAddress, nullptr};
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    if (mpv_render_context_create(&m_context, m_handle, params) < 0) {
        // Back to null so that a later acquire() tries again instead of handing out a failed
        // context.
        m_context = nullptr;
        qCDebug(lcMpv) << "render context could not be created";
        return {};
    }
    m_gl = gl;
    m_window = window;
    mpv_render_context_set_update_callback(m_context, &MpvRenderShare::onUpdate, this);
    if (window) {
        // The window's scene graph goes away (window closed): free with its context current.
        m_invalidated = QObject::connect(
            window, &QQuickWindow::sceneGraphInvalidated, window, [this] { onSceneGraphInvalidated(); },
            Qt::DirectConnection);
    }
    // This runs on the render thread with m_mutex held. Queuing moves the signal to the share's
    // own thread and past the unlock, so its listeners may call back into the share.
    QMetaObject::invokeMethod(
        this, [this] { emit contextCreated(); }, Qt::QueuedConnection);
    return {m_context, false};
}

void MpvRenderShare::threadReady(bool ok)
{
    {
        std::lock_guard lock(m_mutex);
        // An answer that arrives after a stop has begun is stale: the stop's completion resets all
        // thread state.
        if (!m_thread || m_stopping)
            return;
        m_threadReady = ok;
    }
    if (!ok) {
        // Refusing first matters: stopThread() ends in a frameReady, and the acquire() that
        // follows must see the refusal to choose in-frame rendering instead of starting another
        // thread. The lock is already released, as stopThread() takes it again.
        refuseSharing("libmpv could not render in a context of its own");
        stopThread();
        return;
    }
    emit contextCreated();
    emit frameReady();
}

void MpvRenderShare::notifyFrame()
{
    // Three frames published while the GUI thread is busy give one frameReady: the first sets the
    // flag, the other two return here.
    if (m_notifyQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the signal, so a frame published while listeners run queues a new
            // call instead of being lost.
            m_notifyQueued.store(false);
            emit frameReady();
        },
        Qt::QueuedConnection);
}

bool MpvRenderShare::rendersOffFrame() const
{
    std::lock_guard lock(m_mutex);
    return m_thread && m_threadReady && !m_stopping;
}

void MpvRenderShare::stopThread()
{
    std::lock_guard lock(m_mutex);
    stopThreadLocked();
}

// Call with m_mutex held. Returns the thread, also when a stop is already under way, so that a
// caller can wait on it; null when there is none. The completion locks m_mutex itself and
// therefore has to run after the caller has let go of it.
MpvRenderThread *MpvRenderShare::stopThreadLocked()
{
    if (!m_thread || m_stopping)
        return m_thread;
    // The window's invalidation still waits for this stop: keep that connection until done.
    m_stopping = true;
    MpvRenderThread *thread = m_thread;
    // Keeps the share alive until the completion has run, even if every view and the player drop
    // it meanwhile.
    auto self = shared_from_this();
    thread->stop(this, [self, thread](bool leaked) {
        bool released = false;
        {
            std::lock_guard lock(self->m_mutex);
            QObject::disconnect(self->m_invalidated);
            self->m_thread = nullptr;
            self->m_threadReady = false;
            self->m_stopping = false;
            self->m_shareGroup = nullptr;
            // Read under the lock, because release() may have arrived after the stop began. In
            // that case release() relies on this completion to finish its work.
            released = self->m_released;
        }
        // m_thread was cleared under the lock above, so wakeThread() can no longer reach the
        // object being deleted.
        delete thread;
        // Views draw black; unless released, the next window that shows the player makes a new
        // context.
        emit self->frameReady();
        if (released)
            self->finishRelease(leaked);
    });
    return thread;
}

void MpvRenderShare::onSceneGraphInvalidated()
{
    std::lock_guard lock(m_mutex);
    if (!m_thread) {
        // The in-frame context can be freed only while the OpenGL context it was made in is
        // current; otherwise it is left in place.
        if (m_context && m_gl == QOpenGLContext::currentContext()) {
            freeLocked();
            QMetaObject::invokeMethod(
                this, [this] { emit frameReady(); }, Qt::QueuedConnection);
            if (m_released)
                finishRelease(false);
        }
        return;
    }
    // The window goes, and the platform's OpenGL may go with it (the last window at exit):
    // the thread's context and textures go first. The thread waits on nothing of ours.
    stopThreadLocked()->waitStopped();
}

void MpvRenderShare::freeFor(QOpenGLContext *gl)
{
    std::lock_guard lock(m_mutex);
    // Also covers a context already freed by the window's invalidation before this job got its
    // turn, and a job run with no current context.
    if (!m_context || gl != m_gl)
        return;
    freeLocked();
    // Views draw black from now on.
    QMetaObject::invokeMethod(
        this, [this] { emit frameReady(); }, Qt::QueuedConnection);
    if (m_released)
        finishRelease(false);
}

void MpvRenderShare::freeLocked()
{
    QObject::disconnect(m_invalidated);
    mpv_render_context_free(m_context);
    m_context = nullptr;
    m_gl = nullptr;
}

void MpvRenderShare::onUpdate(void *self)
{
    auto *share = static_cast<MpvRenderShare *>(self);
    // libmpv calls this from a thread of its own and forbids calls into its API from here, so the
    // work is posted to the share's thread.
    QMetaObject::invokeMethod(
        share, [share] { share->frameArrived(); }, Qt::QueuedConnection);
}

void MpvRenderShare::frameArrived()
{
    emit frameReady();
    if (m_views.any())
        return;
    QPointer<QQuickWindow> window;
    {
        std::lock_guard lock(m_mutex);
        if (!m_context || m_released)
            return;
        // Copied so that the job is scheduled without the lock: some render loops run a NoStage
        // job inside the scheduling call, and the job locks m_mutex itself.
        window = m_window;
    }
    // libmpv waits up to 200 ms per frame that nobody renders; take it without drawing.
    if (window)
        window->scheduleRenderJob(new SkipJob(shared_from_this()), QQuickWindow::NoStage);
}

void MpvRenderShare::setViewDrawing(const MpvDrawingViews::View &view, bool drawing)
{
    if (drawing)
        m_views.set(view);
    else
        m_views.remove(view.id);
    // The thread may be asleep with no view to draw for; waking it lets it take the new state into
    // account.
    wakeThread();
}

void MpvRenderShare::setViewTarget(const void *view, QSize target)
{
    m_views.setTarget(view, target);
    wakeThread();
}

void MpvRenderShare::wakeThread()
{
    // The lock keeps the thread object alive during the call, since a finished stop clears
    // m_thread under the same lock before deleting it.
    std::lock_guard lock(m_mutex);
    if (m_thread && !m_stopping)
        m_thread->wake();
}

void MpvRenderShare::skipFrame(QOpenGLContext *gl)
{
    mpv_render_context *ctx = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (!m_context || m_gl != gl || m_released)
            return;
        // Usable after the unlock: freeing requires this same OpenGL context to be current, which
        // cannot happen elsewhere while this thread has it.
        ctx = m_context;
    }
    if (!hasNewFrame(ctx))
        return;
    takeWithoutDrawing(ctx);
    frameTaken();
}

void MpvRenderShare::drawInto(mpv_render_context *ctx, int framebuffer, QSize size)
{
    mpv_opengl_fbo fbo{framebuffer, size.width(), size.height(), 0};
    int flipY = 0;
    // Zero stops libmpv from sleeping until the frame is due, which would hold up the thread that
    // draws the interface.
    int block = 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(ctx, params);
}

void MpvRenderShare::takeWithoutDrawing(mpv_render_context *ctx)
{
    mpv_opengl_fbo target{0, 1, 1, 0};
    int skip = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context_render(ctx, params);
}

bool MpvRenderShare::hasNewFrame(mpv_render_context *ctx)
{
    return mpv_render_context_update(ctx) & MPV_RENDER_UPDATE_FRAME;
}

bool MpvRenderShare::hasContext() const
{
    std::lock_guard lock(m_mutex);
    return m_context != nullptr || (m_thread && !m_stopping);
}

void MpvRenderShare::release(std::function<void(bool)> done)
{
    QPointer<QQuickWindow> window;
    bool offFrame = false;
    {
        std::lock_guard lock(m_mutex);
        // The first call owns the release; the callback of a later call is dropped.
        if (m_released)
            return;
        m_released = true;
        m_done = std::move(done);
        offFrame = m_thread != nullptr;
        if (!offFrame && !m_context) {
            // Runs `done` right here with m_mutex held, so `done` must not call any method of the
            // share that locks. The one passed by MpvCore::dispose() just starts a thread.
            finishRelease(false);
            return;
        }
        window = m_window;
    }
    if (offFrame) {
        // Stopping already: that stop finishes the release.
        stopThread();
        return;
    }
    if (!window) {
        // The window can vanish with its context already freed by the invalidation; in that case
        // the release was finished there and m_context is null.
        std::lock_guard lock(m_mutex);
        // The window is gone but its context was not freed with it: nothing can free it now.
        if (m_context)
            finishRelease(true);
        return;
    }
    window->scheduleRenderJob(new FreeJob(shared_from_this()), QQuickWindow::NoStage);
    window->update();
}

void MpvRenderShare::finishRelease(bool leaked)
{
    // Several paths can get here for one release, such as the queued job and the window's
    // invalidation; `done` runs for the first.
    if (m_finished)
        return;
    m_finished = true;
    if (QThread::currentThread() == thread()) {
        auto done = std::move(m_done);
        if (done)
            done(leaked);
        return;
    }
    auto self = shared_from_this();
    // Posted to the application object to reach the GUI thread. The captured `self` keeps m_done
    // valid until then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, leaked] {
            auto done = std::move(self->m_done);
            if (done)
                done(leaked);
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------------------------
MpvCore::MpvCore(MpvCoreOptions options, QObject *parent)
    : QObject(parent)
    , m_renderOutput(options.renderOutput)
{
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
    tunePlayerHeap();
    m_handle = mpv_create();
    if (!m_handle) {
        // A share without a handle, so renderShare() is not null even for a failed player. Its
        // prepare() and acquire() return early and release() completes at once.
        m_share = std::shared_ptr<MpvRenderShare>(new MpvRenderShare(nullptr), &deleteShare);
        return;
    }
    g_liveHandles.fetch_add(1);
    // The screens draw their own controls; libmpv's on-screen messages would also ask for
    // redraws of a frame that did not change, which the views do not make.
    if (m_renderOutput)
        mpv_set_option_string(m_handle, "osd-level", "0");
    // Applied after osd-level, so an entry in the list can override it. A refused option is logged
    // and the player still starts.
    for (const auto &[name, value] : std::as_const(options.options)) {
        if (mpv_set_option_string(m_handle, name.constData(), value.constData()) < 0)
            qCDebug(lcMpv) << "option refused:" << name;
    }
    if (mpv_initialize(m_handle) < 0) {
        qCDebug(lcMpv) << "libmpv did not initialise";
        mpv_terminate_destroy(m_handle);
        g_liveHandles.fetch_sub(1);
        m_handle = nullptr;
        m_share = std::shared_ptr<MpvRenderShare>(new MpvRenderShare(nullptr), &deleteShare);
        return;
    }
    quietFfmpegPrinter();
    if (lcMpv().isDebugEnabled())
        mpv_request_log_messages(m_handle, "info");
    m_share = std::shared_ptr<MpvRenderShare>(new MpvRenderShare(m_handle), &deleteShare);
    connect(m_share.get(), &MpvRenderShare::contextCreated, this, [this] {
        // Stays true even if that context is freed later; from then on loads go straight to
        // libmpv.
        m_renderReady = true;
        startPendingLoad();
    });
    observe("dwidth", 'i');
    observe("dheight", 'i');
    mpv_set_wakeup_callback(m_handle, &MpvCore::onWakeup, this);
}

MpvCore::~MpvCore()
{
    dispose();
}

int MpvCore::liveHandles()
{
    return g_liveHandles.load();
}

void MpvCore::observe(const char *name, char format)
{
    if (!isValid())
        return;
    mpv_format f = MPV_FORMAT_NONE;
    switch (format) {
    case 'd':
        f = MPV_FORMAT_DOUBLE;
        break;
    case 'i':
        f = MPV_FORMAT_INT64;
        break;
    case 'f':
        f = MPV_FORMAT_FLAG;
        break;
    case 's':
        f = MPV_FORMAT_STRING;
        break;
    default:
        return;
    }
    // Reply id 0: changes are told apart by property name in handleEvent(), not by id.
    mpv_observe_property(m_handle, 0, name, f);
}

QCoro::Task<int> MpvCore::command(QList<QByteArray> args)
{
    if (!isValid())
        co_return MPV_ERROR_UNINITIALIZED;
    std::vector<const char *> argv;
    for (const QByteArray &a : std::as_const(args))
        argv.push_back(a.constData());
    argv.push_back(nullptr);
    // Commands, property writes and loads share this counter, which starts at 1, so an id names
    // one waiter. The waiter is stored after the call below, yet cannot miss its reply: replies
    // are handled in drain(), which runs on this same thread.
    const quint64 id = m_nextReply++;
    const int rc = mpv_command_async(m_handle, id, argv.data());
    // A call refused here gets no reply event, so awaiting it would suspend the coroutine until
    // dispose().
    if (rc < 0)
        co_return rc;
    ReplyAwaiter awaiter{this, id, {}}; // named: g++ 12 destroys co_await temporaries twice
    co_return co_await awaiter;
}

QCoro::Task<int> MpvCore::setProperty(QByteArray name, QVariant value)
{
    if (!isValid())
        co_return MPV_ERROR_UNINITIALIZED;
    const quint64 id = m_nextReply++;
    int rc = 0;
    // Double, bool and integers go in their native format. Every other type is sent as text for
    // libmpv to parse: a float 0.5 becomes "0.5".
    switch (value.typeId()) {
    case QMetaType::Double: {
        double d = value.toDouble();
        rc = mpv_set_property_async(m_handle, id, name.constData(), MPV_FORMAT_DOUBLE, &d);
        break;
    }
    case QMetaType::Bool: {
        int flag = value.toBool() ? 1 : 0;
        rc = mpv_set_property_async(m_handle, id, name.constData(), MPV_FORMAT_FLAG, &flag);
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: {
        int64_t i = value.toLongLong();
        rc = mpv_set_property_async(m_handle, id, name.constData(), MPV_FORMAT_INT64, &i);
        break;
    }
    default: {
        const QByteArray s = value.toString().toUtf8();
        const char *str = s.constData();
        rc = mpv_set_property_async(m_handle, id, name.constData(), MPV_FORMAT_STRING, &str);
        break;
    }
    }
    if (rc < 0)
        co_return rc;
    ReplyAwaiter awaiter{this, id, {}}; // named: g++ 12 destroys co_await temporaries twice
    co_return co_await awaiter;
}

std::optional<QString> MpvCore::propertyString(const char *name) const
{
    if (!isValid())
        return std::nullopt;
    char *s = mpv_get_property_string(m_handle, name);
    if (!s)
        return std::nullopt;
    QString out = QString::fromUtf8(s);
    // libmpv allocated the string, so it must be released with its own function after the copy.
    mpv_free(s);
    return out;
}

QCoro::Task<int> MpvCore::loadFile(QString url)
{
    if (!isValid())
        co_return MPV_ERROR_UNINITIALIZED;
    // Makes everything about earlier files stale at once. Load A gets serial 1 and load B serial
    // 2: A's reply no longer matches the serial, and A's start event is ignored because B has not
    // been answered yet.
    ++m_loadSerial;
    m_expectedEntry = -1;
    m_loadAnswered = false;
    m_currentActive = false;
    if (m_renderOutput && !m_renderReady) {
        // Answers success before libmpv has seen the file. Another load before the context exists
        // replaces this address, so the latest one is opened.
        m_pendingUrl = url;
        co_return 0;
    }
    m_pendingUrl.reset();
    co_return co_await sendLoad(url, m_loadSerial);
}

QCoro::Task<int> MpvCore::sendLoad(QString url, quint64 serial)
{
    if (!isValid())
        co_return MPV_ERROR_UNINITIALIZED;
    const QByteArray u = url.toUtf8();
    const char *argv[] = {"loadfile", u.constData(), "replace", nullptr};
    const quint64 id = m_nextReply++;
    const int rc = mpv_command_async(m_handle, id, argv);
    if (rc < 0)
        co_return rc;
    // The callback runs in handleEvent() before the coroutine resumes, so the entry id is known
    // before libmpv's next event is looked at; the start event that follows depends on it.
    ReplyAwaiter awaiter{this, id, [this, serial](const mpv_event *e) {
                             if (serial != m_loadSerial)
                                 return;
                             // Set even when the load failed or the reply named no entry.
                             // m_expectedEntry then stays -1 and the next file to start is
                             // adopted.
                             m_loadAnswered = true;
                             const auto *cmd = static_cast<const mpv_event_command *>(e->data);
                             if (e->error < 0 || !cmd || cmd->result.format != MPV_FORMAT_NODE_MAP)
                                 return;
                             const mpv_node_list *list = cmd->result.u.list;
                             for (int i = 0; i < list->num; ++i) {
                                 if (qstrcmp(list->keys[i], "playlist_entry_id") == 0
                                     && list->values[i].format == MPV_FORMAT_INT64)
                                     m_expectedEntry = list->values[i].u.int64;
                             }
                         }};
    co_return co_await awaiter;
}

void MpvCore::startPendingLoad()
{
    if (!m_pendingUrl || !isValid())
        return;
    const QString url = *m_pendingUrl;
    // Cleared before sending, so a contextCreated emitted later for a new context does not load
    // the file again.
    m_pendingUrl.reset();
    startDetached(sendLoad(url, m_loadSerial));
}

void MpvCore::onWakeup(void *self)
{
    auto *core = static_cast<MpvCore *>(self);
    // Called from libmpv's threads, possibly once per event; a burst becomes a single queued
    // drain().
    if (core->m_drainQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        core, [core] { core->drain(); }, Qt::QueuedConnection);
}

void MpvCore::drain()
{
    // Cleared before the loop, so an event that arrives after the last poll queues another drain()
    // rather than waiting unnoticed.
    m_drainQueued.store(false);
    // Handlers emit signals and resume coroutines, and either may delete or dispose this player.
    // Both are checked before libmpv is polled again.
    QPointer<MpvCore> alive(this);
    while (alive && isValid()) {
        // A timeout of 0 polls without waiting. The event and its data belong to libmpv and last
        // until the next call on this handle, so handlers copy what they keep.
        mpv_event *event = mpv_wait_event(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(event);
    }
}

void MpvCore::handleEvent(const mpv_event *event)
{
    switch (event->event_id) {
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        auto it = m_waiters.find(event->reply_userdata);
        if (it == m_waiters.end())
            return;
        // Taken out of the map before resuming: the coroutine may send another command or call
        // dispose(), and both change m_waiters.
        Waiter w = std::move(it->second);
        m_waiters.erase(it);
        if (w.onReply)
            w.onReply(event);
        *w.result = event->error;
        // The result pointer leads into the suspended coroutine's frame, so it is written before
        // the resume. Nothing of this object is touched afterwards, as it may be gone.
        w.handle.resume();
        return;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto *p = static_cast<const mpv_event_property *>(event->data);
        const QByteArray name(p->name);
        const QVariant value = propertyValue(*p);
        if (name == "dwidth" || name == "dheight") {
            // Width and height arrive as separate events, so a change from 1280x720 to 1920x1080
            // first emits 1920x720 if the width comes first. An unavailable side counts as 0.
            QSize s = m_videoSize;
            (name == "dwidth" ? s.rwidth() : s.rheight()) = value.isValid() ? int(value.toLongLong()) : 0;
            if (s != m_videoSize) {
                m_videoSize = s;
                emit videoSizeChanged(s);
            }
        }
        emit propertyChanged(name, value);
        return;
    }
    case MPV_EVENT_START_FILE: {
        const auto *sf = static_cast<const mpv_event_start_file *>(event->data);
        // Accepts a start once the latest load was answered, and if an entry id is known it must
        // match: with 7 expected, the start of entry 6 is dropped.
        if (!m_loadAnswered || (m_expectedEntry > 0 && sf->playlist_entry_id != m_expectedEntry))
            return;
        if (m_expectedEntry < 0)
            m_expectedEntry = sf->playlist_entry_id;
        m_currentActive = true;
        emit fileStarted();
        return;
    }
    case MPV_EVENT_FILE_LOADED:
        if (m_currentActive)
            emit fileLoaded();
        return;
    case MPV_EVENT_SEEK:
        if (m_currentActive)
            emit seekStarted();
        return;
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_currentActive)
            emit playbackRestarted();
        return;
    case MPV_EVENT_END_FILE: {
        const auto *ef = static_cast<const mpv_event_end_file *>(event->data);
        // A file replaced by a new load gets no fileEnded, because loadFile() has already cleared
        // m_currentActive.
        if (!m_currentActive || ef->playlist_entry_id != m_expectedEntry)
            return;
        m_currentActive = false;
        emit fileEnded(int(ef->reason), ef->error);
        return;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *m = static_cast<const mpv_event_log_message *>(event->data);
        qCDebug(lcMpv).noquote() << QStringLiteral("[%1] %2").arg(
            QString::fromUtf8(m->prefix), redactAddresses(QString::fromUtf8(m->text).trimmed()));
        return;
    }
    default:
        return;
    }
}

void MpvCore::failWaiters()
{
    // Moved to a local map because resumed coroutines may call back into this object. isValid() is
    // false by now, so their new commands answer an error without adding waiters.
    auto waiters = std::move(m_waiters);
    m_waiters.clear();
    for (auto &[id, w] : waiters) {
        *w.result = MPV_ERROR_UNINITIALIZED;
        w.handle.resume();
    }
}

void MpvCore::dispose()
{
    if (m_disposed)
        return;
    // Set first, so that code resumed or signalled during the teardown finds isValid() false and
    // cannot reach libmpv.
    m_disposed = true;
    m_pendingUrl.reset();
    // Creation had failed: there is nothing to destroy, and terminated() is not emitted.
    if (!m_handle) {
        failWaiters();
        return;
    }
    mpv_handle *handle = m_handle;
    // The callback holds a bare pointer to this object, so it is removed before the object can go
    // away.
    mpv_set_wakeup_callback(handle, nullptr, nullptr);
    // Stops audio at once; the rest of the teardown may wait on a stalled read.
    const char *stop[] = {"stop", nullptr};
    // Reply id 0 is not given to any waiter, so nobody waits for this command.
    mpv_command_async(handle, 0, stop);
    m_handle = nullptr;
    failWaiters();
    QPointer<MpvCore> self(this);
    m_share->release([handle, self](bool leaked) {
        // libmpv must not be destroyed while its render context exists, so the handle is kept
        // instead.
        if (leaked) {
            qCDebug(lcMpv) << "render context could not be freed; libmpv left alive";
            return;
        }
        // Destroying can block on network or decoder threads, hence a detached thread that uses
        // the handle and not the player. `self` is read back on the GUI thread; after a dispose()
        // from the destructor it is null by then and terminated() is not emitted.
        std::thread([handle, self] {
            mpv_terminate_destroy(handle);
            quietFfmpegPrinter();
            releasePlayerHeap();
            g_liveHandles.fetch_sub(1);
            if (QCoreApplication *app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app,
                    [self] {
                        if (self)
                            emit self->terminated();
                    },
                    Qt::QueuedConnection);
            }
        }).detach();
    });
}

} // namespace vorlu
