/*
 * Models a navigator as a list of Route objects, the last one on top. push(), replace(), open()
 * and replacePage() go through record(), which logs the call and makes the route, or none for a
 * refused component; they then place the route in the list themselves. Closing through complete()
 * removes the route, tells the observer when a page on top uncovers another, marks the route
 * closed and deletes it later. replace() and replacePage() close the old page directly, without
 * telling the observer.
 */
#include "fake_navigator.h"

#include <QQmlComponent>
#include <QUrl>

namespace vorlu::test {

namespace {

QString componentName(const QVariant &component)
{
    // A component object is named by its file, an address by its last segment: qrc:/ui/Home.qml
    // gives Home.qml. Text without a file name is kept whole.
    if (auto *c = qobject_cast<QQmlComponent *>(component.value<QObject *>()))
        return c->url().fileName();
    const QUrl url = component.canConvert<QUrl>() ? component.toUrl() : QUrl(component.toString());
    return url.fileName().isEmpty() ? component.toString() : url.fileName();
}

QVariantMap optionMap(const RouteOptions &options, bool page)
{
    QVariantMap map;
    if (!options.name.isEmpty())
        map.insert(QStringLiteral("name"), options.name);
    if (page) {
        map.insert(QStringLiteral("animated"), options.animated);
        map.insert(QStringLiteral("fade"), options.fadeMs);
        return map;
    }
    map.insert(QStringLiteral("kind"), options.kind == Route::Kind::Sheet   ? QStringLiteral("sheet")
                                       : options.kind == Route::Kind::Popup ? QStringLiteral("popup")
                                                                            : QStringLiteral("dialog"));
    map.insert(QStringLiteral("dismissible"), options.dismissible);
    if (options.context)
        map.insert(QStringLiteral("context"), QVariant::fromValue(options.context));
    return map;
}

} // namespace

FakeNavigator::~FakeNavigator()
{
    qDeleteAll(m_routes);
}

Route *FakeNavigator::addPage(QQuickItem *item, const QString &name)
{
    Route *previous = topRoute();
    auto *route = new Route(Route::Kind::Page, name, this);
    route->setView(item);
    m_routes.append(route);
    m_observer.didPush(route, previous);
    return route;
}

Route *FakeNavigator::record(const QString &op, Route::Kind kind, const QVariant &component,
                             const QVariantMap &properties, const RouteOptions &options)
{
    const QString name = componentName(component);
    Route *route = nullptr;
    // A refused component still leaves a call in the log, with no route.
    if (!refused.contains(name)) {
        route = new Route(kind, options.name.isEmpty() ? name : options.name, this);
        route->setDismissible(options.dismissible);
    }
    calls.append({op, name, properties, options, optionMap(options, kind == Route::Kind::Page), route});
    return route;
}

Route *FakeNavigator::topPage() const
{
    for (auto it = m_routes.crbegin(); it != m_routes.crend(); ++it) {
        if ((*it)->isFullPage())
            return *it;
    }
    return nullptr;
}

Route *FakeNavigator::push(const QVariant &component, const QVariantMap &properties,
                           const RouteOptions &options)
{
    // Read before the append; afterwards topRoute() would be the new route itself.
    Route *previous = topRoute();
    Route *route = record(QStringLiteral("push"), Route::Kind::Page, component, properties, options);
    if (route) {
        m_routes.append(route);
        m_observer.didPush(route, previous);
    }
    return route;
}

Route *FakeNavigator::replace(const QVariant &component, const QVariantMap &properties,
                              const RouteOptions &options)
{
    Route *route = record(QStringLiteral("replace"), Route::Kind::Page, component, properties, options);
    if (!route)
        return nullptr;
    // The topmost page is replaced even under modal routes, which stay open: A, B, dialog becomes
    // A, C, dialog.
    Route *old = topPage();
    if (!old) {
        m_routes.append(route);
        return route;
    }
    m_routes[m_routes.indexOf(old)] = route;
    old->markClosed({});
    old->deleteLater();
    return route;
}

Route *FakeNavigator::open(const QVariant &component, const QVariantMap &properties,
                           const RouteOptions &options)
{
    if (options.kind == Route::Kind::Page)
        return nullptr;
    Route *route = record(QStringLiteral("open"), options.kind, component, properties, options);
    if (route)
        m_routes.append(route);
    return route;
}

Route *FakeNavigator::replacePage(Route *page, const QVariant &component, const QVariantMap &properties,
                                  const RouteOptions &options)
{
    const auto at = m_routes.indexOf(page);
    if (at < 0 || !page->isFullPage())
        return nullptr;
    // Made before anything closes, so a refusal leaves the stack as it was.
    Route *route = record(QStringLiteral("replacePage"), Route::Kind::Page, component, properties, options);
    if (!route)
        return nullptr;
    // Closing from the end keeps the index valid. For page A in A, B, dialog, the dialog closes
    // first, then B, and then A is swapped.
    while (m_routes.size() > at + 1)
        complete(m_routes.last());
    m_routes[at] = route;
    page->markClosed({});
    page->deleteLater();
    return route;
}

bool FakeNavigator::complete(Route *route, const QVariant &result)
{
    const auto at = m_routes.indexOf(route);
    if (at < 0)
        return false;
    m_routes.removeAt(at);
    if (route->isFullPage()) {
        // After the removal, the old index equals the size just when the route was last: of three,
        // index 2 matches the new size 2, index 1 does not. Modal routes and the last remaining
        // page are not reported.
        if (Route *below = topPage(); below && at == m_routes.size())
            m_observer.didPop(route, below);
    }
    route->markClosed(result);
    route->deleteLater();
    return true;
}

void FakeNavigator::pop(const QVariant &result)
{
    if (Route *top = topRoute())
        complete(top, result);
}

void FakeNavigator::popToRoot()
{
    calls.append({QStringLiteral("popToRoot"), {}, {}, {}, {}, {}});
    while (m_routes.size() > 1)
        complete(m_routes.last());
}

bool FakeNavigator::close(QObject *routeOrView, const QVariant &result)
{
    for (Route *route : std::as_const(m_routes)) {
        // The view is tested for null first, or a null argument would match a route without a
        // view. The return ends the loop at once, since complete() changes the list.
        if (route == routeOrView || (route->view() && route->view() == routeOrView))
            return complete(route, result);
    }
    return false;
}

bool FakeNavigator::maybePop()
{
    Route *top = topRoute();
    // The sole page stays, while a modal route may close even when nothing is below it.
    if (!top || !top->mayPop() || (top->isFullPage() && !canPop()))
        return false;
    return complete(top, {});
}

ScreenNavigator::OverlayHandle FakeNavigator::insertOverlay(const QVariant &component,
                                                            const QVariantMap &properties)
{
    if (refused.contains(componentName(component)))
        return 0;
    // Handles start at 1, so 0 is free to mean that no overlay was made.
    const OverlayHandle handle = m_nextOverlay++;
    m_overlays.append(handle);
    overlayProperties << properties;
    overlayLog << QStringLiteral("insert %1 %2").arg(componentName(component)).arg(handle);
    return handle;
}

void FakeNavigator::removeOverlay(OverlayHandle handle)
{
    if (m_overlays.removeOne(handle))
        overlayLog << QStringLiteral("remove %1").arg(handle);
}

Route *FakeNavigator::last(const QString &op) const
{
    for (auto it = calls.crbegin(); it != calls.crend(); ++it) {
        // The newest call decides, even if it was refused, which gives none.
        if (it->op == op)
            return it->route;
    }
    return nullptr;
}

QStringList FakeNavigator::callLog() const
{
    QStringList out;
    for (const Call &call : calls)
        out << call.op + QLatin1Char(' ') + call.component;
    return out;
}

Route *FakeNavigator::routeOf(QObject *context) const
{
    for (QObject *object = context; object;) {
        for (Route *route : m_routes) {
            if (route->view() == object)
                return route;
        }
        // Items are climbed by visual parent, and by QObject parent where there is none, so an
        // object nested inside a page still finds its route.
        auto *item = qobject_cast<QQuickItem *>(object);
        object = item && item->parentItem() ? item->parentItem() : object->parent();
    }
    return nullptr;
}

} // namespace vorlu::test
