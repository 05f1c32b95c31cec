/*
 * Keeps one ordered stack of full pages and modal popups, builds their QML objects and tells the
 * attached host item which page to push, pop or replace. A string or component becomes an object
 * in createObject, then pushRoute, replaceRoute or openRoute enters its route in the stack, and
 * closeRoute takes it out again. Closing a route publishes its result to whoever awaits it; the
 * view itself is destroyed later, once transitions or the popup's own closing are done. Popups
 * report back through their aboutToHide and closed signals, so a close they start themselves ends
 * in the same state as one asked for here. Two focus maps, one for covered pages and one for
 * modals, let the focus return to where it was.
 */
#include "navigation/navigator.h"

#include "navigation/context_scope.h"
#include "navigation/tv_remote_spatial.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcNav, "vorlu.nav")

namespace vorlu {

namespace {

// Not owned here: setInstance stores it, create hands it to QML and the destructor clears it if it
// still points to the navigator being destroyed.
Navigator *g_instance = nullptr;

// QQuickPopup::ClosePolicy values (the class is not public API).
constexpr int kNoAutoClose = 0;
constexpr int kCloseOnPressOutside = 0x1;
// These are flags and are combined with |: a dismissible popup gets 0x10 | 0x1 = 0x11.
constexpr int kCloseOnEscape = 0x10;

// Reads contentItem by property name, as the popup type cannot be named in C++ here. The result is
// null for a null object and for one without such a property, so callers also use it to tell a
// popup from a page.
QQuickItem *popupContent(QObject *popup)
{
    return popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
}

// Follows visual parents, not QObject parents. A null item gives false, whatever the ancestor.
bool isAncestorOrSelf(const QQuickItem *ancestor, const QQuickItem *item)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

} // namespace

// ---- Route -------------------------------------------------------------------------------

Route::Route(Kind kind, const QString &name, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_name(name)
    , m_completion(QSharedPointer<RouteCompletion>::create())
{}

Route::~Route()
{
    // A route that goes without closing (its navigator went first) still lets its awaiters go
    // on, with no result; they resume on a later turn of the event loop, never in here.
    if (!m_closed)
        Q_EMIT m_completion->finished(QVariant());
}

void Route::setDismissible(bool dismissible)
{
    if (m_dismissible == dismissible)
        return;
    m_dismissible = dismissible;
    Q_EMIT dismissibleChanged();
}

// A page is its own root. A popup is not an Item, so its root is the visual parent of its content,
// the item that also holds the popup's other visuals; the bare content serves when it has no
// parent yet. Null when the view is gone or is neither of the two.
QQuickItem *Route::rootItem() const
{
    if (auto *item = qobject_cast<QQuickItem *>(m_view.data()))
        return item;
    if (QQuickItem *content = popupContent(m_view))
        return content->parentItem() ? content->parentItem() : content;
    return nullptr;
}

// Searches the whole item tree depth first and stops at the first text input or editor. Invisible
// and disabled items count too.
bool Route::holdsTextField() const
{
    // A std::function rather than auto, so that the lambda can capture itself by reference and
    // recurse.
    const std::function<bool(const QQuickItem *)> holds = [&holds](const QQuickItem *item) {
        if (!item)
            return false;
        // The classes are matched by name through the meta-object, which also accepts types
        // derived from them, such as a TextField.
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return true;
        const auto children = item->childItems();
        return std::any_of(children.cbegin(), children.cend(), holds);
    };
    return holds(rootItem());
}

// May be awaited before or after the close: an already closed route answers at once with the
// stored result, an open one when the completion object signals.
QCoro::Task<QVariant> Route::result()
{
    if (m_closed)
        co_return m_result;
    // The local shared pointer keeps the signal's sender alive while suspended, as the route may
    // be deleted before the coroutine resumes. Nothing after the co_await touches the route.
    const QSharedPointer<RouteCompletion> completion = m_completion;
    co_return co_await qCoro(completion.data(), &RouteCompletion::finished);
}

// The first close wins: later calls change neither the result nor emit anything, so the different
// close paths may all call it.
void Route::markClosed(const QVariant &result)
{
    if (m_closed)
        return;
    // State and result are set before the signals, so a slot that asks isClosed() or result() sees
    // the finished state.
    m_closed = true;
    m_result = result;
    Q_EMIT finished(result);
    Q_EMIT m_completion->finished(result);
}

// ---- RouteOptions ------------------------------------------------------------------------

namespace {

// Keeps text out: QVariant would gladly convert the string "200" with toInt(), but an option must
// be a real number. Numbers from JavaScript arrive as Int or Double, hence both are accepted.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

std::optional<Route::Kind> modalKindOf(const QString &text)
{
    if (text == QLatin1String("dialog"))
        return Route::Kind::Dialog;
    if (text == QLatin1String("sheet"))
        return Route::Kind::Sheet;
    if (text == QLatin1String("popup"))
        return Route::Kind::Popup;
    return std::nullopt;
}

} // namespace

// All or nothing: the first unknown key, wrong type or key of the other use refuses the whole map.
// {"animated": false} is valid for a page but refused for a modal, and {"fade": -1} is refused for
// both. An empty map gives the defaults.
std::optional<RouteOptions> RouteOptions::fromMap(const QVariantMap &map, Use use)
{
    RouteOptions options;
    const auto refuse = [](const QString &key, const QVariant &value) {
        qCWarning(lcNav).noquote() << "route refused: option" << key << "=" << value
                                   << "is not one the navigator knows";
        return std::nullopt;
    };
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QString &key = it.key();
        const QVariant &value = it.value();
        const bool isText = value.typeId() == QMetaType::QString;
        const bool isBool = value.typeId() == QMetaType::Bool;
        if (key == QLatin1String("name") && isText) {
            options.name = value.toString();
        } else if (use == Use::Page && key == QLatin1String("animated") && isBool) {
            options.animated = value.toBool();
        } else if (use == Use::Page && key == QLatin1String("fade") && isNumber(value)
                   && value.toInt() >= 0) {
            options.fadeMs = value.toInt();
        } else if (use == Use::Modal && key == QLatin1String("kind") && isText) {
            const std::optional<Route::Kind> kind = modalKindOf(value.toString());
            if (!kind)
                return refuse(key, value);
            options.kind = *kind;
        } else if (use == Use::Modal && key == QLatin1String("dismissible") && isBool) {
            // A null context is accepted and leaves the choice to openerContext.
            options.dismissible = value.toBool();
        } else if (use == Use::Modal && key == QLatin1String("context")
                   && (value.isNull() || value.canConvert<QObject *>())) {
            options.context = value.value<QObject *>();
        } else {
            return refuse(key, value);
        }
    }
    return options;
}

// ---- ModalStackObserver ------------------------------------------------------------------

void ModalStackObserver::didPush(Route *route)
{
    m_routes.append(route);
    Q_EMIT changed();
}

// Takes the route out wherever it stands, since a modal may close from below another one. A route
// that is not in the list emits nothing, so a repeated call is harmless to listeners.
void ModalStackObserver::didPop(Route *route)
{
    if (m_routes.removeOne(route))
        Q_EMIT changed();
}

// The new route takes the old one's position, so modals above the page stay above it: [home, A,
// dialog] with A replaced by B becomes [home, B, dialog]. Without the old route in the list it
// goes on top.
void ModalStackObserver::didReplace(Route *newRoute, Route *oldRoute)
{
    const auto at = m_routes.indexOf(oldRoute);
    if (at >= 0)
        m_routes[at] = newRoute;
    else
        m_routes.append(newRoute);
    Q_EMIT changed();
}

void ModalStackObserver::didRemove(Route *route)
{
    didPop(route);
}

// An empty stack also reads true. The focus code relies on this: a false answer means there is a
// top route and it is a full page.
bool ModalStackObserver::isModalOnTop() const
{
    const Route *top = topRoute();
    return !top || !top->isFullPage();
}

// ---- RouteObserver -----------------------------------------------------------------------

void RouteObserver::didPush(Route *route, Route *previous)
{
    // Only a page covering a page counts. A dialog over a page, or a page opened over a dialog, is
    // not reported.
    if (route && previous && route->isFullPage() && previous->isFullPage())
        Q_EMIT didPushNext(previous, route->name());
}

void RouteObserver::didPop(Route *route, Route *previous)
{
    if (route && previous && route->isFullPage() && previous->isFullPage())
        Q_EMIT didPopNext(previous, route->name());
}

// ---- ScreenNavigator ---------------------------------------------------------------------

QCoro::Task<QVariant> ScreenNavigator::openForResult(QVariant component, QVariantMap properties,
                                                     RouteOptions options)
{
    // The arguments are taken by value because a coroutine's reference parameters could dangle
    // after its first suspension. A refused open yields an invalid QVariant, just as a close
    // without a result does.
    Route *route = open(component, properties, options);
    if (!route)
        co_return QVariant();
    co_return co_await route->result();
}

// ---- Navigator ---------------------------------------------------------------------------

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{
    connect(&m_modalStack, &ModalStackObserver::changed, this, &Navigator::topChanged);
}

// Views are deleted directly here, not with deleteLater, while the navigator's members still
// exist. The routes are its QObject children and go afterwards in the base destructor, where those
// still open release their awaiters.
Navigator::~Navigator()
{
    if (g_instance == this)
        g_instance = nullptr;
    for (Route *route : m_modalStack.routes()) {
        if (route->view())
            delete route->view();
    }
    for (const auto &view : std::as_const(m_dying))
        delete view.data();
    for (const auto &item : std::as_const(m_overlays))
        delete item.data();
}

void Navigator::setInstance(Navigator *navigator)
{
    g_instance = navigator;
}

Navigator *Navigator::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_instance);
    // Without this the QML engine would take the singleton for its own and delete it along with
    // itself.
    QJSEngine::setObjectOwnership(g_instance, QJSEngine::CppOwnership);
    return g_instance;
}

