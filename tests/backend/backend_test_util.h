// Small helpers of the backend tests: run a task to its end while the event loop turns,
// wait for a condition, run the python3-cryptography cross-check script.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>
#include <qcorotask.h>

// Compares two JSON values by their compact text: key order and number types count.
#define QCOMPARE_JSON(actual, expected)                                                                      \
    QCOMPARE(QString::fromStdString(nlohmann::ordered_json(actual).dump()),                                  \
             QString::fromStdString(nlohmann::ordered_json(expected).dump()))

namespace backend_test {

inline bool spinUntil(const std::function<bool()> &done, int realMs = 10'000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < realMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A task started now and collected later (so a test can move virtual time while it runs).
template<typename T>
struct Pending
{
    std::shared_ptr<std::optional<T>> state = std::make_shared<std::optional<T>>();
    std::shared_ptr<QCoro::Task<void>> wrapper;

    bool done() const { return state->has_value(); }
    // Waits up to `realMs`; on time-out the task is kept alive (it may still resume later).
    std::optional<T> wait(int realMs = 10'000)
    {
        spinUntil([this] { return done(); }, realMs);
        if (!done())
            new std::shared_ptr<QCoro::Task<void>>(wrapper);
        return *state;
    }
};

template<typename T>
Pending<T> start(QCoro::Task<T> task)
{
    Pending<T> p;
    auto wrapper = [](QCoro::Task<T> t, std::shared_ptr<std::optional<T>> s) -> QCoro::Task<void> {
        *s = co_await std::move(t);
    };
    p.wrapper = std::make_shared<QCoro::Task<void>>(wrapper(std::move(task), p.state));
    return p;
}

// Runs `task` until it completes; none after `realMs` of real time.
template<typename T>
std::optional<T> run(QCoro::Task<T> task, int realMs = 10'000)
{
    return start(std::move(task)).wait(realMs);
}

inline bool runVoid(QCoro::Task<void> task, int realMs = 10'000)
{
    auto done = std::make_shared<bool>(false);
    auto wrapper = [](QCoro::Task<void> t, std::shared_ptr<bool> d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    };
    auto w = std::make_shared<QCoro::Task<void>>(wrapper(std::move(task), done));
    spinUntil([&] { return *done; }, realMs);
    if (!*done)
        new std::shared_ptr<QCoro::Task<void>>(w);
    return *done;
}

// Runs tests/backend/crosscheck.py with one JSON request; none when python fails.
inline std::optional<nlohmann::ordered_json> crosscheck(const nlohmann::ordered_json &request)
{
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral(VORLU_TEST_SOURCE_DIR "/backend/crosscheck.py")});
    if (!python.waitForStarted(10'000))
        return std::nullopt;
    python.write(QByteArray::fromStdString(request.dump()));
    python.closeWriteChannel();
    if (!python.waitForFinished(30'000) || python.exitCode() != 0) {
        qWarning("crosscheck.py: %s", python.readAllStandardError().constData());
        return std::nullopt;
    }
    try {
        return nlohmann::ordered_json::parse(python.readAllStandardOutput().toStdString());
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace backend_test
