#include "navigation/tv_remote_spatial.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <limits>

namespace vorlu {

namespace {

bool isCandidate(const QQuickItem *item)
{
    return item->activeFocusOnTab() && item->isVisible() && item->isEnabled() && item->width() > 0
           && item->height() > 0;
}

void collect(QQuickItem *item, QList<QQuickItem *> &out)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (isCandidate(item))
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, out);
}

bool isAncestor(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (const QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QQuickItem *flickableOf(QQuickItem *item)
{
    for (QQuickItem *p = item ? item->parentItem() : nullptr; p; p = p->parentItem()) {
        if (p->inherits("QQuickFlickable"))
            return p;
    }
    return nullptr;
}

// Scrolls a Flickable one step in `direction`; false when it is at that end already.
bool scrollStep(QQuickItem *flickable, SpatialNavigator::Direction direction, qreal step)
{
    using D = SpatialNavigator::Direction;
    const bool vertical = direction == D::Up || direction == D::Down;
    const char *pos = vertical ? "contentY" : "contentX";
    const qreal origin = flickable->property(vertical ? "originY" : "originX").toReal();
    const qreal extent = flickable->property(vertical ? "contentHeight" : "contentWidth").toReal();
    const qreal view = vertical ? flickable->height() : flickable->width();
    const qreal current = flickable->property(pos).toReal();
    const qreal maxPos = origin + std::max<qreal>(0, extent - view);
    const qreal sign = (direction == D::Down || direction == D::Right) ? 1 : -1;
    const qreal next = std::clamp(current + sign * step, origin, maxPos);
    if (qFuzzyCompare(next + 1, current + 1))
        return false;
    flickable->setProperty(pos, next);
    return true;
}

bool holdsControl(QQuickItem *item)
{
    if (!item->isVisible() || !item->isEnabled())
        return false;
    if (isCandidate(item))
        return true;
    const auto children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [](QQuickItem *c) { return holdsControl(c); });
}

// The first shown Flickable below `item` whose content runs beyond its height and that holds
// no control: text a remote reads with Up and Down (a statement, notes, an about column).
QQuickItem *readingFlickable(QQuickItem *item)
{
    if (!item->isVisible())
        return nullptr;
    if (item->inherits("QQuickFlickable") && item->height() > 0
        && item->property("contentHeight").toReal() > item->height() + 0.5 && !holdsControl(item))
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = readingFlickable(child))
            return found;
    }
    return nullptr;
}

// Whether some part of `item` is in sight: inside every clipping ancestor up to `root` and
// inside the window.
bool isShown(const QQuickItem *item, const QQuickItem *root)
{
    QRectF r = sceneRect(item);
    if (const QQuickWindow *window = item->window())
        r = r.intersected(QRectF(0, 0, window->width(), window->height()));
    for (const QQuickItem *p = item->parentItem(); p && !r.isEmpty(); p = p->parentItem()) {
        if (p->clip())
            r = r.intersected(sceneRect(p));
        if (p == root)
            break;
    }
    return !r.isEmpty();
}

// Scrolls `flickable` by the least movement that shows `item` whole, within its content.
void revealIn(QQuickItem *flickable, QQuickItem *item)
{
    const QRectF r = item->mapRectToItem(flickable, QRectF(0, 0, item->width(), item->height()));
    const qreal margin = 8;
    if (flickable->property("contentHeight").toReal() > flickable->height()) {
        const qreal y = flickable->property("contentY").toReal();
        if (r.top() < 0)
            flickable->setProperty("contentY", y + r.top() - margin);
        else if (r.bottom() > flickable->height())
            flickable->setProperty("contentY", y + r.bottom() - flickable->height() + margin);
    }
    if (flickable->property("contentWidth").toReal() > flickable->width()) {
        const qreal x = flickable->property("contentX").toReal();
        if (r.left() < 0)
            flickable->setProperty("contentX", x + r.left() - margin);
        else if (r.right() > flickable->width())
            flickable->setProperty("contentX", x + r.right() - flickable->width() + margin);
    }
    // Keep the position within the content; content shorter than the view is left where its
    // list put it (a right-to-left row rests at the right).
    const qreal contentH = flickable->property("contentHeight").toReal();
    if (contentH > flickable->height()) {
        const qreal originY = flickable->property("originY").toReal();
        const qreal maxY = originY + contentH - flickable->height();
        flickable->setProperty("contentY",
                               std::clamp(flickable->property("contentY").toReal(), originY, maxY));
    }
    const qreal contentW = flickable->property("contentWidth").toReal();
    if (contentW > flickable->width()) {
        const qreal originX = flickable->property("originX").toReal();
        const qreal maxX = originX + contentW - flickable->width();
        flickable->setProperty("contentX",
                               std::clamp(flickable->property("contentX").toReal(), originX, maxX));
    }
}

} // namespace

SpatialNavigator::SpatialNavigator(QQuickItem *root)
    : QObject(root)
    , m_root(root)
{
    root->installEventFilter(this);
}