void Navigator::attachHost(QQuickItem *host)
{
    m_host = host;
}

// Compares first, so that an old host leaving after a new one has attached does not detach the new
// one.
void Navigator::detachHost(QQuickItem *host)
{
    if (m_host == host)
        m_host = nullptr;
}

void Navigator::setTransitionsEnabled(bool enabled)
{
    if (m_transitionsEnabled == enabled)
        return;
    m_transitionsEnabled = enabled;
    Q_EMIT transitionsEnabledChanged();
}

// Accepts a ready QQmlComponent, which is passed through and not cached, or a URL or string, which
// needs a host for its engine. Returns null when nothing can be loaded; the caller never owns the
// result.
QQmlComponent *Navigator::componentFor(const QVariant &component)
{
    if (auto *c = qobject_cast<QQmlComponent *>(component.value<QObject *>()))
        return c;
    QQmlEngine *engine = m_host ? qmlEngine(m_host) : nullptr;
    if (!engine)
        return nullptr;
    const QUrl url = component.canConvert<QUrl>() ? component.toUrl() : QUrl(component.toString());
    const QString key = url.toString();
    // One component is kept per URL text for the navigator's lifetime. One that fails to load is
    // deleted and not stored, so the next request tries again.
    if (auto *cached = m_components.value(key))
        return cached;
    auto *created = new QQmlComponent(engine, url, QQmlComponent::PreferSynchronous, this);
    if (created->isError()) {
        qCWarning(lcNav) << "cannot load" << key << created->errorString();
        delete created;
        return nullptr;
    }
    m_components.insert(key, created);
    return created;
}

