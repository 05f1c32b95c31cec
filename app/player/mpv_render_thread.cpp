/*
 * Draws libmpv's pictures on a thread of their own, into textures that the views' contexts share.
 * An update from libmpv queues work(), and draw() then takes the size from the registered views,
 * renders into a free slot of the ring and publishes it under the frame's serial for the views to
 * pick up. Where the driver needs it, this drawing and the windows' frames take turns. create()
 * starts the thread and queues init(); stop() queues shutdown(), which frees libmpv's context and
 * the ring before the thread ends.
 */
#include "player/mpv_render_thread.h"

#include "player/mpv_core.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QThread>
#include <algorithm>
#include <cstring>

#include <mpv/render_gl.h>

namespace vorlu {

namespace {

// Resolves against the context current on the calling thread, so init() makes its own current
// before libmpv asks.
void *procAddress(void *, const char *name)
{
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    return gl ? reinterpret_cast<void *>(gl->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
void MpvDrawingViews::set(const View &view)
{
    std::lock_guard lock(m_mutex);
    // One entry per id: setting a view again replaces its size and counters, so countDrawing()
    // never counts it twice.
    auto it = std::find_if(m_views.begin(), m_views.end(), [&](const View &v) { return v.id == view.id; });
    if (it == m_views.end())
        m_views.push_back(view);
    else
        *it = view;
}

void MpvDrawingViews::remove(const void *id)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_views, [id](const View &v) { return v.id == id; });
}

void MpvDrawingViews::setTarget(const void *id, QSize target)
{
    std::lock_guard lock(m_mutex);
    for (View &v : m_views) {
        if (v.id == id)
            v.target = target;
    }
}

bool MpvDrawingViews::any() const
{
    std::lock_guard lock(m_mutex);
    return !m_views.empty();
}

QSize MpvDrawingViews::target() const
{
    std::lock_guard lock(m_mutex);
    // Starts as an invalid size, which draw() sees as empty when there are no views. Width and
    // height grow separately: 1280x720 and 800x900 give 1280x900.
    QSize size;
    for (const View &v : m_views)
        size = size.expandedTo(v.target);
    return size;
}

void MpvDrawingViews::countDrawing(bool redraw) const
{
    std::lock_guard lock(m_mutex);
    for (const View &v : m_views) {
        if (v.drawn)
            v.drawn->fetch_add(1);
        if (redraw && v.redrawn)
            v.redrawn->fetch_add(1);
    }
}

// ---------------------------------------------------------------------------------------------
MpvFrameRing::Frame MpvFrameRing::newest() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.empty() ? Frame{} : m_waiting.back();
}

// Only looks: the slot is not held for the caller, and beginFrame() may reuse it once newer frames
// push it out. take() picks and holds in one step.
MpvFrameRing::Frame MpvFrameRing::next(quint64 shown) const
{
    std::lock_guard lock(m_mutex);
    return nextLocked(shown);
}

// The frame after `shown`, or the newest. With serials 5 and 6 waiting, a view at 4 gets 5 and one
// at 5 gets 6; a view at 2, or at 0 with nothing shown yet, goes straight to 6.
MpvFrameRing::Frame MpvFrameRing::nextLocked(quint64 shown) const
{
    if (m_waiting.empty())
        return {};
    // Frames drawn one after another have serials one apart; a gap means the view missed
    // frames already (or starts now): it catches up at once.
    if (shown > 0 && m_waiting.front().serial <= shown + 1) {
        for (const Frame &f : m_waiting) {
            if (f.serial > shown)
                return f;
        }
    }
    // A view already at the newest frame ends here too and is given the same one again.
    return m_waiting.back();
}

void MpvFrameRing::show(int *shown, int next, QOpenGLFunctions *gl)
{
    std::lock_guard lock(m_mutex);
    showLocked(shown, next, gl);
}

// Choosing and marking happen under one lock. Between a separate next() and show(), the drawing
// thread could take the slot for its next picture.
MpvFrameRing::Frame MpvFrameRing::take(int *shown, quint64 serial, bool newest, QOpenGLFunctions *gl)
{
    std::lock_guard lock(m_mutex);
    const Frame frame = newest ? (m_waiting.empty() ? Frame{} : m_waiting.back()) : nextLocked(serial);
    if (frame.slot >= 0)
        showLocked(shown, frame.slot, gl);
    return frame;
}

// Moves one view's hold from slot *shown to slot `next`; the caller has the mutex. A `next` that
// matches no slot only releases the old one. When `gl` is given, its context must be current and
// share textures with the ring's.
void MpvFrameRing::showLocked(int *shown, int next, QOpenGLFunctions *gl)
{
    if (*shown == next)
        return;
    for (Slot &s : m_slots) {
        if (s.id == *shown)
            --s.shown;
        if (s.id == next)
            ++s.shown;
    }
    // Slots retired while on show are no longer in m_slots, so their count drops here, and the
    // last view to let go deletes the texture.
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if (it->id == *shown && --it->shown == 0) {
            if (gl)
                gl->glDeleteTextures(1, &it->texture);
            it = m_retired.erase(it);
        } else {
            ++it;
        }
    }
    *shown = next;
}