SpatialNavigator *SpatialNavigator::attach(QQuickItem *root)
{
    if (!root)
        return nullptr;
    if (auto *existing = root->findChild<SpatialNavigator *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new SpatialNavigator(root);
}

bool SpatialNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_root || event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & ~(Qt::KeypadModifier))
        return false;
    Direction direction;
    switch (key->key()) {
    case Qt::Key_Left:
        direction = Direction::Left;
        break;
    case Qt::Key_Right:
        direction = Direction::Right;
        break;
    case Qt::Key_Up:
        direction = Direction::Up;
        break;
    case Qt::Key_Down:
        direction = Direction::Down;
        break;
    default:
        return false;
    }
    QQuickWindow *window = m_root->window();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    if (focused && focused != m_root && !isAncestor(m_root, focused))
        focused = nullptr;
    // The focus resting on the root or on a container (a scope, a list) is no control: the
    // arrow enters the route from its edge.
    if (focused && (focused == m_root || !isControl(focused)))
        focused = nullptr;
    if (move(m_root, focused, direction)) {
        key->accept();
        return true;
    }
    return false;
}

QQuickItem *SpatialNavigator::candidate(QQuickItem *root, const QRectF &from, QQuickItem *fromItem,
                                        Direction direction)
{
    QList<QQuickItem *> items;
    collect(root, items);
    const QPointF c = from.center();
    // Up or Down, outside the beam, a control beyond the list that holds the focus counts only
    // where it lies above or below that list: the last row of a column does not lead into a
    // side column (the sidebar's bottom entry), the key then does nothing. Sideways the side
    // column stays in reach from every row.
    const QQuickItem *list = flickableOf(fromItem);
    const QRectF listRect = list ? sceneRect(list) : QRectF();
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    auto acrossFromList = [&](const QQuickItem *item, const QRectF &r) {
        if (!vertical || !list || isAncestor(list, item))
            return true;
        return r.right() > listRect.left() && r.left() < listRect.right();
    };
    QQuickItem *bestBeam = nullptr;
    QQuickItem *bestOther = nullptr;
    qreal bestBeamScore = std::numeric_limits<qreal>::max();
    qreal bestOtherScore = std::numeric_limits<qreal>::max();
    for (QQuickItem *item : std::as_const(items)) {
        if (item == fromItem || (fromItem && (isAncestor(item, fromItem) || isAncestor(fromItem, item))))
            continue;
        const QRectF r = sceneRect(item);
        const QPointF rc = r.center();
        qreal primary = 0;
        qreal orthGap = 0;
        qreal orthCentre = 0;
        bool beyond = false;
        // An item counts as lying that way when it overlaps the focused one by at most a
        // quarter of the smaller extent along the direction.
        const qreal slackX = 0.25 * std::min(r.width(), from.width());
        const qreal slackY = 0.25 * std::min(r.height(), from.height());
        switch (direction) {
        case Direction::Right:
            beyond = rc.x() > c.x() + 0.5 && r.left() >= from.right() - slackX;
            primary = std::max<qreal>(0, r.left() - from.right());
            orthGap = std::max<qreal>(0, std::max(r.top() - from.bottom(), from.top() - r.bottom()));
            orthCentre = std::abs(rc.y() - c.y());
            break;
        case Direction::Left:
            beyond = rc.x() < c.x() - 0.5 && r.right() <= from.left() + slackX;
            primary = std::max<qreal>(0, from.left() - r.right());
            orthGap = std::max<qreal>(0, std::max(r.top() - from.bottom(), from.top() - r.bottom()));
            orthCentre = std::abs(rc.y() - c.y());
            break;
        case Direction::Down:
            beyond = rc.y() > c.y() + 0.5 && r.top() >= from.bottom() - slackY;
            primary = std::max<qreal>(0, r.top() - from.bottom());
            orthGap = std::max<qreal>(0, std::max(r.left() - from.right(), from.left() - r.right()));
            orthCentre = std::abs(rc.x() - c.x());
            break;
        case Direction::Up:
            beyond = rc.y() < c.y() - 0.5 && r.bottom() <= from.top() + slackY;
            primary = std::max<qreal>(0, from.top() - r.bottom());
            orthGap = std::max<qreal>(0, std::max(r.left() - from.right(), from.left() - r.right()));
            orthCentre = std::abs(rc.x() - c.x());
            break;
        }
        if (!beyond)
            continue;
        // Items that overlap the beam of the focused one win; among them the nearest, then the
        // best aligned. Outside the beam the orthogonal distance weighs double.
        if (orthGap <= 0) {
            const qreal score = primary * 1000 + orthCentre;
            if (score < bestBeamScore) {
                bestBeamScore = score;
                bestBeam = item;
            }
        } else if (acrossFromList(item, r)) {
            const qreal score = primary + 2 * orthGap + 0.01 * orthCentre;
            if (score < bestOtherScore) {
                bestOtherScore = score;
                bestOther = item;
            }
        }
    }
    return bestBeam ? bestBeam : bestOther;
}