// Creates in two steps, so that properties, context and route are in place before bindings settle
// and Component.onCompleted handlers run. Returns null on failure; the caller owns the object and
// puts it in the stack.
QObject *Navigator::createObject(const QVariant &component, const QVariantMap &properties, Route *route,
                                 QObject *screenContext)
{
    QQmlComponent *c = componentFor(component);
    if (!c)
        return nullptr;
    // The host's context is preferred, so that new screens see what the host sees; the component's
    // own creation context is the fallback.
    QQmlContext *context = m_host ? qmlContext(m_host) : nullptr;
    if (!context)
        context = c->creationContext();
    QObject *object = c->beginCreate(context);
    if (!object) {
        qCWarning(lcNav) << "cannot create" << c->url() << c->errorString();
        return nullptr;
    }
    c->setInitialProperties(object, properties);
    // The root knows its context and its route before anything inside it completes.
    contextScope::set(object, screenContext);
    // Items in a popup climb through visual parents and never meet the popup object itself, so its
    // root item gets the context as well.
    if (QQuickItem *content = popupContent(object); content && content->parentItem())
        contextScope::set(content->parentItem(), screenContext);
    if (route) {
        route->setView(object);
        // The route is not in the stack yet. While it is listed here routeOf() can still find it,
        // so code run by completeCreate() can ask for its own route.
        m_building.append(route);
    }
    c->completeCreate();
    if (route)
        m_building.removeOne(route);
    // Lifetimes are managed in C++ from here on; otherwise the JavaScript garbage collector could
    // take an object it believes nobody uses.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    return object;
}

