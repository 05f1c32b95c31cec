// The root navigator and its route tracking: one route list (pages, dialogs, sheets, popups),
// one StackView for pages (driven through a QML host item), every modal route opened here.
// GUI-thread only. The Navigator owns its routes and the items and popups it creates.
#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSharedPointer>
#include <QUrl>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>

#include <qcorotask.h>

class QQmlComponent;

namespace vorlu {

// Carries a route's result to its awaiters; it outlives the route while someone waits.
class RouteCompletion : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void finished(const QVariant &result);
};

// One entry of the root navigator: a page (on the StackView) or a modal route (a Popup).
class Route : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Routes are made by the Navigator")
    Q_PROPERTY(Kind kind READ kind CONSTANT FINAL)
    Q_PROPERTY(QString name READ name CONSTANT FINAL)
    Q_PROPERTY(bool isFullPage READ isFullPage CONSTANT FINAL)
    Q_PROPERTY(bool dismissible READ dismissible WRITE setDismissible NOTIFY dismissibleChanged FINAL)
    Q_PROPERTY(bool animated READ animated CONSTANT FINAL)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT FINAL)
    Q_PROPERTY(bool closed READ isClosed NOTIFY finished FINAL)
    Q_PROPERTY(QObject *view READ view CONSTANT FINAL)
public:
    enum class Kind { Page, Dialog, Sheet, Popup };
    Q_ENUM(Kind)

    Route(Kind kind, const QString &name, QObject *parent = nullptr);
    ~Route() override;

    Kind kind() const { return m_kind; }
    QString name() const { return m_name; }
    // Full page routes are the pages; dialogs, sheets and popups are not.
    bool isFullPage() const { return m_kind == Kind::Page; }
    bool dismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible);
    bool animated() const { return m_animated; }
    void setAnimated(bool animated) { m_animated = animated; }
    // A page that fades in and out over this many milliseconds (its opacity follows the
    // route's animation both ways) instead of the plain page transition; 0: the plain one.
    int fadeMs() const { return m_fadeMs; }
    void setFadeMs(int ms) { m_fadeMs = qMax(0, ms); }
    bool isClosed() const { return m_closed; }
    QVariant resultValue() const { return m_result; }

    // The page item or the Popup object of this route (owned by the Navigator).
    QObject *view() const { return m_view; }
    void setView(QObject *view) { m_view = view; }
    // Top item of the route's tree: the page item, or the popup's own item.
    QQuickItem *rootItem() const;
    // Whether a text field (editable or not) lies in the route's tree.
    bool holdsTextField() const;

    // A page's own veto on closing (besides `dismissible`); true lets it close.
    void setPopGuard(std::function<bool()> guard) { m_popGuard = std::move(guard); }
    bool mayPop() const { return m_dismissible && (!m_popGuard || m_popGuard()); }

    // Completes with the route's result once its close has started (at once when closed).
    QCoro::Task<QVariant> result();

    // Called by the Navigator when the close starts.
    void markClosed(const QVariant &result);

Q_SIGNALS:
    void dismissibleChanged();
    void finished(const QVariant &result);

private:
    Kind m_kind;
    QString m_name;
    bool m_dismissible = true;
    bool m_animated = true;
    int m_fadeMs = 0;
    bool m_closed = false;
    QVariant m_result;
    QPointer<QObject> m_view;
    std::function<bool()> m_popGuard;
    QSharedPointer<RouteCompletion> m_completion;
};

// How a route is shown. Pages (push, replace) read name, animated and fadeMs; modal routes
// (open) read kind, name, dismissible and context. An empty name takes the file's base name.
struct RouteOptions
{
    // What open() makes: a dialog, a sheet or a popup (it refuses a page).
    Route::Kind kind = Route::Kind::Dialog;
    QString name;
    // Back, Escape and a tap on the barrier close the route.
    bool dismissible = true;
    // A page without a transition when false; a fade over fadeMs milliseconds instead of the
    // plain slide when above 0.
    bool animated = true;
    int fadeMs = 0;
    // The opener's screen context, which the modal route's root gets; none: the top route's.
    QObject *context = nullptr;

