#include "player/mpv_video_item.h"

#include "player/mpv_player.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QRunnable>
#include <QSGRectangleNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <clocale>
#include <optional>

#include <mpv/render_gl.h>

namespace vorlu {

void prepareVideoOutput()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    std::setlocale(LC_NUMERIC, "C");
}

namespace {

quint64 packSize(QSize s)
{
    return (quint64(quint32(s.width())) << 32) | quint32(s.height());
}

QSize unpackSize(quint64 v)
{
    return QSize(int(v >> 32), int(v & 0xffffffffu));
}

// The picture's node (render thread, the window's context current). Shows the ring's frames in
// turn, picked again right before each interface frame is drawn (so a frame published after the
// last synchronisation is shown without waiting for the GUI thread), and asks for one more
// interface frame while a later frame waits; or, where libmpv draws inside the interface
// frame, renders into a texture of its own before the window's frame, only when libmpv has a
// new frame or the texture is new.
class FrameNode : public QObject, public QSGSimpleTextureNode
{
public:
    explicit FrameNode(QQuickWindow *window)
        : m_window(window)
    {
        setFlag(QSGNode::UsePreprocess);
    }

    ~FrameNode() override
    {
        showSlot(-1);
        delete m_wrapped;
    }

    QSize shownTextureSize() const { return m_size; }

    // `shownSize`: the picture's size on screen, in device pixels; `textureSize` is told the
    // size of the texture shown. A node new to the share starts at its newest frame; after that
    // each interface frame takes the next one (preprocess), once.
    void showRing(const std::shared_ptr<MpvRenderShare> &share, QSize shownSize,
                  std::shared_ptr<std::atomic<quint64>> textureSize)
    {
        leaveInFrame();
        const bool fresh = share != m_share || !m_ring || m_slot < 0;
        if (share != m_share) {
            showSlot(-1);
            m_share = share;
        }
        m_ring = true;
        m_shownSize = shownSize;
        m_textureSizeOut = std::move(textureSize);
        if (!fresh || !takeFrame(true))
            updateFiltering();
    }

    void preprocess() override
    {
        if (!m_ring || !m_share)
            return;
        takeFrame(false);
        // A later frame waits: one more interface frame for it (from this thread, without a
        // synchronisation).
        if (m_share->ring().newest().serial > m_serial)
            m_window->update();
    }

    struct InFrame
    {
        std::shared_ptr<MpvRenderShare> share;
        bool drawing = false;
        QSize size;
        std::shared_ptr<std::atomic<int>> frames;
        std::shared_ptr<std::atomic<int>> redraws;
    };

    void syncInFrame(InFrame state)
    {
        showSlot(-1);
        m_ring = false;
        if (state.share != m_share)
            m_drawnSerial.reset();
        m_share = state.share;
        m_drawing = state.drawing;
        m_frames = std::move(state.frames);
        m_redraws = std::move(state.redraws);
        if (!m_fbo || m_fbo->size() != state.size) {
            m_fbo = std::make_unique<QOpenGLFramebufferObject>(state.size);
            m_textureFresh = true;
            wrap(m_fbo->texture(), state.size);
        }
        if (!m_renderConnection) {
            m_renderConnection = connect(m_window, &QQuickWindow::beforeRendering, this,
                                         &FrameNode::renderInFrame, Qt::DirectConnection);
        }
        m_renderPending = true;
    }

private:
    // Shows the next frame of the ring (or its newest); false while none waits.
    bool takeFrame(bool newest)
    {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        int slot = m_slot;
        const MpvFrameRing::Frame frame
            = m_share->ring().take(&slot, m_serial, newest, gl ? gl->functions() : nullptr);
        if (frame.slot < 0)
            return false;
        m_serial = frame.serial;
        // A slot a view shows is never drawn into: the same slot is the same picture.
        const bool same = frame.slot == m_slot && m_wrapped;
        m_slot = slot;
        if (!same) {
            wrap(frame.texture, frame.size);
            updateFiltering();
        }
        return true;
    }

    void updateFiltering()
    {
        // Sampled at its own size on screen: nearest is cheaper, and as sharp.
        setFiltering(m_size == m_shownSize ? QSGTexture::Nearest : QSGTexture::Linear);
        if (m_textureSizeOut)
            m_textureSizeOut->store(packSize(m_size));
    }