// Finds a slot neither shown nor waiting, or adds one, so the ring grows to at most the waiting
// frames, the distinct slots on show and one more. Nothing reserves the slot until publish(): one
// thread draws, one frame at a time.
MpvFrameRing::Target MpvFrameRing::beginFrame(QSize size, QOpenGLFunctions *gl)
{
    std::lock_guard lock(m_mutex);
    auto it = std::find_if(m_slots.begin(), m_slots.end(), [this](const Slot &s) {
        return s.shown == 0 && std::none_of(m_waiting.begin(), m_waiting.end(), [&s](const Frame &f) {
                   return f.slot == s.id;
               });
    });
    if (it == m_slots.end()) {
        Slot s;
        s.id = m_nextId++;
        gl->glGenTextures(1, &s.texture);
        // Framebuffers are not shared between contexts, unlike textures: this one is of use only
        // in the drawing context, where retire() must also delete it.
        gl->glGenFramebuffers(1, &s.framebuffer);
        m_slots.push_back(s);
        it = m_slots.end() - 1;
    }
    // The storage is replaced only when the size changes; no view shows this slot, so none sees
    // its picture vanish.
    if (it->size != size) {
        gl->glBindTexture(GL_TEXTURE_2D, it->texture);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.width(), size.height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps; with level 0 alone the texture would be
        // incomplete and could not be sampled.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, it->framebuffer);
        gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, it->texture, 0);
        gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        it->size = size;
    }
    return Target{it->id, it->framebuffer, it->texture, it->size};
}

void MpvFrameRing::publish(const Target &target, quint64 serial)
{
    std::lock_guard lock(m_mutex);
    // A frame drawn again (a new size) replaces the one of its serial.
    std::erase_if(m_waiting, [serial](const Frame &f) { return f.serial >= serial; });
    // Everything left has a lower serial, so the list stays in ascending order, as nextLocked()
    // needs.
    m_waiting.push_back(Frame{target.slot, target.texture, target.size, serial});
    // Dropping the oldest frees its slot for beginFrame(), unless a view still shows it.
    if (m_waiting.size() > size_t(kWaiting))
        m_waiting.erase(m_waiting.begin());
}

// Needs the drawing context current. Textures on show outlive the ring's slots: they move to
// m_retired until showLocked() sees their last view leave.
void MpvFrameRing::retire(QOpenGLFunctions *gl)
{
    std::lock_guard lock(m_mutex);
    m_waiting.clear();
    for (Slot &s : m_slots) {
        gl->glDeleteFramebuffers(1, &s.framebuffer);
        s.framebuffer = 0;
        if (s.shown == 0)
            gl->glDeleteTextures(1, &s.texture);
        else
            m_retired.push_back(s);
    }
    m_slots.clear();
}

int MpvFrameRing::slotCount() const
{
    std::lock_guard lock(m_mutex);
    return int(m_slots.size());
}

// ---------------------------------------------------------------------------------------------
MpvDriverTurns &MpvDriverTurns::instance()
{
    static MpvDriverTurns turns;
    return turns;
}

bool MpvDriverTurns::neededForCurrentContext()
{
    // Off unless asked for: VORLU_VIDEO_DRIVER_TURNS=1 takes turns with any driver, "soft"
    // with Mesa's software rasterisers only.
    static const QByteArray mode = qgetenv("VORLU_VIDEO_DRIVER_TURNS");
    if (mode == "1")
        return true;
    if (mode != "soft")
        return false;
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    if (!gl)
        return false;
    const auto *renderer = reinterpret_cast<const char *>(gl->functions()->glGetString(GL_RENDERER));
    return renderer
           && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe")
               || std::strstr(renderer, "Software Rasterizer"));
}

// Turns go in the order of arrival, so a busy thread cannot keep taking the driver. With ticket 3
// being served and 4 waiting, a new caller draws 5 and waits for two end() calls. A thread that
// holds the turn must not call this again: it would wait for itself.
void MpvDriverTurns::begin()
{
    std::unique_lock lock(m_mutex);
    const quint64 ticket = m_next++;
    m_turn.wait(lock, [&] { return m_serving == ticket; });
}

