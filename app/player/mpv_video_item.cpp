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

class FrameRenderer : public QQuickFramebufferObject::Renderer
{
public:
    void synchronize(QQuickFramebufferObject *item) override
    {
        auto *frame = static_cast<MpvFrameItem *>(item);
        if (frame->share() != m_share)
            m_drawnSerial.reset();
        m_share = frame->share();
        m_window = frame->window();
        m_frames = frame->frameCounter();
        m_redraws = frame->redrawCounter();
        m_textureSizeCell = frame->textureSizeCell();
        m_drawing = frame->isDrawing();
        const QSize target = frame->targetTextureSize();
        if (target != m_target) {
            m_target = target;
            invalidateFramebufferObject();
        }
    }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &itemSize) override
    {
        const QSize size = m_target.isEmpty() ? itemSize : m_target;
        m_textureFresh = true;
        if (m_textureSizeCell)
            m_textureSizeCell->store(packSize(size));
        return new QOpenGLFramebufferObject(size);
    }

    void render() override
    {
        QOpenGLContext *gl = QOpenGLContext::currentContext();
        mpv_render_context *ctx = m_share ? m_share->acquire(gl, m_window) : nullptr;
        if (!ctx) {
            // No player (yet, or any more): black, once.
            if (m_textureFresh || m_drawnSerial) {
                gl->functions()->glClearColor(0, 0, 0, 1);
                gl->functions()->glClear(GL_COLOR_BUFFER_BIT);
            }
            m_textureFresh = false;
            m_drawnSerial.reset();
            return;
        }
        // A hidden view draws nothing (the scene graph may still ask it for its first frame);
        // the frames go to the views that are shown, or are taken without drawing.
        if (!m_drawing) {
            if (m_textureFresh) {
                gl->functions()->glClearColor(0, 0, 0, 1);
                gl->functions()->glClear(GL_COLOR_BUFFER_BIT);
                m_textureFresh = false;
                m_drawnSerial.reset();
            }
            return;
        }
        const bool newFrame = MpvRenderShare::hasNewFrame(ctx);
        // Only the interface changed: the texture already holds this frame.
        if (!newFrame && !m_textureFresh && m_drawnSerial == m_share->frameSerial())
            return;
        QOpenGLFramebufferObject *fbo = framebufferObject();
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        int block = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(ctx, params);
        QQuickOpenGLUtils::resetOpenGLState();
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

private:
    std::shared_ptr<MpvRenderShare> m_share;
    QQuickWindow *m_window = nullptr;
    std::shared_ptr<std::atomic<int>> m_frames;
    std::shared_ptr<std::atomic<int>> m_redraws;
    std::shared_ptr<std::atomic<quint64>> m_textureSizeCell;
    bool m_drawing = false;
    QSize m_target;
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
    : QQuickFramebufferObject(parent)
{
    // The renderer picks the texture size (targetTextureSize); the scene graph scales it.
    setTextureFollowsItemSize(false);
    // Made inside an item already in a window: the base class saw that scene change.
    if (QQuickWindow *w = window())
        itemChange(ItemSceneChange, ItemChangeData(w));
}

MpvFrameItem::~MpvFrameItem()
{
    if (m_share)
        m_share->setViewDrawing(this, false);
}

QQuickFramebufferObject::Renderer *MpvFrameItem::createRenderer() const
{
    return new FrameRenderer;
}

void MpvFrameItem::setShare(std::shared_ptr<MpvRenderShare> share)
{
    if (share == m_share)
        return;
    disconnect(m_frameConnection);
    if (m_share)
        m_share->setViewDrawing(this, false);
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
    updateFiltering();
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

void MpvFrameItem::updateFiltering()
{
    setSmooth(targetTextureSize() != shownSize());
}

QSize MpvFrameItem::textureSize() const
{
    return unpackSize(m_textureSize->load());
}

void MpvFrameItem::onFrameReady()
{
    if (m_drawing)
        update();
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
    m_share->setViewDrawing(this, drawing);
    if (drawing)
        update();
}

void MpvFrameItem::makeContext()
{
    QQuickWindow *w = window();
    if (!m_share || !w || m_share->hasContext())
        return;
    w->scheduleRenderJob(new ContextJob(m_share, w), QQuickWindow::BeforeSynchronizingStage);
    w->update();
}

QSGNode *MpvFrameItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *data)
{
    QSGNode *node = QQuickFramebufferObject::updatePaintNode(old, data);
    // The base class wraps its texture as one with alpha, so the picture would be blended over
    // whatever lies under it. The picture is opaque: wrap the same texture as such, so that the
    // scene graph draws it without blending and skips what it covers. The node deletes the
    // texture it holds when it makes a new one, and when it goes.
    auto *textured = dynamic_cast<QSGSimpleTextureNode *>(node);
    QSGTexture *withAlpha = textured ? textured->texture() : nullptr;
    if (withAlpha && withAlpha->hasAlphaChannel()) {
        auto *gl = withAlpha->nativeInterface<QNativeInterface::QSGOpenGLTexture>();
        if (gl && window()) {
            textured->setTexture(QNativeInterface::QSGOpenGLTexture::fromNative(
                gl->nativeTexture(), window(), withAlpha->textureSize(), {}));
            delete withAlpha;
        }
    }
    return node;
}

void MpvFrameItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickFramebufferObject::itemChange(change, value);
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
        updateFiltering();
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
    m_frame->updateFiltering();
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
