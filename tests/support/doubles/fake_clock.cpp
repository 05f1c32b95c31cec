/*
 * Runs scheduled callbacks in virtual time: callAfter() files them by due time and id, and
 * advance() takes them out from the earliest on, equal times in order of scheduling.
 */
#include "fake_clock.h"

namespace vorlu {

FakeClock::FakeClock(qint64 epochMs, qint64 monotonicMs)
    : m_epoch(epochMs)
    , m_mono(monotonicMs)
{}

quint64 FakeClock::callAfter(qint64 ms, QObject *context, std::function<void()> fn)
{
    const quint64 id = m_nextId++;
    m_pending.emplace(std::make_pair(m_mono + std::max<qint64>(ms, 0), id),
                      Pending{m_mono + ms, QPointer<QObject>(context), context != nullptr, std::move(fn)});
    return id;
}

void FakeClock::cancel(quint64 id)
{
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->first.second == id) {
            m_pending.erase(it);
            return;
        }
    }
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_mono + std::max<qint64>(ms, 0);
    while (!m_pending.empty() && m_pending.begin()->first.first <= target) {
        // Taken out before it runs, so the callback may schedule or cancel others. With a 250 ms
        // tick that rearms itself, advance(600) fires at 250 and 500 and leaves 750 waiting.
        auto node = m_pending.extract(m_pending.begin());
        const qint64 due = node.key().first;
        m_epoch += due - m_mono;
        m_mono = due;
        Pending &p = node.mapped();
        if (p.hasContext && !p.context)
            continue;
        p.fn();
    }
    m_epoch += target - m_mono;
    m_mono = target;
}

} // namespace vorlu
