/*
 * Records wake-lock and brightness requests, and signals a lifecycle change only when the state
 * differs.
 */
#include "fake_platform.h"

namespace vorlu {

void FakeWakeLock::enable(const void *holder)
{
    m_calls.append(QStringLiteral("enable"));
    // Holders form a set: enabling twice needs one disable.
    m_holders.insert(holder);
}

void FakeWakeLock::disable(const void *holder)
{
    m_calls.append(QStringLiteral("disable"));
    m_holders.remove(holder);
}

void FakeLifecycle::setState(State state)
{
    if (state != m_state) {
        m_state = state;
        emit stateChanged(state);
    }
}

QCoro::Task<std::optional<double>> FakeBrightness::current()
{
    co_return m_current;
}

QCoro::Task<void> FakeBrightness::set(double value)
{
    m_set.append(value);
    // An empty reading stays empty, so current() keeps failing.
    if (m_current)
        m_current = value;
    co_return;
}

} // namespace vorlu
