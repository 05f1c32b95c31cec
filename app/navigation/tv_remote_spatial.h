// Directional focus: arrows that nothing below a route's root handled move the focus to the
// nearest focusable item in that direction (by scene geometry), scrolling a Flickable to show
// it. The navigator attaches one to every route root. GUI-thread only; owned by the root item.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QQuickItem;

namespace vorlu {

class SpatialNavigator : public QObject
{
    Q_OBJECT
public:
    enum class Direction { Left, Right, Up, Down };

    // Installs a navigator on `root` (once; later calls do nothing).
    static SpatialNavigator *attach(QQuickItem *root);

    // Moves the focus from `from` (the focused item, or none) within `root`; false when no
    // item lies in that direction.
    static bool move(QQuickItem *root, QQuickItem *from, Direction direction);
    // The best candidate in `direction` from the rectangle `from` (scene coordinates).
    static QQuickItem *candidate(QQuickItem *root, const QRectF &from, QQuickItem *fromItem,
                                 Direction direction);
    // Scrolls the nearest Flickable ancestor so `item` is shown whole.
    static void reveal(QQuickItem *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SpatialNavigator(QQuickItem *root);
    QPointer<QQuickItem> m_root;
};

} // namespace vorlu
