// The video view: a Qt Quick item that draws a libmpv player through the OpenGL render API
// (render context shared by every view of the player), on black, with the picture fitted
// (contain, cover, fill) in the item's own geometry. The picture is rendered into a texture
// of the video's own size (or the picture's on screen, when smaller), only when libmpv has a
// new frame, and the scene graph scales it; frames in which only the interface changed reuse
// that texture. libmpv renders on a thread of its own and the view shows the newest complete
// texture (inside the interface frame, on the render thread, where contexts cannot share);
// the interface frame never waits for the player. One player may be shown by several views in
// turn. Needs the OpenGL scene graph (prepareVideoOutput before the first window). GUI thread,
// except the scene-graph node.
#pragma once

#include "player/mpv_core.h"
#include "player/player_types.h"

#include <QPointer>
#include <QQuickItem>
#include <atomic>
#include <memory>

namespace vorlu {

// Forces the OpenGL scene graph and the C numeric locale; call after the application object
// and before the first window.
void prepareVideoOutput();

class MpvFrameItem;

class MpvVideoItem : public QQuickItem
{
    Q_OBJECT
    // An MpvCore, or an AppPlayer (the libmpv one shows its picture; any other stays black).
    Q_PROPERTY(QObject *source READ source WRITE setSource NOTIFY sourceChanged FINAL)
    Q_PROPERTY(int fit READ fitIndex WRITE setFitIndex NOTIFY fitChanged FINAL)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    QObject *source() const { return m_source; }
    void setSource(QObject *source);
    void setCore(MpvCore *core);
    MpvCore *core() const { return m_core; }

    VideoFit fit() const { return m_fit; }
    void setFit(VideoFit fit);
    int fitIndex() const { return int(m_fit); }
    void setFitIndex(int fit) { setFit(VideoFit(qBound(0, fit, 2))); }

    // Where the picture is drawn, in item coordinates (may exceed the item for cover).
    QRectF pictureRect() const;
    // Frames this view has drawn so far (diagnostics, tests and benchmarks).
    int framesDrawn() const;
    // Of those, the drawings with no new frame from the player: into a new texture (after a
    // resize), or of a frame another view took.
    int framesRedrawn() const;
    // The size of the texture the picture is shown from (empty before the first frame).
    QSize textureSize() const;
    // libmpv renders this view's frames on a thread of its own, not in the interface frame.
    bool rendersOffFrame() const;

Q_SIGNALS:
    void sourceChanged();
    void fitChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    QPointer<QObject> m_source;
    QPointer<MpvCore> m_core;
    VideoFit m_fit = VideoFit::Contain;
    MpvFrameItem *m_frame;
    QMetaObject::Connection m_sizeConnection;
};

// The item inside the view that shows the picture, at the picture's place. It makes the
// player's render context as soon as it has a player and a window, shown or not (a load waits
// for that context); it asks for frames only while it is effectively visible in an exposed
// window. Its node shows the ring's newest texture, or renders into a texture of its own
// before the window's frame when libmpv draws inside the interface frame.
class MpvFrameItem : public QQuickItem
{
    Q_OBJECT
public:
    explicit MpvFrameItem(QQuickItem *parent = nullptr);
    ~MpvFrameItem() override;

    void setShare(std::shared_ptr<MpvRenderShare> share);
    std::shared_ptr<MpvRenderShare> share() const { return m_share; }

    bool isDrawing() const;
    int framesDrawn() const { return m_framesDrawn->load(); }
    int framesRedrawn() const { return m_framesRedrawn->load(); }

    // The video's display size (empty while unknown): the texture is no larger.
    void setVideoSize(QSize size);
    // The texture size for the picture now: the video's size, limited on each side to the
    // picture's size on screen in device pixels (that size alone while the video's is unknown).
    QSize targetTextureSize() const;
    // The size of the picture on screen, in device pixels.
    QSize shownSize() const;
    QSize textureSize() const;

protected:
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;

private:
    void onFrameReady();
    void updateDrawing();
    void updateTarget();
    void makeContext();
    MpvDrawingViews::View viewState() const;

    std::shared_ptr<MpvRenderShare> m_share;
    QMetaObject::Connection m_frameConnection;
    QMetaObject::Connection m_windowConnection;
    QPointer<QQuickWindow> m_window;
    bool m_drawing = false;
    QSize m_videoSize;
    QSize m_target;
    // Shared with the renderers: they may still draw one frame after the item is gone.
    std::shared_ptr<std::atomic<int>> m_framesDrawn = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> m_framesRedrawn = std::make_shared<std::atomic<int>>(0);
    // Render thread writes, GUI thread reads (tests): the size of the texture shown.
    std::shared_ptr<std::atomic<quint64>> m_textureSize = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace vorlu
