// A navigator for state tests: records push, replace and open with their properties and
// options, and the overlay entries; the test completes routes (their close starts then).
// Makes no items: a state's own page item joins with addPage().
#pragma once

#include "navigation/navigator.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>

namespace vorlu::test {

class FakeNavigator : public QObject, public ScreenNavigator
{
public:
    struct Call
    {
        QString op; // "push", "replace", "replacePage", "open", "popToRoot"
        QString component;
        QVariantMap properties;
        RouteOptions typed;
        // The options in the map form QML passes (RouteOptions::fromMap): pages name, animated
        // and fade; modal routes kind, name, dismissible and, when given, context.
        QVariantMap options;
        QPointer<Route> route;
    };
    QList<Call> calls;
    QStringList overlayLog;               // "insert <component> <handle>", "remove <handle>"
    QList<QVariantMap> overlayProperties; // of each insert, in order
    // Components whose routes or overlay entries cannot be made (push, replace and open answer
    // none, insertOverlay 0).
    QStringList refused;

    FakeNavigator() = default;
    ~FakeNavigator() override;

    // A page route for an item the test made (a state's page).
    Route *addPage(QQuickItem *item, const QString &name = QStringLiteral("page"));
    // Starts the route's close with `result`; false when it is not open.
    bool complete(Route *route, const QVariant &result = {});
    // The route of the last call of `op`, or none.
    Route *last(const QString &op) const;
    QStringList callLog() const; // "op component"
    const QList<Route *> &routes() const { return m_routes; }

    // ScreenNavigator
    Route *push(const QVariant &component, const QVariantMap &properties = {},
                const RouteOptions &options = {}) override;
    Route *replace(const QVariant &component, const QVariantMap &properties = {},
                   const RouteOptions &options = {}) override;
    // Refuses a page kind, as the navigator does.
    Route *open(const QVariant &component, const QVariantMap &properties = {},
                const RouteOptions &options = {}) override;
    // Closes the routes above `page` (in order, top first), then puts the new page in its place.
    Route *replacePage(Route *page, const QVariant &component, const QVariantMap &properties = {},
                       const RouteOptions &options = {}) override;
    void pop(const QVariant &result = {}) override;
    // Recorded as "popToRoot"; completes every route above the first.
    void popToRoot() override;
    bool close(QObject *routeOrView, const QVariant &result = {}) override;
    OverlayHandle insertOverlay(const QVariant &component, const QVariantMap &properties = {}) override;
    void removeOverlay(OverlayHandle handle) override;
    RouteObserver *routeObserver() override { return &m_observer; }
    int overlayCount() const { return int(m_overlays.size()); }

    // NavigatorApi
    Route *topRoute() const override { return m_routes.isEmpty() ? nullptr : m_routes.last(); }
    bool isModalOnTop() const override { return !topRoute() || !topRoute()->isFullPage(); }
    bool canPop() const override { return m_routes.size() > 1; }
    bool maybePop() override;
    Route *routeOf(QObject *context) const override;

private:
    Route *record(const QString &op, Route::Kind kind, const QVariant &component,
                  const QVariantMap &properties, const RouteOptions &options);
    Route *topPage() const;

    QList<Route *> m_routes;
    RouteObserver m_observer;
    QList<OverlayHandle> m_overlays;
    OverlayHandle m_nextOverlay = 1;
};

} // namespace vorlu::test
