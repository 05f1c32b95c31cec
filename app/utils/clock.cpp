/*
 * Implements the clock on Qt timers, plus an awaitable sleep and a restartable timer built on
 * callAfter and cancel. Each SystemClock callback owns one single-shot QTimer, kept in a map by id
 * until it fires or is cancelled. ClockTimer holds at most one such id and repeats by asking for a
 * new callback each round, so it works on any Clock.
 */
#include "utils/clock.h"

#include <QElapsedTimer>
#include <QTimer>
#include <qcorosignal.h>
#include <unordered_map>

namespace vorlu {

namespace {

// Emits once; lets a coroutine await a Clock callback.
class Wakeup : public QObject
{
    Q_OBJECT
Q_SIGNALS:
    void fired();
};

class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }

    qint64 monotonicMs() const override { return m_elapsed.elapsed(); }
    qint64 monotonicUs() const override { return m_elapsed.nsecsElapsed() / 1000; }
    qint64 epochMs() const override { return QDateTime::currentMSecsSinceEpoch(); }

    quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) override
    {
        // Ids start at 1, which leaves 0 free for ClockTimer to mean "not running".
        const quint64 id = m_nextId++;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        // A guard is null both for no context and for a destroyed one; this tells them apart, so
        // callbacks without a context still run.
        const bool hasContext = context != nullptr;
        QPointer<QObject> guard(context);
        QObject::connect(timer, &QTimer::timeout, timer,
                         [this, id, timer, hasContext, guard, fn = std::move(fn)] {
                             // Removed before fn runs, so cancelling this id from inside fn finds
                             // nothing and does no harm.
                             m_timers.erase(id);
                             timer->deleteLater();
                             if (hasContext && !guard)
                                 return;
                             fn();
                         });
        if (context)
            QObject::connect(context, &QObject::destroyed, timer, [this, id] { cancel(id); });
        m_timers.emplace(id, timer);
        // QTimer takes an int: a negative delay becomes 0, and one above 2147483647 ms is
        // shortened to that.
        timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
        return id;
    }

    void cancel(quint64 id) override
    {
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        it->second->stop();
        it->second->deleteLater();
        m_timers.erase(it);
    }

private:
    QElapsedTimer m_elapsed;
    quint64 m_nextId = 1;
    std::unordered_map<quint64, QTimer *> m_timers;
};

} // namespace

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QCoro::Task<void> Clock::sleep(qint64 ms)
{
    Wakeup wakeup;
    // The local object is the context, so if the coroutine is destroyed while waiting, the
    // callback that refers to it is dropped.
    callAfter(ms, &wakeup, [&wakeup] { Q_EMIT wakeup.fired(); });
    co_await qCoro(&wakeup, &Wakeup::fired);
}

ClockTimer::ClockTimer(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
{}

ClockTimer::~ClockTimer()
{
    stop();
}

void ClockTimer::start()
{
    // Cancels the pending callback first; otherwise a restart would leave two running, with only
    // the newer id known.
    stop();
    arm();
}

void ClockTimer::start(qint64 ms)
{
    m_intervalMs = ms;
    start();
}

void ClockTimer::stop()
{
    if (m_id != 0) {
        m_clock.cancel(m_id);
        m_id = 0;
    }
}

void ClockTimer::arm()
{
    m_id = m_clock.callAfter(m_intervalMs, this, [this] {
        // The id is spent once the callback runs. A repeating timer is armed again before the
        // signal, so a slot that calls stop() cancels the next round; a single-shot one is already
        // inactive there and may be started anew.
        m_id = 0;
        if (!m_singleShot)
            arm();
        Q_EMIT timeout();
    });
}

} // namespace vorlu

#include "clock.moc"