    // The map form QML passes. Pages: name (text), animated (bool), fade (milliseconds);
    // modal routes: kind ("dialog", "sheet", "popup"), name, dismissible (bool), context
    // (an object). None, with a log line, for a key the use does not know, a value of the
    // wrong type or an unknown kind: a misspelt option never falls back to a default.
    enum class Use { Page, Modal };
    static std::optional<RouteOptions> fromMap(const QVariantMap &map, Use use);
};

// Follows the root navigator's routes: which route is on top and whether it is modal.
class ModalStackObserver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One observer, owned by the Navigator")
    Q_PROPERTY(vorlu::Route *topRoute READ topRoute NOTIFY changed FINAL)
    Q_PROPERTY(bool isModalOnTop READ isModalOnTop NOTIFY changed FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
public:
    using QObject::QObject;

    void didPush(Route *route);
    void didPop(Route *route);
    void didReplace(Route *newRoute, Route *oldRoute);
    void didRemove(Route *route);

    const QList<Route *> &routes() const { return m_routes; }
    Route *topRoute() const { return m_routes.isEmpty() ? nullptr : m_routes.last(); }
    // True when a dialog, sheet or popup is on top, and when there is no route at all.
    bool isModalOnTop() const;
    int count() const { return int(m_routes.size()); }

Q_SIGNALS:
    void changed();

private:
    QList<Route *> m_routes;
};

// Route-aware pages subscribe with their own route to hear when a page above them closed.
class RouteObserver : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("One observer, owned by the Navigator")
public:
    using QObject::QObject;

    // Notifications of page routes only: `route` is the page that is shown again (or covered).
    void didPush(Route *route, Route *previous);
    void didPop(Route *route, Route *previous);

Q_SIGNALS:
    // `closedName` names the page route that closed above `route`.
    void didPopNext(vorlu::Route *route, const QString &closedName);
    void didPushNext(vorlu::Route *route, const QString &pushedName);
};

// What the key router needs of the navigator (a fake stands in for it in tests).
class NavigatorApi
{
public:
    virtual ~NavigatorApi() = default;
    virtual Route *topRoute() const = 0;
    virtual bool isModalOnTop() const = 0;
    virtual bool canPop() const = 0;
    // Closes the top route when its own rules let it; answers whether it closed.
    virtual bool maybePop() = 0;
    // The route whose tree holds `context` (an item, or an object below one), or none.
    virtual Route *routeOf(QObject *context) const = 0;
};

// What screens and shared controls ask of the root navigator: pages (push, replace, pop),
// modal routes opened and awaited, a route closed by identity, and overlay entries above every
// page. The Navigator implements it; tests use a recording fake.
class ScreenNavigator : public NavigatorApi
{
public:
    using OverlayHandle = qint64;

    // Pages and modal routes: `component` is a URL or a Component. None when no route was
    // made (open refuses a page kind).
    virtual Route *push(const QVariant &component, const QVariantMap &properties = {},
                        const RouteOptions &options = {})
        = 0;
    virtual Route *replace(const QVariant &component, const QVariantMap &properties = {},
                           const RouteOptions &options = {})
        = 0;
    virtual Route *open(const QVariant &component, const QVariantMap &properties = {},
                        const RouteOptions &options = {})
        = 0;
    // Replaces the given page (not only the top one): the routes above it close first, then
    // a new page takes its place. None when `page` is not an open page or no page was made.
    virtual Route *replacePage(Route *page, const QVariant &component, const QVariantMap &properties = {},
                               const RouteOptions &options = {})
        = 0;
    // Closes the top route with a result for its awaiters.
    virtual void pop(const QVariant &result = {}) = 0;
    // Closes every route above the first page (the home page), top first, without results.
    virtual void popToRoot();
    // Closes the given route (or the route of the given view); false when it is not open.
    virtual bool close(QObject *routeOrView, const QVariant &result = {}) = 0;

