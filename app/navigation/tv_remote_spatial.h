// Directional focus: arrows that nothing below a route's root handled move the focus to the
// nearest focusable item in that direction (by scene geometry), scrolling a Flickable to show
// it; with no control focused (none yet, or the focus resting on a container) the first arrow
// focuses the first control in its direction. The navigator attaches one to every route root.
// GUI-thread only; owned by the root item.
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
    // Scrolls the Flickables that hold `item`, innermost first, each by the least movement
    // that shows it whole (a row shorter than its view stays where it rests).
    static void reveal(QQuickItem *item);

    // A control: takes the focus by traversal, is visible, enabled and not empty.
    static bool isControl(const QQuickItem *item);
    // The controls below `root` (itself included) that are not clipped out of sight.
    static QList<QQuickItem *> shownControls(QQuickItem *root);
    // The first control in reading order: the top row's control at the reading start.
    static QQuickItem *firstControl(QQuickItem *root);
    // The control the first arrow of `direction` reaches when none has the focus: the first
    // row (Down), the last row (Up), the right edge (Left) or the left edge (Right); within
    // that row or edge the reading start, or the top.
    static QQuickItem *entryControl(QQuickItem *root, Direction direction);
    // The shown control below `scope` whose centre lies nearest to that of `rect` (scene
    // coordinates); none when the scope holds none.
    static QQuickItem *nearestControl(QQuickItem *scope, const QRectF &rect);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit SpatialNavigator(QQuickItem *root);
    QPointer<QQuickItem> m_root;
};

} // namespace vorlu