QQuickItem *Navigator::createItem(const QVariant &component, const QVariantMap &properties, Route *route,
                                  QObject *context)
{
    QObject *object = createObject(component, properties, route, context);
    auto *item = qobject_cast<QQuickItem *>(object);
    // A popup or other plain object cannot be a page: it is deleted and null returned, after which
    // makePage deletes the route too.
    if (object && !item) {
        qCWarning(lcNav) << "a page must be an Item";
        delete object;
    }
    return item;
}

namespace {

// An explicit name wins, otherwise the file name up to its first dot: "screens/Home.qml" gives
// "Home", and "Home.tv.qml" gives "Home" as well.
QString nameFrom(const QVariant &component, const RouteOptions &options)
{
    if (!options.name.isEmpty())
        return options.name;
    if (auto *c = qobject_cast<QQmlComponent *>(component.value<QObject *>()))
        return c->url().fileName().section(QLatin1Char('.'), 0, 0);
    return QUrl(component.toString()).fileName().section(QLatin1Char('.'), 0, 0);
}

} // namespace

// Builds the page without touching the stack, so a failed load leaves the shown page and the focus
// as they were. Both halves of the pair are null on failure, and both are set on success.
std::pair<Route *, QQuickItem *> Navigator::makePage(const QVariant &component, const QVariantMap &properties,
                                                     const RouteOptions &options)
{
    auto *route = new Route(Route::Kind::Page, nameFrom(component, options), this);
    route->setAnimated(options.animated);
    route->setFadeMs(options.fadeMs);
    QQuickItem *item = createItem(component, properties, route, m_rootContext);
    if (!item) {
        delete route;
        return {nullptr, nullptr};
    }
    return {route, item};
}

Route *Navigator::push(const QVariant &component, const QVariantMap &properties, const RouteOptions &options)
{
    auto [route, item] = makePage(component, properties, options);
    return route ? pushRoute(route, item) : nullptr;
}

Route *Navigator::replace(const QVariant &component, const QVariantMap &properties,
                          const RouteOptions &options)
{
    auto [route, item] = makePage(component, properties, options);
    return route ? replaceRoute(route, item) : nullptr;
}

Route *Navigator::push(const QVariant &component, const QVariantMap &properties, const QVariantMap &options)
{
    const std::optional<RouteOptions> typed = RouteOptions::fromMap(options, RouteOptions::Use::Page);
    return typed ? push(component, properties, *typed) : nullptr;
}

Route *Navigator::replace(const QVariant &component, const QVariantMap &properties,
                          const QVariantMap &options)
{
    const std::optional<RouteOptions> typed = RouteOptions::fromMap(options, RouteOptions::Use::Page);
    return typed ? replace(component, properties, *typed) : nullptr;
}

Route *Navigator::open(const QVariant &component, const QVariantMap &properties, const QVariantMap &options)
{
    const std::optional<RouteOptions> typed = RouteOptions::fromMap(options, RouteOptions::Use::Modal);
    return typed ? open(component, properties, *typed) : nullptr;
}

Route *Navigator::replacePage(Route *page, const QVariant &component, const QVariantMap &properties,
                              const RouteOptions &options)
{
    // The page must be open and in the stack. This also guarantees that the loop below ends, as it
    // meets the page on its way down.
    if (!page || !page->isFullPage() || page->isClosed() || !m_modalStack.routes().contains(page))
        return nullptr;
    // What lies above the page closes first, without transitions (dialogs, a full-screen page).
    while (Route *top = topRoute()) {
        if (top == page)
            break;
        if (!top->isFullPage()) {
            closeRoute(top, {});
            continue;
        }
        m_modalStack.didPop(top);
        m_focusOnCoveredPage.remove(top);
        callHost("popItem", nullptr, true);
        // Closed before the page below hears of it, as in closeRoute.
        top->markClosed({});
        m_routeObserver.didPop(top, topRoute());
        destroyLater(top->view(), top);
        Q_EMIT pageClosed(top->name());
    }
    // Nothing lies above the page any more, so it is the topmost full page and therefore the one
    // that replaceRoute picks.
    return replace(component, properties, options);
}

