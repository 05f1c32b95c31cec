// Time source and scheduler for every timer, time-out and delay. Production code takes a
// Clock& from its owner (the composition root passes the system clock); tests pass a virtual
// clock and advance it.
// Intervals use monotonicMs(); wall-clock dates come from epochMs(). GUI-thread only.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <functional>
#include <map>

#include <qcorotask.h>

namespace vorlu {

class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds on a clock that never jumps; only differences mean anything.
    virtual qint64 monotonicMs() const = 0;
    // The same clock in microseconds (key timing).
    virtual qint64 monotonicUs() const { return monotonicMs() * 1000; }
    // Wall clock, milliseconds since the Unix epoch.
    virtual qint64 epochMs() const = 0;
    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(epochMs()); }

    // Calls `fn` once after `ms` (>= 0) on the calling thread, unless cancelled or `context`
    // was destroyed first. Returns an id for cancel(); ids are never 0.
    virtual quint64 callAfter(qint64 ms, QObject *context, std::function<void()> fn) = 0;
    virtual void cancel(quint64 id) = 0;

    // Suspends the awaiting coroutine for `ms`.
    QCoro::Task<void> sleep(qint64 ms);

    // The real clock of the process.
    static Clock &system();
};

// A QTimer-like timer on a Clock: single-shot or repeating, restartable.
class ClockTimer : public QObject
{
    Q_OBJECT
public:
    explicit ClockTimer(Clock &clock, QObject *parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void setInterval(qint64 ms) { m_intervalMs = ms; }
    qint64 interval() const { return m_intervalMs; }
    bool isActive() const { return m_id != 0; }

    void start();
    void start(qint64 ms);
    void stop();

Q_SIGNALS:
    void timeout();

private:
    void arm();

    Clock &m_clock;
    qint64 m_intervalMs = 0;
    bool m_singleShot = false;
    quint64 m_id = 0;
};

} // namespace vorlu
