// Keeps the remote-control focus on a control of the top route: when the focused control
// disappears (deleted, hidden, disabled, its panel closed) the focus moves to the nearest
// control of the same group (the list, grid or focus scope that held it), else to the route's
// first control; after a switch of layout with no control focused, the route's first control
// takes it; and a newly focused control is scrolled into view with the least movement.
// GUI-thread only; one per window, owned by the key router.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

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
    // The focus of the top page as the landscape layout was left.
    struct Place
    {
        QPointer<Route> route;
        QString name;
        QString group;
        QRectF rect;
    };
    Place m_place;
    Place m_tracked; // the control tracked last, kept after it went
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