// An explicit context wins, then the nearest one around the top view, then the root context. It
// must be asked before the new route is pushed, or the modal would be taken for its own opener.
QObject *Navigator::openerContext(const RouteOptions &options) const
{
    if (options.context)
        return options.context;
    const Route *top = topRoute();
    if (QObject *context = top ? contextScope::nearest(top->view()) : nullptr)
        return context;
    return m_rootContext;
}

Route *Navigator::open(const QVariant &component, const QVariantMap &properties, const RouteOptions &options)
{
    switch (options.kind) {
    case Route::Kind::Dialog:
    case Route::Kind::Sheet:
    case Route::Kind::Popup:
        break;
    default:
        qCWarning(lcNav).noquote() << "route refused:" << nameFrom(component, options) << "opened as"
                                   << options.kind << "is not a modal route";
        return nullptr;
    }
    // The window's content item becomes the parent unless the caller named one, so that the popup
    // lies over the whole window and not just over the host.
    QVariantMap props = properties;
    if (m_host && !props.contains(QStringLiteral("parent")) && m_host->window())
        props.insert(QStringLiteral("parent"), QVariant::fromValue(m_host->window()->contentItem()));
    auto *route = new Route(options.kind, nameFrom(component, options), this);
    route->setDismissible(options.dismissible);
    QObject *popup = createObject(component, props, route, openerContext(options));
    if (!popup) {
        delete route;
        return nullptr;
    }
    return openRoute(route, popup);
}

// QML functions without typed parameters take QVariants, so the arguments are wrapped. A null item
// means a function that takes only the immediate flag, as popItem does. Without a host nothing is
// called, while the stack still changes.
void Navigator::callHost(const char *function, QQuickItem *item, bool immediate, int fadeMs)
{
    if (!m_host)
        return;
    // The host picks the fade or its plain transitions for this one change.
    m_host->setProperty("fadeMs", immediate ? 0 : fadeMs);
    if (item) {
        QMetaObject::invokeMethod(m_host, function, Q_ARG(QVariant, QVariant::fromValue(item)),
                                  Q_ARG(QVariant, immediate));
    } else {
        QMetaObject::invokeMethod(m_host, function, Q_ARG(QVariant, immediate));
    }
}

// Must run before a new page is pushed, while the top route is still the one about to be covered.
// Only a control strictly inside the page is kept; in other cases an older entry is dropped, so
// that it cannot come back later.
void Navigator::rememberPageFocus()
{
    Route *top = topRoute();
    auto *page = top && top->isFullPage() ? qobject_cast<QQuickItem *>(top->view()) : nullptr;
    QQuickWindow *window = page ? page->window() : nullptr;
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    if (focused && focused != page && isAncestorOrSelf(page, focused))
        m_focusOnCoveredPage.insert(top, focused);
    else if (top)
        m_focusOnCoveredPage.remove(top);
}

void Navigator::focusUncoveredPage(Route *page)
{
    auto *item = page ? qobject_cast<QQuickItem *>(page->view()) : nullptr;
    if (!item)
        return;
    // take() also removes the entry, so it is used once. The QPointer is null if the control was
    // destroyed while the page was covered, and the page itself then gets the focus.
    const QPointer<QQuickItem> kept = m_focusOnCoveredPage.take(page);
    // The page may still be hidden by its transition: a control that is enabled and inside
    // the page takes the focus back, the page shows it once visible.
    if (kept && kept->isEnabled() && kept->activeFocusOnTab() && isAncestorOrSelf(item, kept))
        kept->forceActiveFocus(Qt::OtherFocusReason);
    else
        item->forceActiveFocus(Qt::OtherFocusReason);
}

// Runs queued, after the focus change that caused it, and so checks the stack afresh: by then a
// modal may have opened or the page may have the focus back.
void Navigator::focusBackOnTopPage()
{
    Route *top = topRoute();
    auto *item
        = top && top->isFullPage() && !isModalOnTop() ? qobject_cast<QQuickItem *>(top->view()) : nullptr;
    if (item && !item->hasActiveFocus())
        item->forceActiveFocus(Qt::OtherFocusReason);
}

Route *Navigator::pushRoute(Route *route, QQuickItem *item)
{
    // The order matters: the focus and the previous route are read while the old page is still on
    // top, and the stack is updated before the host is called, so code run by the host sees the
    // new page as top.
    rememberPageFocus();
    Route *previous = topRoute();
    route->setView(item);
    SpatialNavigator::attach(item);
    m_modalStack.didPush(route);
    m_routeObserver.didPush(route, previous);
    // The first page has nothing to slide over, so it appears at once whatever its options say.
    const bool firstPage = m_modalStack.count() == 1;
    callHost("pushItem", item, firstPage || !m_transitionsEnabled || !route->animated(), route->fadeMs());
    qCDebug(lcNav).noquote() << "page shown:" << route->name();
    if (!isModalOnTop())
        item->forceActiveFocus(Qt::OtherFocusReason);
    return route;
}