    void showSlot(int slot)
    {
        if (m_share && m_slot != slot) {
            QOpenGLContext *gl = QOpenGLContext::currentContext();
            m_share->ring().show(&m_slot, slot, gl ? gl->functions() : nullptr);
        }
        m_slot = slot;
    }

    void wrap(unsigned texture, QSize size)
    {
        // Opaque: the scene graph draws it without blending and skips what it covers.
        QSGTexture *next = QNativeInterface::QSGOpenGLTexture::fromNative(texture, m_window, size, {});
        setTexture(next);
        delete m_wrapped;
        m_wrapped = next;
        m_size = size;
    }

    void leaveInFrame()
    {
        disconnect(m_renderConnection);
        m_renderConnection = {};
        m_renderPending = false;
        m_fbo.reset();
        m_drawnSerial.reset();
    }

    void renderInFrame()
    {
        if (!m_renderPending || !m_fbo)
            return;
        m_renderPending = false;
        m_window->beginExternalCommands();
        QQuickOpenGLUtils::resetOpenGLState();
        m_fbo->bind();
        QOpenGLFunctions *f = QOpenGLContext::currentContext()->functions();
        f->glViewport(0, 0, m_fbo->width(), m_fbo->height());
        drawInFrame(f);
        QOpenGLFramebufferObject::bindDefault();
        QQuickOpenGLUtils::resetOpenGLState();
        m_window->endExternalCommands();
        markDirty(QSGNode::DirtyMaterial);
    }

    void drawInFrame(QOpenGLFunctions *f)
    {
        const MpvRenderShare::Access access
            = m_share ? m_share->acquire(QOpenGLContext::currentContext(), m_window)
                      : MpvRenderShare::Access{};
        mpv_render_context *ctx = access.inFrame;
        if (!ctx) {
            // No player (any more): black, once.
            if (m_textureFresh || m_drawnSerial) {
                f->glClearColor(0, 0, 0, 1);
                f->glClear(GL_COLOR_BUFFER_BIT);
            }
            m_textureFresh = false;
            m_drawnSerial.reset();
            return;
        }
        // A hidden view draws nothing (the scene graph may still ask it for its first frame);
        // the frames go to the views that are shown, or are taken without drawing.
        if (!m_drawing) {
            if (m_textureFresh) {
                f->glClearColor(0, 0, 0, 1);
                f->glClear(GL_COLOR_BUFFER_BIT);
                m_textureFresh = false;
                m_drawnSerial.reset();
            }
            return;
        }
        const bool newFrame = MpvRenderShare::hasNewFrame(ctx);
        // Only the interface changed: the texture already holds this frame.
        if (!newFrame && !m_textureFresh && m_drawnSerial == m_share->frameSerial())
            return;
        MpvRenderShare::drawInto(ctx, int(m_fbo->handle()), m_fbo->size());
        if (newFrame)
            m_share->frameTaken();
        m_drawnSerial = m_share->frameSerial();
        m_textureFresh = false;
        // The GUI thread runs on while a frame renders (threaded render loop), so the item may
        // already be gone: count through the counter the two share.
        if (m_frames)
            m_frames->fetch_add(1);
        if (!newFrame && m_redraws)
            m_redraws->fetch_add(1);
    }

    QQuickWindow *m_window;
    std::shared_ptr<MpvRenderShare> m_share;
    QSGTexture *m_wrapped = nullptr;
    QSize m_size;
    // Ring: the slot shown (-1 none), the serial of its frame, the picture's size on screen, and
    // where the texture's size is told.
    bool m_ring = false;
    int m_slot = -1;
    quint64 m_serial = 0;
    QSize m_shownSize;
    std::shared_ptr<std::atomic<quint64>> m_textureSizeOut;
    // In frame: the node's own texture, and what it holds.
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    QMetaObject::Connection m_renderConnection;
    bool m_renderPending = false;
    bool m_drawing = false;
    std::shared_ptr<std::atomic<int>> m_frames;
    std::shared_ptr<std::atomic<int>> m_redraws;
    // The texture was just made: its content is undefined until drawn.
    bool m_textureFresh = true;
    // The frame serial the texture shows (none before the first frame).
    std::optional<quint64> m_drawnSerial;
};

// Makes the render context without drawing (render thread, the window's context current).
class ContextJob : public QRunnable
{
public:
    ContextJob(std::shared_ptr<MpvRenderShare> share, QQuickWindow *window)
        : m_share(std::move(share))
        , m_window(window)
    {}
    void run() override { m_share->acquire(QOpenGLContext::currentContext(), m_window); }

private:
    std::shared_ptr<MpvRenderShare> m_share;
    QQuickWindow *m_window;
};

} // namespace

