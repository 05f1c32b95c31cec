// The check a screen's asynchronous work makes after each wait: its owner still lives and its
// route's close has not started (a page in its exit transition is no longer shown). Take one
// before the co_await, test it after. GUI-thread only; cheap to copy.
#pragma once

#include "navigation/navigator.h"

#include <QObject>
#include <QPointer>

namespace vorlu {

class LifetimeGuard
{
public:
    // Reads false.
    LifetimeGuard() = default;
    // `route` may be null: then only the owner counts.
    LifetimeGuard(const QObject *owner, const Route *route)
        : m_owner(owner)
        , m_route(route)
        , m_hasRoute(route != nullptr)
    {}

    bool alive() const
    {
        if (!m_owner)
            return false;
        if (!m_hasRoute)
            return true;
        return m_route && !m_route->isClosed();
    }
    explicit operator bool() const { return alive(); }

private:
    QPointer<const QObject> m_owner;
    QPointer<const Route> m_route;
    bool m_hasRoute = false;
};

} // namespace vorlu