// Replaces the topmost full page, which may lie under open modals; these stay open and keep the
// focus. With no page in the stack it is a plain push.
Route *Navigator::replaceRoute(Route *route, QQuickItem *item)
{
    Route *old = nullptr;
    for (auto it = m_modalStack.routes().crbegin(); it != m_modalStack.routes().crend(); ++it) {
        if ((*it)->isFullPage()) {
            old = *it;
            break;
        }
    }
    if (!old)
        return pushRoute(route, item);
    route->setView(item);
    SpatialNavigator::attach(item);
    m_modalStack.didReplace(route, old);
    m_focusOnCoveredPage.remove(old);
    callHost("replaceItem", item, !m_transitionsEnabled || !route->animated());
    qCDebug(lcNav).noquote() << "page shown:" << route->name();
    old->markClosed({});
    // Follows callHost, so that the busy state read there already reflects a transition started by
    // this replacement.
    destroyLater(old->view(), old);
    Q_EMIT pageClosed(old->name());
    if (!isModalOnTop())
        item->forceActiveFocus(Qt::OtherFocusReason);
    return route;
}

// Prepares the popup completely before opening it: the focus is saved, the close policy set and
// the signals connected while it is still hidden.
Route *Navigator::openRoute(Route *route, QObject *popup)
{
    route->setView(popup);
    const bool dismissible = route->dismissible();
    if (m_host && m_host->window())
        m_focusBeforeModal.insert(route, m_host->window()->activeFocusItem());
    popup->setProperty("modal", true);
    popup->setProperty("focus", true);
    if (QQuickItem *content = popupContent(popup))
        content->setFocus(true); // so the focus reaches the item inside that asks for it
    popup->setProperty("closePolicy", dismissible ? kCloseOnEscape | kCloseOnPressOutside : kNoAutoClose);
    // Later changes of dismissible reach the open popup through this. The popup is the
    // connection's context, so it ends with the popup.
    connect(route, &Route::dismissibleChanged, popup, [route, popup] {
        popup->setProperty("closePolicy",
                           route->dismissible() ? kCloseOnEscape | kCloseOnPressOutside : kNoAutoClose);
    });
    const QMetaObject *meta = popup->metaObject();
    // Signals and slots are looked up by signature at run time, since the popup's class is not
    // available for a typed connect. An object lacking a signal yields an invalid method and is
    // left unconnected.
    const QMetaMethod hiding = meta->method(meta->indexOfSignal("aboutToHide()"));
    const QMetaMethod closed = meta->method(meta->indexOfSignal("closed()"));
    const QMetaMethod onHiding = metaObject()->method(metaObject()->indexOfSlot("popupAboutToHide()"));
    const QMetaMethod onClosed = metaObject()->method(metaObject()->indexOfSlot("popupClosed()"));
    if (hiding.isValid())
        connect(popup, hiding, this, onHiding);
    if (closed.isValid())
        connect(popup, closed, this, onClosed);
    // Popups swallow keys: the popup's own item needs directional focus too.
    SpatialNavigator::attach(route->rootItem());
    // On the stack before open(), so that whatever opening triggers already finds this route on
    // top.
    m_modalStack.didPush(route);
    QMetaObject::invokeMethod(popup, "open");
    return route;
}

void Navigator::popupAboutToHide()
{
    // The close has started (ours, or the popup's own: barrier tap, Escape while editing).
    for (Route *route : m_modalStack.routes()) {
        if (route->view() == sender()) {
            m_modalStack.didPop(route);
            // closeRoute leaves its result in this property before it asks the popup to close.
            // When the popup closes by itself the property is unset, and the awaiter gets an
            // invalid QVariant.
            route->markClosed(route->property("pendingResult"));
            restoreFocus();
            return;
        }
    }
}

