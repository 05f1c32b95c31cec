// Helpers of the catalogue tests: run a task to completion, optionally advancing virtual time
// while it waits (for time-outs).
#pragma once

#include "utils/clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <optional>

#include <qcorotask.h>

namespace vorlu::test {

template<typename T>
T runTask(QCoro::Task<T> task, FakeClock *clock = nullptr, qint64 stepMs = 1000, int wallLimitMs = 10'000)
{
    std::optional<T> result;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> &out) -> QCoro::Task<void> {
        out = co_await std::move(t);
    }(std::move(task), result);
    QElapsedTimer wall;
    wall.start();
    while (!result && wall.elapsed() < wallLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (clock)
            clock->advance(stepMs);
        QThread::msleep(1);
    }
    if (!result)
        qFatal("task did not finish");
    return std::move(*result);
}

inline void runTask(QCoro::Task<void> task, FakeClock *clock = nullptr, qint64 stepMs = 1000)
{
    runTask(
        [](QCoro::Task<void> t) -> QCoro::Task<bool> {
            co_await std::move(t);
            co_return true;
        }(std::move(task)),
        clock, stepMs);
}

} // namespace vorlu::test