    // An entry of the overlay above every page; 0 when none could be made. Removing an entry
    // that is gone does nothing.
    virtual OverlayHandle insertOverlay(const QVariant &component, const QVariantMap &properties = {}) = 0;
    virtual void removeOverlay(OverlayHandle handle) = 0;

    // Tells page routes that a page above them closed.
    virtual RouteObserver *routeObserver() = 0;

    // Opens a modal route and completes with its result once its close starts: none (an
    // invalid QVariant) when no route was made or it closed without one (barrier, Back).
    QCoro::Task<QVariant> openForResult(QVariant component, QVariantMap properties = {},
                                        RouteOptions options = {});
};

// The root navigator. The QML host (a StackView and an overlay layer) attaches itself; without
// a host the route list still works (tests of the rules).
class Navigator : public QObject, public ScreenNavigator
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vorlu::RouteObserver *routeObserver READ routeObserver CONSTANT FINAL)
    Q_PROPERTY(vorlu::Route *topRoute READ topRoute NOTIFY topChanged FINAL)
    Q_PROPERTY(bool isModalOnTop READ isModalOnTop NOTIFY topChanged FINAL)
    Q_PROPERTY(int depth READ depth NOTIFY topChanged FINAL)
    Q_PROPERTY(bool transitionsEnabled READ transitionsEnabled WRITE setTransitionsEnabled NOTIFY
                   transitionsEnabledChanged FINAL)
public:
    // No default argument: QML must take the existing instance through create().
    explicit Navigator(QObject *parent);
    ~Navigator() override;

    // The process-wide navigator: QML's singleton is the one the composition root installs
    // (tests install their own).
    static void setInstance(Navigator *navigator);
    static Navigator *create(QQmlEngine *, QJSEngine *);

    RouteObserver *routeObserver() override { return &m_routeObserver; }

    // The screen context that every page and overlay root gets (a QObject: its type lives
    // above this layer); a modal route gets its opener's (option "context"), else the top
    // route's.
    void setRootContext(QObject *context) { m_rootContext = context; }

    // The QML host: an item with the properties `stackView` and `overlayLayer` and the
    // functions pushItem(item, immediate), replaceItem(item, immediate) and popItem(immediate).
    // Set by the host itself.
    Q_INVOKABLE void attachHost(QQuickItem *host);
    Q_INVOKABLE void detachHost(QQuickItem *host);
    QQuickItem *host() const { return m_host; }

    bool transitionsEnabled() const { return m_transitionsEnabled; }
    void setTransitionsEnabled(bool enabled);

    // Pages: `component` is a URL (string or QUrl) or a Component. Answers the new route, or
    // none when the page could not be made.
    Route *push(const QVariant &component, const QVariantMap &properties = {},
                const RouteOptions &options = {}) override;
    // Replaces the top page by a new page (one route in the old one's place).
    Route *replace(const QVariant &component, const QVariantMap &properties = {},
                   const RouteOptions &options = {}) override;
    // Modal routes: the component's root is a Popup (Dialog, Drawer).
    Route *open(const QVariant &component, const QVariantMap &properties = {},
                const RouteOptions &options = {}) override;
    Route *replacePage(Route *page, const QVariant &component, const QVariantMap &properties = {},
                       const RouteOptions &options = {}) override;
    // The same for QML, with the options as a map (RouteOptions::fromMap); options that do
    // not convert make no route. QML passes all three arguments.
    Q_INVOKABLE vorlu::Route *push(const QVariant &component, const QVariantMap &properties,
                                   const QVariantMap &options);
    Q_INVOKABLE vorlu::Route *replace(const QVariant &component, const QVariantMap &properties,
                                      const QVariantMap &options);
    Q_INVOKABLE vorlu::Route *open(const QVariant &component, const QVariantMap &properties,
                                   const QVariantMap &options);

    // Closes the top route unconditionally, with a result for its awaiters.
    Q_INVOKABLE void pop(const QVariant &result = {}) override;
    Q_INVOKABLE void popToRoot() override;
    // Closes a given route (a dialog closing itself); false when it is not open.
    Q_INVOKABLE bool close(QObject *routeOrView, const QVariant &result = {}) override;

    // Overlay entries: items in the host's overlay layer, with the root context.
    OverlayHandle insertOverlay(const QVariant &component, const QVariantMap &properties = {}) override;
    void removeOverlay(OverlayHandle handle) override;
    int overlayCount() const { return int(m_overlays.size()); }

    // NavigatorApi
    Route *topRoute() const override { return m_modalStack.topRoute(); }
    bool isModalOnTop() const override { return m_modalStack.isModalOnTop(); }
    Q_INVOKABLE bool canPop() const override { return m_modalStack.count() > 1; }
    Q_INVOKABLE bool maybePop() override;
    Q_INVOKABLE vorlu::Route *routeOf(QObject *context) const override;

    int depth() const { return m_modalStack.count(); }
    const QList<Route *> &routes() const { return m_modalStack.routes(); }

    // Closes every route at once (a new shell starts from its first screen).
    Q_INVOKABLE void reset();

    // Called by the host when the StackView has finished its transitions.
    Q_INVOKABLE void transitionsFinished();