// The second half of a popup's close, after any exit transition: its route left the stack and was
// marked closed at aboutToHide, so only the objects and the focus entry remain. Deletion is
// deferred because the popup is still emitting.
void Navigator::popupClosed()
{
    QObject *popup = sender();
    for (auto it = m_focusBeforeModal.begin(); it != m_focusBeforeModal.end(); ++it) {
        if (it.key()->view() == popup) {
            Route *route = it.key();
            m_focusBeforeModal.erase(it);
            route->deleteLater();
            break;
        }
    }
    popup->deleteLater();
    restoreFocus();
}

// Does nothing while a modal is on top or when the focus is already inside the page, so it can run
// at both aboutToHide and closed without moving a focus set in between.
void Navigator::restoreFocus()
{
    if (isModalOnTop())
        return;
    Route *top = topRoute();
    auto *page = top ? qobject_cast<QQuickItem *>(top->view()) : nullptr;
    if (!page)
        return;
    QQuickWindow *window = page->window();
    QQuickItem *focused = window ? window->activeFocusItem() : nullptr;
    if (focused && isAncestorOrSelf(page, focused))
        return;
    // The item that had the focus when the first modal route above this page opened.
    QQuickItem *previous = nullptr;
    for (auto it = m_focusBeforeModal.cbegin(); it != m_focusBeforeModal.cend(); ++it) {
        if (it.value() && isAncestorOrSelf(page, it.value()))
            previous = it.value();
    }
    if (previous)
        previous->forceActiveFocus(Qt::PopupFocusReason);
    else
        page->forceActiveFocus(Qt::PopupFocusReason);
}

void Navigator::pop(const QVariant &result)
{
    if (Route *top = topRoute())
        closeRoute(top, result);
}

// Works through the virtual-style interface alone: the bound of 1000 and the check for an
// unchanged top end the loop even if a navigator declines to pop.
void ScreenNavigator::popToRoot()
{
    // Each pop takes one route; stop when one does not.
    for (int left = 1000; left > 0 && canPop(); --left) {
        Route *top = topRoute();
        pop();
        if (topRoute() == top)
            break;
    }
}

// Closes from the top down, modals included: [home, A, B] loses B, then A, and stops at home. An
// unchanged top means the close was declined, which ends the loop.
void Navigator::popToRoot()
{
    // The pages in between go at once; the home page is shown without a run of transitions.
    while (m_modalStack.routes().size() > 1) {
        Route *top = topRoute();
        top->setAnimated(false);
        closeRoute(top, {});
        if (topRoute() == top)
            break;
    }
}

// Accepts the route or its view. A modal may be closed anywhere in the stack, but a page covered
// by something else is refused with false.
bool Navigator::close(QObject *routeOrView, const QVariant &result)
{
    for (Route *route : m_modalStack.routes()) {
        if (route == routeOrView || route->view() == routeOrView) {
            if (route->isFullPage() && route != topRoute())
                return false;
            closeRoute(route, result);
            return true;
        }
    }
    return false;
}

// A back request that the route may decline. False tells the caller that nothing was closed, which
// is also the answer for the last page.
bool Navigator::maybePop()
{
    Route *top = topRoute();
    if (!top || !top->mayPop())
        return false;
    if (top->isFullPage() && !canPop())
        return false;
    closeRoute(top, {});
    return true;
}

// A modal is asked to close and normally leaves the stack inside that call, through
// popupAboutToHide; a page is taken out here directly. The bottom page, or one that is not on top,
// stays.
void Navigator::closeRoute(Route *route, const QVariant &result)
{
    if (!route->isFullPage()) {
        // Must be stored before close() is invoked, because aboutToHide may read it during that
        // very call.
        route->setProperty("pendingResult", result);
        QMetaObject::invokeMethod(route->view(), "close");
        // A popup that is not shown yet emits no aboutToHide: leave the list all the same.
        if (m_modalStack.routes().contains(route)) {
            m_modalStack.didPop(route);
            route->markClosed(result);
            m_focusBeforeModal.remove(route);
            if (route->view())
                route->view()->deleteLater();
            route->deleteLater();
        }
        return;
    }
    if (m_modalStack.routes().size() <= 1 || route != topRoute())
        return;
    m_modalStack.didPop(route);
    // What the closing page builds or focuses as it slides out and goes (an autofocus of a
    // view made again as its size is let go of) takes the stack's focus from the page below:
    // the page below takes it back, with the control it had inside.
    if (auto *closing = qobject_cast<QQuickItem *>(route->view())) {
        connect(closing, &QQuickItem::focusChanged, this, [this](bool focus) {
            // Queued, so that the closing page finishes its own focus change before the page below
            // claims the focus.
            if (focus)
                QMetaObject::invokeMethod(this, &Navigator::focusBackOnTopPage, Qt::QueuedConnection);
        });
    }
    Route *previous = topRoute();
    callHost("popItem", nullptr, !m_transitionsEnabled || !route->animated(), route->fadeMs());
    // Closed before the page below hears of it, so what the closing page stores as it goes
    // (a title's progress) is there when the page below reads it again.
    route->markClosed(result);
    m_routeObserver.didPop(route, previous);
    destroyLater(route->view(), route);
    Q_EMIT pageClosed(route->name());
    m_focusOnCoveredPage.remove(route);
    if (previous && previous->isFullPage()) {
        qCDebug(lcNav).noquote() << "page shown again:" << previous->name();
        focusUncoveredPage(previous);
    }
}

