// Base of every screen and sheet state: the page item it draws on, its route, whether it is
// still shown, a lifetime guard for its asynchronous work, a step after the page's first
// frame, remote-control keys owned by the state (so they outlive a switch of the layout's
// view) and removed at close, and a hook for pages closing above its own. Declared inside its
// page's QML (or started from C++ with start()); it reads the page's screen context when
// completed, before any work. GUI-thread only; owned by its page item.
#pragma once

#include "navigation/lifetime_guard.h"
#include "navigation/tv_remote.h"
#include "widgets/kit/screen_context.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>

namespace vorlu {

class ScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem *item READ item WRITE setItem NOTIFY itemChanged FINAL)
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged FINAL)
public:
    using RemoteHandle = TvRemoteScopeState::Handle;

    explicit ScreenState(QObject *parent = nullptr);
    ~ScreenState() override;

    // The page item (default: the nearest item among the state's QObject parents).
    QQuickItem *item() const { return m_item; }
    void setItem(QQuickItem *item);
    // Null until started.
    ScreenContext *context() const { return m_context; }
    Route *route() const { return m_route; }
    // Started, not disposed, its item alive and its route's close not started.
    bool isShown() const;
    // Take before each co_await; reads false once the state is gone or its route is closing.
    LifetimeGuard guard() const;

    // Keys of the state's route, removed by handle when the route's close starts.
    RemoteHandle registerRemote(RemoteHandlers handlers);
    void unregisterRemote(RemoteHandle handle);
    int remoteCount() const { return int(m_remote.size()); }

    // Releases the state's work once: at the start of its route's close, or when its item goes
    // (whichever comes first); later calls do nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // What componentComplete does, for C++ hosts and tests: binds the state to `context` and
    // `item` (its route is looked up through the context's navigator), runs ready() and asks
    // for the after-first-frame step.
    void start(ScreenContext &context, QQuickItem *item);

Q_SIGNALS:
    void itemChanged();
    void shownChanged();

protected:
    // The context is known and the page is being built: start timers and loads here.
    virtual void ready() {}
    // Once, after the page's first frame, while it is shown.
    virtual void afterFirstFrame() {}
    // A page route above this state's own closed (`name` names it).
    virtual void pageAboveClosed(const QString &name) { Q_UNUSED(name) }
    // Part of dispose(): release what the state holds (its timers are already stopped).
    virtual void disposing() {}

    void classBegin() override {}
    void componentComplete() override;

private:
    void routeClosing();

    QPointer<QQuickItem> m_item;
    QPointer<ScreenContext> m_context;
    QPointer<Route> m_route;
    bool m_hasRoute = false;
    bool m_started = false;
    bool m_disposed = false;
    QList<RemoteHandle> m_remote;
    QPointer<TvRemoteScopeState> m_router;
};

} // namespace vorlu
