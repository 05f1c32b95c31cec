// Helpers of the catalogue tests: run a task to completion on the event loop; for time-outs,
// move virtual time forward once, as soon as a condition holds (e.g. the fixture has seen the
// request that will never be answered).
#pragma once

#include "fake_clock.h"
#include "utils/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu::test {

struct ClockStep
{
    FakeClock *clock = nullptr;
    std::function<bool()> when; // advance once this holds
    qint64 ms = 16'000;
};

template<typename T>
T runTask(QCoro::Task<T> task, ClockStep step = {}, int wallLimitMs = 10'000)
{
    std::optional<T> result;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<void> {
        out = co_await std::move(t);
    }(std::move(task), result);
    bool stepped = false;
    QElapsedTimer wall;
    wall.start();
    while (!result && wall.elapsed() < wallLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (step.clock && !stepped && step.when && step.when()) {
            step.clock->advance(step.ms);
            stepped = true;
        }
        QThread::msleep(1);
    }
    if (!result)
        qFatal("task did not finish");
    return std::move(*result);
}

inline void runTask(QCoro::Task<void> task, ClockStep step = {})
{
    runTask(
        [](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)),
        std::move(step));
}

} // namespace vorlu::test