bool SpatialNavigator::move(QQuickItem *root, QQuickItem *from, Direction direction)
{
    if (!root)
        return false;
    if (!from) {
        QQuickItem *first = entryControl(root, direction);
        if (!first)
            return false;
        first->forceActiveFocus(Qt::TabFocusReason);
        reveal(first);
        return true;
    }
    QQuickItem *next = candidate(root, sceneRect(from), from, direction);
    QQuickItem *flickable = flickableOf(from);
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    if (flickable && next && !isAncestor(flickable, next)) {
        // The list that holds the focus goes on beyond its edge that way: its next item comes
        // before anything outside the list. Scroll it one step and look; when that shows no
        // item of its own, it goes back and the control outside takes the focus.
        const char *pos = vertical ? "contentY" : "contentX";
        const QVariant was = flickable->property(pos);
        if (scrollStep(flickable, direction, vertical ? from->height() : from->width())) {
            flickable->ensurePolished();
            for (QQuickItem *child : flickable->childItems())
                child->ensurePolished();
            QQuickItem *inList = candidate(root, sceneRect(from), from, direction);
            if (inList && isAncestor(flickable, inList))
                next = inList;
            else
                flickable->setProperty(pos, was);
        }
    }
    if (!next) {
        // The next row may not exist yet: scroll the list that holds the focus one step and
        // look again.
        if (!flickable || !scrollStep(flickable, direction, vertical ? from->height() : from->width())) {
            // No control that way: Up and Down read the route's text by half its view, the
            // focus staying where it is.
            QQuickItem *text = vertical ? readingFlickable(root) : nullptr;
            return text && scrollStep(text, direction, text->height() / 2);
        }
        flickable->ensurePolished();
        for (QQuickItem *child : flickable->childItems())
            child->ensurePolished();
        next = candidate(root, sceneRect(from), from, direction);
        if (!next)
            return true; // scrolled: the key did something
    }
    next->forceActiveFocus(Qt::TabFocusReason);
    reveal(next);
    return true;
}

void SpatialNavigator::reveal(QQuickItem *item)
{
    for (QQuickItem *flickable = flickableOf(item); flickable; flickable = flickableOf(flickable))
        revealIn(flickable, item);
}

bool SpatialNavigator::isControl(const QQuickItem *item)
{
    return item && isCandidate(item);
}

QList<QQuickItem *> SpatialNavigator::shownControls(QQuickItem *root)
{
    QList<QQuickItem *> items;
    if (root)
        collect(root, items);
    items.removeIf([root](QQuickItem *item) { return !isShown(item, root); });
    return items;
}

QQuickItem *SpatialNavigator::firstControl(QQuickItem *root)
{
    return entryControl(root, Direction::Down);
}

QQuickItem *SpatialNavigator::entryControl(QQuickItem *root, Direction direction)
{
    QList<QQuickItem *> items = shownControls(root);
    items.removeOne(root);
    if (items.isEmpty())
        return nullptr;
    const bool vertical = direction == Direction::Up || direction == Direction::Down;
    // The edge the arrow comes from: the nearest control to it opens the row (or column).
    auto edgeDistance = [direction](const QRectF &r) {
        switch (direction) {
        case Direction::Down:
            return r.top();
        case Direction::Up:
            return -r.bottom();
        case Direction::Right:
            return r.left();
        case Direction::Left:
            return -r.right();
        }
        return 0.0;
    };
    QQuickItem *edge = items.first();
    for (QQuickItem *item : std::as_const(items)) {
        if (edgeDistance(sceneRect(item)) < edgeDistance(sceneRect(edge)) - 0.5)
            edge = item;
    }
    // Within the row (or column) of that control: the reading start, or the top.
    const QRectF e = sceneRect(edge);
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    QQuickItem *best = edge;
    for (QQuickItem *item : std::as_const(items)) {
        const QRectF r = sceneRect(item);
        const qreal overlap = vertical ? std::min(r.bottom(), e.bottom()) - std::max(r.top(), e.top())
                                       : std::min(r.right(), e.right()) - std::max(r.left(), e.left());
        const qreal smaller = vertical ? std::min(r.height(), e.height()) : std::min(r.width(), e.width());
        if (overlap < 0.5 * smaller)
            continue;
        const QRectF b = sceneRect(best);
        const bool before = vertical ? (rtl ? r.right() > b.right() + 0.5 : r.left() < b.left() - 0.5)
                                     : r.top() < b.top() - 0.5;
        if (before)
            best = item;
    }
    return best;
}

QQuickItem *SpatialNavigator::nearestControl(QQuickItem *scope, const QRectF &rect)
{
    const QList<QQuickItem *> items = shownControls(scope);
    QQuickItem *best = nullptr;
    qreal bestDistance = std::numeric_limits<qreal>::max();
    for (QQuickItem *item : items) {
        if (item == scope)
            continue;
        const QPointF d = sceneRect(item).center() - rect.center();
        const qreal distance = d.x() * d.x() + d.y() * d.y();
        if (distance < bestDistance) {
            bestDistance = distance;
            best = item;
        }
    }
    return best;
}

} // namespace vorlu
