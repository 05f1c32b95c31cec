/*
 * Runs a page state's life from start to a single disposal. Starting binds the context, item and
 * route, hooks up the signals that end the state, then calls ready() and queues the first-frame
 * step. A closing or destroyed route, or a destroyed item, leads to dispose(), which removes
 * remote keys and stops timers before the derived class cleans up. The flags and guarded pointers
 * set along the way decide whether the state still counts as shown, which later callbacks check
 * before acting.
 */
#include "widgets/kit/screen_state.h"

#include "navigation/frames.h"
#include "utils/clock.h"
#include "widgets/kit/screen_context.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcScreenContext)

namespace vorlu {

ScreenState::ScreenState(QObject *parent)
    : QObject(parent)
{}

ScreenState::~ScreenState()
{
    // Derived parts are gone here: only the base's own registrations are left to remove.
    if (m_router) {
        // Empty if dispose() has run, since that takes the list; handles remain only when the
        // state is destroyed first.
        for (RemoteHandle handle : std::as_const(m_remote))
            m_router->unregisterHandlers(handle);
    }
}

void ScreenState::setItem(QQuickItem *item)
{
    if (m_item == item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
}

bool ScreenState::isShown() const
{
    if (!m_started || m_disposed || !m_item)
        return false;
    // m_hasRoute tells a state that never had a route, which stays shown, from one whose route was
    // deleted and left m_route null.
    return !m_hasRoute || (m_route && !m_route->isClosed());
}

LifetimeGuard ScreenState::guard() const
{
    if (!isShown())
        return {};
    return LifetimeGuard(this, m_route);
}

void ScreenState::componentComplete()
{
    if (!m_item) {
        // An item set from QML beforehand is kept; the walk stops at the first ancestor that is
        // one.
        for (QObject *object = parent(); object && !m_item; object = object->parent())
            m_item = qobject_cast<QQuickItem *>(object);
    }
    ScreenContext *context = ScreenContext::of(this);
    if (!context) {
        qCWarning(lcScreenContext) << metaObject()->className() << "has no screen context; it stays idle";
        return;
    }
    start(*context, m_item);
}

void ScreenState::start(ScreenContext &context, QQuickItem *item)
{
    if (m_started)
        return;
    // Set before ready() runs, so a nested or repeated start() is ignored and the first context
    // stays bound.
    m_started = true;
    m_context = &context;
    setItem(item);
    m_router = context.remote;
    if (context.navigator && item)
        m_route = context.navigator->routeOf(item);
    m_hasRoute = m_route != nullptr;
    if (m_route) {
        connect(m_route, &Route::finished, this, &ScreenState::routeClosing);
        // A route may be deleted without a close (the navigator goes first).
        connect(m_route, &QObject::destroyed, this, &ScreenState::routeClosing);
        if (RouteObserver *observer = context.navigator->routeObserver()) {
            // The observer reports for every route, so the handler filters for this state's own.
            connect(observer, &RouteObserver::didPopNext, this, [this](Route *route, const QString &name) {
                if (route == m_route && isShown())
                    pageAboveClosed(name);
            });
        }
    }
    // Qt clears QPointers before emitting destroyed, so item() is already null when disposing()
    // runs from here.
    if (item)
        connect(item, &QObject::destroyed, this, &ScreenState::dispose);
    ready();
    if (context.frames && item && isShown()) {
        // The frame callback may run after the state is deleted or closed, hence the guarded
        // pointer and the second isShown() test.
        QPointer<ScreenState> self(this);
        context.frames->afterNextFrame(item, [self] {
            if (self && self->isShown())
                self->afterFirstFrame();
        });
    }
}

ScreenState::RemoteHandle ScreenState::registerRemote(RemoteHandlers handlers)
{
    // A result of 0 means nothing was registered.
    if (!m_router || m_disposed)
        return 0;
    const RemoteHandle handle = m_router->registerHandlers(m_route, std::move(handlers));
    m_remote.append(handle);
    return handle;
}

void ScreenState::unregisterRemote(RemoteHandle handle)
{
    // Unknown or already removed handles stop here, so the router is asked at most once per
    // handle.
    if (!m_remote.removeOne(handle))
        return;
    if (m_router)
        m_router->unregisterHandlers(handle);
}

void ScreenState::routeClosing()
{
    Q_EMIT shownChanged();
    dispose();
}

void ScreenState::dispose()
{
    if (m_disposed)
        return;
    // Set first so that a nested dispose() returns at once and isShown() is already false inside
    // disposing().
    m_disposed = true;
    // The list is emptied before the router is called, so an unregisterRemote() made meanwhile
    // finds nothing to remove twice.
    const QList<RemoteHandle> handles = std::exchange(m_remote, {});
    if (m_router) {
        for (RemoteHandle handle : handles)
            m_router->unregisterHandlers(handle);
    }
    // Only timers parented directly to the state are found; one parented elsewhere must be stopped
    // in disposing().
    const auto timers = findChildren<ClockTimer *>(Qt::FindDirectChildrenOnly);
    for (ClockTimer *timer : timers)
        timer->stop();
    disposing();
    Q_EMIT shownChanged();
}

} // namespace vorlu