void MpvDriverTurns::end()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_serving;
    }
    // Each waiter wants its own ticket, so all are woken; waking just one could pick a thread
    // whose turn has not come.
    m_turn.notify_all();
}

void MpvDriverTurns::follow(QQuickWindow *window)
{
    if (!window)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Connecting a window twice would give it two `holding` flags, and the second handler
        // would wait for the turn the first one has.
        if (std::find(m_windows.begin(), m_windows.end(), window) != m_windows.end())
            return;
        m_windows.push_back(window);
    }
    // Whether the window's scene graph thread has the turn now (that thread only).
    auto holding = std::make_shared<bool>(false);
    // Called inside a frame of the window, on its scene graph thread: this frame's turn.
    begin();
    *holding = true;
    // Direct: on the window's scene graph thread. From the end of the frame's drawing to the
    // end of its swap; a frame that draws nothing still ends.
    QObject::connect(
        window, &QQuickWindow::afterRendering, window,
        [this, holding] {
            // In the frame that called follow() the turn is already held.
            if (!*holding) {
                begin();
                *holding = true;
            }
        },
        Qt::DirectConnection);
    // Connected to two signals: the flag makes the second call do nothing, so a turn is never
    // given back twice.
    const auto giveBack = [this, holding] {
        if (*holding) {
            *holding = false;
            end();
        }
    };
    QObject::connect(window, &QQuickWindow::afterFrameEnd, window, giveBack, Qt::DirectConnection);
    // The scene graph goes (it then waits for the ring's thread to stop).
    QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, giveBack, Qt::DirectConnection);
    // The address is forgotten with the window; a later window at the same address is then
    // followed afresh.
    QObject::connect(
        window, &QObject::destroyed, window,
        [this, window] {
            std::lock_guard lock(m_mutex);
            std::erase(m_windows, window);
        },
        Qt::DirectConnection);
}

// ---------------------------------------------------------------------------------------------
MpvRenderThread *MpvRenderThread::create(QOpenGLContext *shareWith, QOffscreenSurface *surface,
                                         mpv_handle *handle, MpvRenderShare *share, QQuickWindow *window)
{
    if (!shareWith || !surface || !surface->isValid())
        return nullptr;
    // Asks about the caller's context and takes the turn for its frame, so create() has to run in
    // a frame of the window, with its context current.
    const bool turns = MpvDriverTurns::neededForCurrentContext();
    if (turns)
        MpvDriverTurns::instance().follow(window);
    auto gl = std::make_unique<QOpenGLContext>();
    gl->setFormat(shareWith->format());
    gl->setScreen(shareWith->screen());
    gl->setShareContext(shareWith);
    // A context can be created and still fail to share; the views could then not see its textures.
    if (!gl->create() || !gl->shareContext())
        return nullptr;
    auto *self = new MpvRenderThread(gl.release(), surface, handle, share, turns);
    self->m_thread = new QThread;
    self->m_thread->setObjectName(QStringLiteral("vorlu-video"));
    // An object can only be handed over by the thread it lives on, so all three moves happen here.
    // The context has to live on the new thread to be made current there.
    self->m_thread->moveToThread(self->m_home);
    self->m_gl->moveToThread(self->m_thread);
    self->moveToThread(self->m_thread);
    self->m_thread->start();
    QMetaObject::invokeMethod(self, &MpvRenderThread::init, Qt::QueuedConnection);
    return self;
}

// m_home is the share's thread; shutdown() moves this object back to it.
MpvRenderThread::MpvRenderThread(QOpenGLContext *gl, QOffscreenSurface *surface, mpv_handle *handle,
                                 MpvRenderShare *share, bool turns)
    : m_home(share->thread())
    , m_gl(gl)
    , m_surface(surface)
    , m_handle(handle)
    , m_share(share)
    , m_turns(turns)
{}

// Runs `work` while holding the driver's turn, if turns are in use. `work` must neither nest
// another inTurn(), which would wait for itself, nor throw, which would skip end() and block every
// later turn.
template<typename F>
void MpvRenderThread::inTurn(F &&work)
{
    if (!m_turns) {
        work();
        return;
    }
    MpvDriverTurns &turns = MpvDriverTurns::instance();
    turns.begin();
    work();
    turns.end();
}

// Only waits for the thread and does not ask it to end: stop() has to come first, or this blocks
// for good.
MpvRenderThread::~MpvRenderThread()
{
    m_thread->wait();
    delete m_thread;
}