// A page sliding out must stay alive until it is off screen, so its view waits in m_dying while
// the host is busy. With no transition running the list is flushed at once. The route object does
// not wait, only its view does.
void Navigator::destroyLater(QObject *view, Route *route)
{
    if (view)
        m_dying.append(view);
    route->deleteLater();
    const bool busy = m_host && m_host->property("busy").toBool();
    if (!busy)
        transitionsFinished();
}

// Closes the whole stack from the top without transitions, and unlike closeRoute it removes the
// last page too. It loops over a copy, as didRemove changes the list. Awaiters get an invalid
// result.
void Navigator::reset()
{
    const QList<Route *> routes = m_modalStack.routes();
    for (auto it = routes.crbegin(); it != routes.crend(); ++it) {
        Route *route = *it;
        m_modalStack.didRemove(route);
        m_focusBeforeModal.remove(route);
        m_focusOnCoveredPage.remove(route);
        route->markClosed({});
        if (QObject *view = route->view()) {
            if (!route->isFullPage())
                QObject::disconnect(view, nullptr, this, nullptr);
            view->deleteLater();
        }
        route->deleteLater();
    }
}

// Overlays have no route and are not part of the stack. The result is 0 when the host offers no
// layer or the item cannot be made. The layer replaces a parent given by the caller, unlike in
// open().
ScreenNavigator::OverlayHandle Navigator::insertOverlay(const QVariant &component,
                                                        const QVariantMap &properties)
{
    auto *layer = m_host ? m_host->property("overlayLayer").value<QQuickItem *>() : nullptr;
    if (!layer)
        return 0;
    QVariantMap props = properties;
    props.insert(QStringLiteral("parent"), QVariant::fromValue(layer));
    QQuickItem *item = createItem(component, props, nullptr, m_rootContext);
    if (!item)
        return 0;
    const OverlayHandle handle = m_nextOverlay++;
    m_overlays.insert(handle, item);
    return handle;
}

void Navigator::removeOverlay(OverlayHandle handle)
{
    // take() makes a second removal with the same handle do nothing, and the QPointer covers an
    // item that was destroyed by other means.
    const QPointer<QQuickItem> item = m_overlays.take(handle);
    if (!item)
        return;
    item->setVisible(false);
    item->deleteLater(); // an entry may remove itself from its own handler
}

void Navigator::transitionsFinished()
{
    // The list is emptied before it is walked, so views added later wait for their own turn. Those
    // destroyed meanwhile read as null and are skipped.
    const auto dying = std::exchange(m_dying, {});
    for (const auto &view : dying) {
        if (view)
            view->deleteLater();
    }
}

// Finds the route that an object belongs to in two stages: QObject parents up to the first Item,
// then visual parents up to a route's root item. Null when neither meets a route, as for an
// overlay.
Route *Navigator::routeOf(QObject *context) const
{
    // Includes routes still being built, so a component can find its route while it completes.
    const QList<Route *> routes = m_modalStack.routes() + m_building;
    QObject *object = context;
    while (object && !qobject_cast<QQuickItem *>(object)) {
        for (Route *route : routes) {
            // Catches a popup, or a plain object owned by one: the popup is no Item, so the visual
            // climb below would never meet it.
            if (route->view() == object)
                return route;
        }
        object = object->parent();
    }
    for (auto *item = qobject_cast<QQuickItem *>(object); item; item = item->parentItem()) {
        for (Route *route : routes) {
            if (route->rootItem() == item)
                return route;
        }
    }
    return nullptr;
}

} // namespace vorlu