Q_SIGNALS:
    void topChanged();
    void transitionsEnabledChanged();
    // A page route closed (after it left the list); `name` is its name.
    void pageClosed(const QString &name);

private Q_SLOTS:
    void popupAboutToHide();
    void popupClosed();

private:
    // Makes a route root: `route` (may be null) is known to routeOf() and the context is
    // tagged on the root before the root completes.
    QQuickItem *createItem(const QVariant &component, const QVariantMap &properties, Route *route,
                           QObject *context);
    QObject *createObject(const QVariant &component, const QVariantMap &properties, Route *route,
                          QObject *context);
    // A page route with its view, made from a push or replace call's arguments; null when the
    // view cannot be made.
    std::pair<Route *, QQuickItem *> makePage(const QVariant &component, const QVariantMap &properties,
                                              const RouteOptions &options);
    Route *pushRoute(Route *route, QQuickItem *item);
    Route *replaceRoute(Route *route, QQuickItem *item);
    Route *openRoute(Route *route, QObject *popup);
    QObject *openerContext(const RouteOptions &options) const;
    QQmlComponent *componentFor(const QVariant &component);
    void callHost(const char *function, QQuickItem *item, bool immediate, int fadeMs = 0);
    void closeRoute(Route *route, const QVariant &result);
    void restoreFocus();
    // Remembers the focus of the top page before another page covers it; gives it back (or
    // the page itself) when the page is on top again.
    void rememberPageFocus();
    void focusUncoveredPage(Route *page);
    // A page that is going took the stack's focus: the top page takes it back.
    void focusBackOnTopPage();
    void destroyLater(QObject *view, Route *route);

    ModalStackObserver m_modalStack;
    RouteObserver m_routeObserver;
    QPointer<QQuickItem> m_host;
    bool m_transitionsEnabled = true;
    QList<QPointer<QObject>> m_dying; // closed pages waiting for their exit transition
    QHash<Route *, QPointer<QQuickItem>> m_focusBeforeModal;
    // The item that had the focus on a page when another page covered it.
    QHash<Route *, QPointer<QQuickItem>> m_focusOnCoveredPage;
    QHash<QString, QQmlComponent *> m_components;
    QList<Route *> m_building; // routes whose root is being created
    QPointer<QObject> m_rootContext;
    QHash<OverlayHandle, QPointer<QQuickItem>> m_overlays;
    OverlayHandle m_nextOverlay = 1;
};

} // namespace vorlu