void MpvRenderThread::init()
{
    bool ok = false;
    inTurn([&] {
        ok = m_gl->makeCurrent(m_surface);
        if (ok) {
            mpv_opengl_init_params glInit{&procAddress, nullptr};
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
                {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
                {MPV_RENDER_PARAM_INVALID, nullptr},
            };
            ok = mpv_render_context_create(&m_context, m_handle, params) >= 0;
            if (!ok)
                m_context = nullptr;
        }
    });
    if (ok)
        mpv_render_context_set_update_callback(m_context, &MpvRenderThread::onUpdate, this);
    // The queued call captures the share alone, and is dropped if the share goes before it runs.
    MpvRenderShare *share = m_share;
    QMetaObject::invokeMethod(
        share, [share, ok] { share->threadReady(ok); }, Qt::QueuedConnection);
}

// libmpv may call this from any of its threads and allows no call back into it from here, so it
// only queues work().
void MpvRenderThread::onUpdate(void *self)
{
    static_cast<MpvRenderThread *>(self)->wake();
}

void MpvRenderThread::wake()
{
    // Updates that arrive before work() has run share one queued call.
    if (m_wakeQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &MpvRenderThread::work, Qt::QueuedConnection);
}

void MpvRenderThread::work()
{
    // Cleared before drawing: an update that comes during the draw then queues another work()
    // instead of being lost.
    m_wakeQueued.store(false);
    // Null after a failed init() and after shutdown(), when a work() still queued moves to the
    // home thread with this object.
    if (!m_context)
        return;
    inTurn([this] { draw(); });
}

void MpvRenderThread::draw()
{
    const bool newFrame = MpvRenderShare::hasNewFrame(m_context);
    MpvDrawingViews &views = m_share->views();
    const QSize size = views.target();
    QOpenGLFunctions *f = m_gl->functions();
    if (size.isEmpty()) {
        // No view draws: libmpv waits up to 200 ms per frame nobody renders; take it without
        // drawing.
        if (!newFrame)
            return;
        MpvRenderShare::takeWithoutDrawing(m_context);
        m_share->frameTaken();
        return;
    }
    MpvFrameRing &ring = m_share->ring();
    const MpvFrameRing::Frame shown = ring.newest();
    // No new frame: draw the current one again only for a view that has none at its size, or
    // that missed frames taken without drawing.
    if (!newFrame && shown.slot >= 0 && shown.size == size && shown.serial == m_share->frameSerial())
        return;
    // Reached without a new frame too, for example when a paused picture of 1280x720 is now wanted
    // at 1920x1080.
    const MpvFrameRing::Target target = ring.beginFrame(size, f);
    MpvRenderShare::drawInto(m_context, int(target.framebuffer), target.size);
    // The views' contexts sample the texture once it is complete (and, in turns, the driver
    // is done with this context's drawing before the turn goes).
    f->glFinish();
    // Before publish() reads the serial, so that a new frame goes out under its own; a redraw
    // keeps the serial and replaces the earlier picture.
    if (newFrame)
        m_share->frameTaken();
    ring.publish(target, m_share->frameSerial());
    views.countDrawing(!newFrame);
    // After publish(), so that a view woken by it finds the frame in the ring.
    m_share->notifyFrame();
}

// Returns at once; `done` runs later on the receiver's thread. It is connected before the shutdown
// is queued, so the end cannot be missed, and it reads m_leaked, so this object must live until
// then.
void MpvRenderThread::stop(QObject *receiver, std::function<void(bool leaked)> done)
{
    connect(
        m_thread, &QThread::finished, receiver, [this, done = std::move(done)] { done(m_leaked.load()); },
        Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &MpvRenderThread::shutdown, Qt::QueuedConnection);
}

// Blocks until shutdown() is through, so stop() must have been called. With turns in use the
// caller must not hold one, as shutdown() waits for its own.
void MpvRenderThread::waitStopped()
{
    m_thread->wait();
}

// Frees in dependency order while the context is current: libmpv's renderer, the ring, then the
// context itself, on the thread it lives on.
void MpvRenderThread::shutdown()
{
    bool current = false;
    inTurn([&] {
        current = m_gl->makeCurrent(m_surface);
        if (current) {
            if (m_context)
                mpv_render_context_free(m_context);
            m_share->ring().retire(m_gl->functions());
            m_gl->functions()->glFinish();
            m_gl->doneCurrent();
        }
        delete m_gl;
        m_gl = nullptr;
    });
    // Freed only with its context current: leave it, and libmpv with it.
    if (!current && m_context)
        m_leaked.store(true);
    m_context = nullptr;
    // Has to come from this thread while it still runs; once it has ended, nothing could move the
    // object off it.
    moveToThread(m_home);
    m_thread->quit();
}

} // namespace vorlu
