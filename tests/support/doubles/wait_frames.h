// Waits for a window to draw: waitForFrames() asks the window for frames until it has presented
// `count` new ones since the call, so that what was changed before it (a binding, a polish, an
// animation's next step) is on screen. A frame that was already under way when the call came
// does not count. Fails (answers false, or records a test failure through WAIT_FRAMES) when the
// window draws too few within the time: a hidden or unexposed window draws nothing. GUI thread.
#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>

namespace vorlu::test {

// Answers whether the window presented `count` frames that began after this call within `timeoutMs`.
[[nodiscard]] inline bool waitForFrames(QQuickWindow *window, int count = 2, int timeoutMs = 5000)
{
    if (!window || !window->isVisible())
        return false;
    if (count <= 0)
        return true;
    // Only a swap that follows a sync begun after the call counts: with the threaded render loop a
    // frame synchronised before it may still be rendering (the GUI thread is blocked during a sync,
    // so none is under way now). Both signals may come on the render thread, so they are counted
    // there and the count is read here; the counters outlive a signal that comes late.
    struct Counts
    {
        std::atomic<bool> synced{false};
        std::atomic<int> swapped{0};
    };
    auto counts = std::make_shared<Counts>();
    QPointer<QQuickWindow> guard(window);
    QEventLoop loop;
    QObject context;
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, &context, [counts] { counts->synced = true; },
        Qt::DirectConnection);
    QPointer<QEventLoop> waiting(&loop);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context,
        [counts, waiting, guard, count] {
            // A frame begun before the call does not count, but asks for the next one.
            if (counts->synced.exchange(false))
                ++counts->swapped;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [counts, waiting, guard, count] {
                    if (!waiting)
                        return;
                    if (counts->swapped.load() >= count)
                        waiting->quit();
                    else if (guard)
                        guard->update();
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    timeout.start(timeoutMs);
    window->update();
    loop.exec();
    if (guard)
        QObject::disconnect(window, nullptr, &context, nullptr);
    // As QTest::qWait does: objects let go of while waiting are deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return guard && counts->swapped.load() >= count;
}

// Asks the window for frames until `done` holds, each frame drawn before the next check; false
// when it does not hold within `timeoutMs`.
template<typename Done>
[[nodiscard]] bool waitForFramesUntil(QQuickWindow *window, Done done, int timeoutMs = 5000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()
            || !waitForFrames(window, 1, int(std::max<qint64>(1, deadline.remainingTime()))))
            return done();
    }
    return true;
}

// What runs at or under an item: animations that come to an end (a transition, an animator, a
// group, a list moving on its own) and ones that loop for ever (a spinner). Animations are found
// among the items' own objects; a group tells for the animations in it.
struct RunningAnimations
{
    bool ending = false;
    bool looping = false;
};

inline void collectRunningAnimations(QObject *object, RunningAnimations &out)
{
    if (object->inherits("QQuickAbstractAnimation")) {
        if (object->property("running").toBool())
            (object->property("loops").toInt() >= 1 ? out.ending : out.looping) = true;
        return;
    }
    for (QObject *child : object->children()) {
        // Items are visited through the item tree, so hidden ones are skipped.
        if (!child->isQuickItemType())
            collectRunningAnimations(child, out);
    }
}
inline void collectRunningAnimations(QQuickItem *root, RunningAnimations &out)
{
    if (!root || !root->isVisible())
        return;
    // A list or flickable moving on its own (a flick, its return to bounds) runs no animation
    // object, and takes the next tap to stop.
    if (root->inherits("QQuickFlickable") && root->property("moving").toBool())
        out.ending = true;
    collectRunningAnimations(static_cast<QObject *>(root), out);
    for (QQuickItem *child : root->childItems())
        collectRunningAnimations(child, out);
}
inline RunningAnimations runningAnimations(QQuickItem *root)
{
    RunningAnimations out;
    collectRunningAnimations(root, out);
    return out;
}
inline bool endingAnimationRunning(QQuickItem *root)
{
    return runningAnimations(root).ending;
}

// Waits until the window's look holds still: what was changed is drawn, no animation that ends
// runs any more (see above), and then the window either draws nothing on its own for `quietMs`
// or has drawn `settleFrames` more frames. A Behavior's animation tells nobody that it runs but
// keeps the window drawing for its few hundred milliseconds, which the frames cover; a spinner
// or a picture redrawn all the time never lets the window go quiet. False when that does not
// come within `timeoutMs` or the window draws nothing.
[[nodiscard]] inline bool waitForStill(QQuickWindow *window, int timeoutMs = 5000, int quietMs = 100,
                                       int settleFrames = 16)
{
    if (!waitForFrames(window, 1, timeoutMs)
        || !QTest::qWaitFor([window] { return !endingAnimationRunning(window->contentItem()); }, timeoutMs))
        return false;
    auto swaps = std::make_shared<std::atomic<int>>(0);
    QObject context;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &context, [swaps] { ++*swaps; }, Qt::DirectConnection);
    int seen = 0;
    QElapsedTimer quiet;
    quiet.start();
    const bool still = QTest::qWaitFor(
        [&] {
            const int now = swaps->load();
            if (now >= settleFrames)
                return true;
            if (now != seen) {
                seen = now;
                quiet.restart();
            }
            return quiet.elapsed() >= quietMs;
        },
        timeoutMs);
    QObject::disconnect(window, nullptr, &context, nullptr);
    return still;
}

inline bool recordFrames(QQuickWindow *window, int count, const char *expr, const char *file, int line)
{
    return QTest::qVerify(waitForFrames(window, count), expr, "the window did not draw the frames in time",
                          file, line);
}

} // namespace vorlu::test

// Fails the test (and returns from it) unless the window draws `count` new frames in time.
#define WAIT_FRAMES(window, count)                                                                           \
    do {                                                                                                     \
        if (!vorlu::test::recordFrames((window), (count), "waitForFrames(" #window ", " #count ")",          \
                                       __FILE__, __LINE__))                                                  \
            return;                                                                                          \
    } while (false)
