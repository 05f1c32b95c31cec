// Keeps the remote-control focus on a control of the top route: when the focused control
// disappears (deleted, hidden, disabled, its panel closed) the focus moves to the nearest
// control of the same group (the list, grid or focus scope that held it), else to the route's
// first control; after a switch of layout with no control focused, the route's first control
// takes it; and a newly focused control is scrolled into view with the least movement.
// GUI-thread only; one per window, owned by the key router.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <functional>

class QQuickItem;
class QQuickWindow;

namespace vorlu {

class NavigatorApi;
class Route;

class FocusKeeper : public QObject
{
    Q_OBJECT
public:
    FocusKeeper(QQuickWindow *window, NavigatorApi *navigator, QObject *parent = nullptr);
    ~FocusKeeper() override;

    void setNavigator(NavigatorApi *navigator) { m_navigator = navigator; }
    // Whether a route's page takes the arrows and OK itself (the picture pages): with no
    // control focused there, the page keeps the focus instead of its first control.
    void setOwnsKeysProbe(std::function<bool(Route *)> probe) { m_ownsKeys = std::move(probe); }

    // The window is about to leave the landscape layout: each keeper notes where the focus of
    // the top page is (the control's name, its place and its group's name).
    static void layoutLeaving();
    // The window's layout switched (landscape and back): once the new views are built and
    // drawn, the control noted as the layout was left takes the focus again (the same control
    // of the new views, else the nearest one of its group, else of the page); without a note
    // the top route's first control, unless a control of the route holds it already.
    static void layoutSwitched();

    // The group of a control: its nearest list, grid or focus scope below the route root that
    // does not span the whole root (a layout's own scope is no group).
    static QQuickItem *groupOf(QQuickItem *control, QQuickItem *routeRoot);

private:
    void onFocusChanged();
    void track(QQuickItem *control);
    void untrack();
    void scheduleCheck();
    void check();
    void focusFirstIfNone();
    void notePlace();
    void restorePlace();
    bool ownsKeys(Route *route) const { return route && m_ownsKeys && m_ownsKeys(route); }
    // The focus of the top page as the landscape layout was left.
    struct Place
    {
        QPointer<Route> route;
        QString name;
        QString group;
        QRectF rect;
        QPointer<QQuickItem> control; // gone when the views were made anew
        QPointer<QQuickItem> groupItem;
    };
    // Focuses the control noted in `place` (by its name, else the nearest of its group, else
    // of the page) below `root`; false when the page has none.
    static bool focusPlace(const Place &place, QQuickItem *root);
    // A page shown again (the one above it closed) whose views were made anew while it was
    // covered (a layout switch): the control it had focused, found again by its name, takes
    // the focus, whatever the new views asked for meanwhile.
    void restoreShown(Route *route, const Place &place);
    Place m_place;
    Place m_tracked;                           // the control tracked last, kept after it went
    QHash<const Route *, Place> m_routePlaces; // each route's control tracked last
    QPointer<Route> m_lastTop;                 // the top route at the last focus change
    std::function<bool(Route *)> m_ownsKeys;
    QMetaObject::Connection m_frameLink;
    QQuickItem *topRoot() const;

    QPointer<QQuickWindow> m_window;
    NavigatorApi *m_navigator;
    QPointer<QQuickItem> m_control;
    QPointer<QQuickItem> m_group;
    QPointer<Route> m_route;
    QRectF m_rect; // scene rectangle of the tracked control, kept while it is shown
    bool m_checkPending = false;
    QList<QMetaObject::Connection> m_links;
};

} // namespace vorlu
