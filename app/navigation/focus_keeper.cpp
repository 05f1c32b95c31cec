#include "navigation/focus_keeper.h"

#include "navigation/navigator.h"
#include "navigation/tv_remote_spatial.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

namespace vorlu {

namespace {

QList<QPointer<FocusKeeper>> &keepers()
{
    static QList<QPointer<FocusKeeper>> all; // GUI thread only
    return all;
}

QRectF sceneRectOf(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

bool isInside(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

FocusKeeper::FocusKeeper(QQuickWindow *window, NavigatorApi *navigator, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_navigator(navigator)
{
    keepers().append(this);
    connect(window, &QQuickWindow::activeFocusItemChanged, this, &FocusKeeper::onFocusChanged);
}

FocusKeeper::~FocusKeeper()
{
    untrack();
    keepers().removeAll(this);
}

void FocusKeeper::layoutLeaving()
{
    for (const auto &keeper : std::as_const(keepers())) {
        if (keeper)
            keeper->notePlace();
    }
}

void FocusKeeper::layoutSwitched()
{
    for (const auto &keeper : std::as_const(keepers())) {
        if (!keeper || !keeper->m_window)
            continue;
        // After the new views' first frame: their lists have made their rows and taken back
        // their scroll places, and the views' own first focus has been asked for.
        QPointer<FocusKeeper> self = keeper;
        disconnect(keeper->m_frameLink);
        keeper->m_frameLink = connect(
            keeper->m_window, &QQuickWindow::frameSwapped, keeper,
            [self] {
                if (!self)
                    return;
                disconnect(self->m_frameLink);
                self->restorePlace();
            },
            Qt::QueuedConnection);
        keeper->m_window->update();
    }
}

void FocusKeeper::notePlace()
{
    m_place = {};
    if (!m_window || !m_navigator || m_navigator->isModalOnTop())
        return;
    // The control tracked last: the views of a page that follows its own size may have
    // switched already, taking the focused control with them.
    Route *top = m_navigator->topRoute();
    if (top && m_tracked.route == top)
        m_place = m_tracked;
}

void FocusKeeper::restorePlace()
{
    const Place place = std::exchange(m_place, {});
    Route *top = m_navigator ? m_navigator->topRoute() : nullptr;
    QQuickItem *root = top ? top->rootItem() : nullptr;
    if (!place.route || place.route != top || !root || m_navigator->isModalOnTop()) {
        focusFirstIfNone();
        return;
    }
    if (!focusPlace(place, root))
        focusFirstIfNone();
}

bool FocusKeeper::focusPlace(const Place &place, QQuickItem *root)
{
    QQuickItem *next = nullptr;
    QQuickItem *group = nullptr;
    const QList<QQuickItem *> shown = SpatialNavigator::shownControls(root);
    for (QQuickItem *control : shown) {
        if (!place.name.isEmpty() && control->objectName() == place.name) {
            next = control;
            break;
        }
    }
    if (!next && !place.group.isEmpty()) {
        // The same group in the new views: its control nearest to the noted place.
        std::function<QQuickItem *(QQuickItem *)> find = [&](QQuickItem *item) -> QQuickItem * {
            if (item->objectName() == place.group && item->isVisible())
                return item;
            for (QQuickItem *child : item->childItems()) {
                if (QQuickItem *hit = find(child))
                    return hit;
            }
            return nullptr;
        };
        group = find(root);
        if (group)
            next = SpatialNavigator::nearestControl(group, place.rect);
    }
    if (!next)
        next = SpatialNavigator::nearestControl(root, place.rect);
    if (!next)
        return false;
    next->forceActiveFocus(Qt::OtherFocusReason);
    SpatialNavigator::reveal(next);
    return true;
}

void FocusKeeper::restoreShown(Route *route, const Place &place)
{
    if (!m_window || !m_navigator || m_navigator->isModalOnTop() || m_navigator->topRoute() != route
        || !route)
        return;
    QQuickItem *root = route->rootItem();
    QQuickItem *focused = m_window->activeFocusItem();
    if (!root || (focused && !isInside(root, focused)))
        return;
    focusPlace(place, root);
}

QQuickItem *FocusKeeper::groupOf(QQuickItem *control, QQuickItem *routeRoot)
{
    if (!control || !routeRoot)
        return nullptr;
    const QSizeF whole = routeRoot->size();
    for (QQuickItem *p = control->parentItem(); p && p != routeRoot; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable") && !p->isFocusScope())
            continue;
        if (p->width() >= whole.width() - 0.5 && p->height() >= whole.height() - 0.5)
            continue; // a layout's own scope
        // A list's content item holds its delegates: the list is the group.
        return p;
    }
    return nullptr;
}

QQuickItem *FocusKeeper::topRoot() const
{
    Route *top = m_navigator ? m_navigator->topRoute() : nullptr;
    return top ? top->rootItem() : nullptr;
}

void FocusKeeper::onFocusChanged()
{
    QQuickItem *focused = m_window ? m_window->activeFocusItem() : nullptr;
    if (focused && focused == m_control)
        return;
    QQuickItem *root = topRoot();
    Route *top = m_navigator ? m_navigator->topRoute() : nullptr;
    const bool topChanged = top != m_lastTop;
    m_lastTop = top;
    const auto noted = m_routePlaces.constFind(top);
    // Its control and the list or scope that held it went: the views were made anew (a row of a
    // reloaded list that went alone is that list's to mend).
    if (topChanged && noted != m_routePlaces.cend() && !noted->control && !noted->groupItem
        && !ownsKeys(top)) {
        // Once the page's own focus has been asked for (two turns, as for a lost control).
        QPointer<Route> shown = top;
        const Place place = *noted;
        QMetaObject::invokeMethod(
            this,
            [this, shown, place] {
                QMetaObject::invokeMethod(
                    this, [this, shown, place] { restoreShown(shown, place); }, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    }
    if (focused && root && isInside(root, focused) && SpatialNavigator::isControl(focused)) {
        track(focused);
        SpatialNavigator::reveal(focused);
        return;
    }
    // The focus left the tracked control for something that is none: the control went (or
    // was hidden) under it, or the focus moved on purpose (a page opened above). Decide once
    // the current change has settled.
    scheduleCheck();
}

void FocusKeeper::track(QQuickItem *control)
{
    untrack();
    m_control = control;
    m_rect = sceneRectOf(control);
    Route *top = m_navigator ? m_navigator->topRoute() : nullptr;
    m_route = top;
    m_group = groupOf(control, top ? top->rootItem() : nullptr);
    m_tracked
        = {top, control->objectName(), m_group ? m_group->objectName() : QString(), m_rect, control, m_group};
    if (top) {
        if (!m_routePlaces.contains(top))
            connect(top, &QObject::destroyed, this, [this, top] { m_routePlaces.remove(top); });
        m_routePlaces.insert(top, m_tracked);
    }
    m_links << connect(control, &QQuickItem::visibleChanged, this, &FocusKeeper::scheduleCheck);
    m_links << connect(control, &QQuickItem::enabledChanged, this, &FocusKeeper::scheduleCheck);
    m_links << connect(control, &QObject::destroyed, this, &FocusKeeper::scheduleCheck);
    // Remember where it sits while it is shown: a deleted control has no place to ask.
    auto keepRect = [this] {
        if (m_control && m_control->isVisible()) {
            m_rect = sceneRectOf(m_control);
            m_tracked.rect = m_rect;
            if (m_tracked.route)
                m_routePlaces[m_tracked.route.data()].rect = m_rect;
        }
    };
    m_links << connect(control, &QQuickItem::xChanged, this, keepRect);
    m_links << connect(control, &QQuickItem::yChanged, this, keepRect);
}

void FocusKeeper::untrack()
{
    for (const auto &link : std::as_const(m_links))
        disconnect(link);
    m_links.clear();
    m_control = nullptr;
}

void FocusKeeper::scheduleCheck()
{
    if (m_checkPending)
        return;
    m_checkPending = true;
    // Two turns of the event loop: controls shown by the same change ask for their autofocus
    // on the next turn, and their choice comes before the nearest-control rule.
    QMetaObject::invokeMethod(
        this, [this] { QMetaObject::invokeMethod(this, &FocusKeeper::check, Qt::QueuedConnection); },
        Qt::QueuedConnection);
}

void FocusKeeper::check()
{
    m_checkPending = false;
    if (!m_window || !m_route)
        return;
    Route *top = m_navigator ? m_navigator->topRoute() : nullptr;
    // Only a loss inside the route that is still on top is mended: a covered page keeps its
    // focus for when it shows again, and a closed route's controls go with it.
    if (top != m_route || m_route->isClosed())
        return;
    QQuickItem *root = top->rootItem();
    QQuickItem *focused = m_window->activeFocusItem();
    if (focused && root && isInside(root, focused) && SpatialNavigator::isControl(focused)) {
        if (focused != m_control)
            track(focused);
        return;
    }
    const bool lost = !m_control || !SpatialNavigator::isControl(m_control) || !isInside(root, m_control);
    if (!lost) {
        // The control is still there and shown but no longer focused: the focus moved on
        // purpose (to the route's root, to nothing). Leave it.
        untrack();
        m_route = nullptr;
        return;
    }
    QQuickItem *next = nullptr;
    if (m_group && isInside(root, m_group) && m_group->isVisible())
        next = SpatialNavigator::nearestControl(m_group, m_rect);
    if (!next)
        next = SpatialNavigator::firstControl(root);
    untrack();
    if (!next) {
        m_route = nullptr;
        return;
    }
    next->forceActiveFocus(Qt::OtherFocusReason);
    SpatialNavigator::reveal(next);
}

void FocusKeeper::focusFirstIfNone()
{
    if (!m_window || !m_navigator || m_navigator->isModalOnTop())
        return;
    QQuickItem *root = topRoot();
    if (!root)
        return;
    QQuickItem *focused = m_window->activeFocusItem();
    if (focused && isInside(root, focused) && SpatialNavigator::isControl(focused))
        return;
    if (ownsKeys(m_navigator->topRoute())) {
        // The page answers every key itself: a ring on one of its controls would show a focus
        // that does not act.
        if (!focused || !isInside(root, focused))
            root->forceActiveFocus(Qt::OtherFocusReason);
        return;
    }
    if (QQuickItem *first = SpatialNavigator::firstControl(root)) {
        first->forceActiveFocus(Qt::OtherFocusReason);
        SpatialNavigator::reveal(first);
    }
}

} // namespace vorlu