// ---------------------------------------------------------------------------------------------
MpvFrameItem::MpvFrameItem(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    // Made inside an item already in a window: the base class saw that scene change.
    if (QQuickWindow *w = window())
        itemChange(ItemSceneChange, ItemChangeData(w));
}

MpvFrameItem::~MpvFrameItem()
{
    if (m_share)
        m_share->setViewDrawing(viewState(), false);
}

void MpvFrameItem::setShare(std::shared_ptr<MpvRenderShare> share)
{
    if (share == m_share)
        return;
    disconnect(m_frameConnection);
    if (m_share)
        m_share->setViewDrawing(viewState(), false);
    m_share = std::move(share);
    m_drawing = false;
    if (m_share)
        m_frameConnection
            = connect(m_share.get(), &MpvRenderShare::frameReady, this, &MpvFrameItem::onFrameReady);
    updateDrawing();
    makeContext();
    update();
}

bool MpvFrameItem::isDrawing() const
{
    return isVisible() && window() && window()->isExposed();
}

void MpvFrameItem::setVideoSize(QSize size)
{
    if (size == m_videoSize)
        return;
    m_videoSize = size;
    updateTarget();
    update();
}

QSize MpvFrameItem::shownSize() const
{
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    return QSize(qMax(1, qRound(width() * dpr)), qMax(1, qRound(height() * dpr)));
}

QSize MpvFrameItem::targetTextureSize() const
{
    const QSize shown = shownSize();
    if (m_videoSize.width() <= 0 || m_videoSize.height() <= 0)
        return shown;
    return QSize(qMin(m_videoSize.width(), shown.width()), qMin(m_videoSize.height(), shown.height()));
}

QSize MpvFrameItem::textureSize() const
{
    return unpackSize(m_textureSize->load());
}

MpvDrawingViews::View MpvFrameItem::viewState() const
{
    return MpvDrawingViews::View{this, m_framesDrawn, m_framesRedrawn, m_target};
}

void MpvFrameItem::updateTarget()
{
    const QSize target = targetTextureSize();
    if (target == m_target)
        return;
    m_target = target;
    if (m_share && m_drawing)
        m_share->setViewTarget(this, target);
    update();
}

void MpvFrameItem::onFrameReady()
{
    if (m_drawing)
        update();
    // The context went (its window closed, or libmpv could not render on a thread of its own).
    makeContext();
}

void MpvFrameItem::updateDrawing()
{
    // Shown before its window was exposed (visibility changes come first): look again after
    // the window's first frame.
    if (m_share && isVisible() && window() && !window()->isExposed()) {
        connect(window(), &QQuickWindow::frameSwapped, this, &MpvFrameItem::updateDrawing,
                static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    const bool drawing = m_share && isDrawing();
    if (drawing == m_drawing)
        return;
    m_drawing = drawing;
    m_target = targetTextureSize();
    m_share->setViewDrawing(viewState(), drawing);
    if (drawing)
        update();
}

void MpvFrameItem::makeContext()
{
    QQuickWindow *w = window();
    if (!m_share || !w || m_share->hasContext())
        return;
    m_share->prepare(w);
    w->scheduleRenderJob(new ContextJob(m_share, w), QQuickWindow::BeforeSynchronizingStage);
    w->update();
}

QSGNode *MpvFrameItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<FrameNode *>(old);
    QOpenGLContext *gl = QOpenGLContext::currentContext();
    const MpvRenderShare::Access access
        = m_share && gl ? m_share->acquire(gl, window()) : MpvRenderShare::Access{};
    const MpvFrameRing::Frame frame = access.ring ? m_share->ring().newest() : MpvFrameRing::Frame{};
    // Nothing to show (no player, no frame yet, hidden): the view's black.
    if (!(access.ring && m_drawing && frame.slot >= 0) && !access.inFrame) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new FrameNode(window());
    if (access.ring) {
        node->showRing(m_share, shownSize(), m_textureSize);
    } else {
        node->syncInFrame({m_share, m_drawing, targetTextureSize(), m_framesDrawn, m_framesRedrawn});
        m_textureSize->store(packSize(node->shownTextureSize()));
        // Sampled at its own size on screen: nearest is cheaper, and as sharp.
        node->setFiltering(node->shownTextureSize() == shownSize() ? QSGTexture::Nearest
                                                                   : QSGTexture::Linear);
    }
    node->setRect(boundingRect());
    return node;
}

void MpvFrameItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    updateTarget();
    update();
}

void MpvFrameItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        disconnect(m_windowConnection);
        m_window = value.window;
        if (m_window) {
            // Shown, hidden, minimised: whether the window is exposed changes with these.
            m_windowConnection
                = connect(m_window, &QWindow::visibilityChanged, this, [this] { updateDrawing(); });
        }
        updateDrawing();
        makeContext();
        updateTarget();
    } else if (change == ItemVisibleHasChanged) {
        updateDrawing();
    }
}

// ---------------------------------------------------------------------------------------------
MpvVideoItem::MpvVideoItem(QQuickItem *parent)
    : QQuickItem(parent)
    , m_frame(new MpvFrameItem(this))
{
    setFlag(ItemHasContents, true);
    setClip(true);
}

MpvVideoItem::~MpvVideoItem() = default;

void MpvVideoItem::setSource(QObject *source)
{
    if (source == m_source)
        return;
    m_source = source;
    MpvCore *core = qobject_cast<MpvCore *>(source);
    if (!core) {
        if (auto *player = qobject_cast<MpvPlayer *>(source))
            core = player->core();
    }
    setCore(core);
    emit sourceChanged();
}

void MpvVideoItem::setCore(MpvCore *core)
{
    if (!m_source && core)
        m_source = core;
    disconnect(m_sizeConnection);
    m_core = core;
    if (core && core->isValid()) {
        m_frame->setShare(core->renderShare());
        m_sizeConnection = connect(core, &MpvCore::videoSizeChanged, this, &MpvVideoItem::relayout);
    } else {
        m_frame->setShare(nullptr);
    }
    relayout();
}

void MpvVideoItem::setFit(VideoFit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    relayout();
    emit fitChanged();
}

int MpvVideoItem::framesDrawn() const
{
    return m_frame->framesDrawn();
}

int MpvVideoItem::framesRedrawn() const
{
    return m_frame->framesRedrawn();
}

QSize MpvVideoItem::textureSize() const
{
    return m_frame->textureSize();
}

bool MpvVideoItem::rendersOffFrame() const
{
    return m_core && m_core->renderShare() && m_core->renderShare()->rendersOffFrame();
}

QRectF MpvVideoItem::pictureRect() const
{
    const QSizeF box = size();
    const QSize video = m_core ? m_core->videoSize() : QSize();
    if (m_fit == VideoFit::Fill || video.width() <= 0 || video.height() <= 0 || box.isEmpty())
        return QRectF(QPointF(0, 0), box);
    const qreal sx = box.width() / video.width();
    const qreal sy = box.height() / video.height();
    const qreal s = m_fit == VideoFit::Contain ? qMin(sx, sy) : qMax(sx, sy);
    const QSizeF picture(video.width() * s, video.height() * s);
    return QRectF(QPointF((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2),
                  picture);
}

void MpvVideoItem::relayout()
{
    const QRectF r = pictureRect();
    m_frame->setPosition(r.topLeft());
    m_frame->setSize(r.size());
    m_frame->setVideoSize(m_core ? m_core->videoSize() : QSize());
}

void MpvVideoItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    relayout();
    update();
}

QSGNode *MpvVideoItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<QSGRectangleNode *>(old);
    if (!node) {
        node = window()->createRectangleNode();
        node->setColor(Qt::black);
    }
    node->setRect(boundingRect());
    return node;
}

} // namespace vorlu
