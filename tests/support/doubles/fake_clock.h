// Virtual time for tests: nothing fires until advance() moves the clocks past a due time.
#pragma once

#include "utils/clock.h"

#include <QPointer>
#include <algorithm>
#include <functional>
#include <map>

namespace vorlu {

class FakeClock : public Clock
{
public:
    explicit FakeClock(qint64 epochMs = 1'700'000'000'000, qint64 monotonicMs = 1'000'000);

    qint64 monotonicMs() const override { return m_mono; }
    qint64 epochMs() const override { return m_epoch; }
    quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) override;
    void cancel(quint64 id) override;

    // Moves both clocks forward, firing due callbacks in order (each at its own due time).
    void advance(qint64 ms);
    // Sets the wall clock only (the monotonic clock never jumps).
    void setEpochMs(qint64 epochMs) { m_epoch = epochMs; }
    int pendingCount() const { return int(m_pending.size()); }
    // Whether a callback is due at the monotonic time `ms` (a timeout armed for then).
    bool hasDueAt(qint64 ms) const
    {
        return std::any_of(m_pending.cbegin(), m_pending.cend(),
                           [ms](const auto &entry) { return entry.first.first == ms; });
    }

private:
    struct Pending
    {
        qint64 due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    qint64 m_epoch;
    qint64 m_mono;
    quint64 m_nextId = 1;
    std::multimap<std::pair<qint64, quint64>, Pending> m_pending; // (due, id) → callback
};

} // namespace vorlu
