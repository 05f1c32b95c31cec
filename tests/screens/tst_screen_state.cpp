// The screen state base on virtual time and frames: a sample state's timers, first-frame step
// and awaited dialog run the same every time and do nothing once its page closes; the
// lifetime guard's table; keys owned by the state; dispose runs once; dropped tasks.
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "log_capture.h"
#include "navigation/tv_remote.h"
#include "utils/clock.h"
#include "utils/deferred.h"
#include "utils/logging.h"
#include "utils/race_timeout.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/screen_state.h"

#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// A delay loop, a repeating timer, an after-first-frame step that asks a dialog, and a push
// on a "yes". Every change it makes lands in `log`.
class SampleState : public ScreenState
{
public:
    QStringList log;
    int disposals = 0;

protected:
    void ready() override
    {
        m_start = context()->clock->monotonicMs();
        auto *timer = new ClockTimer(*context()->clock, this);
        timer->setInterval(400);
        connect(timer, &ClockTimer::timeout, this, [this] { log << QStringLiteral("tick@%1").arg(now()); });
        timer->start();
        startDetached(delayLoop());
    }
    void afterFirstFrame() override
    {
        log << QStringLiteral("frame@%1").arg(now());
        startDetached(askDialog());
    }
    void disposing() override { ++disposals; }

private:
    qint64 now() const { return context()->clock->monotonicMs() - m_start; }

    QCoro::Task<void> delayLoop()
    {
        for (int i = 0; i < 3; ++i) {
            const LifetimeGuard alive = guard();
            co_await context()->clock->sleep(1000);
            if (!alive)
                co_return;
            log << QStringLiteral("step%1@%2").arg(i).arg(now());
        }
    }

    QCoro::Task<void> askDialog()
    {
        const LifetimeGuard alive = guard();
        const QVariant answer
            = co_await context()->navigator->openForResult(QUrl(QStringLiteral("Confirm.qml")));
        if (!alive)
            co_return;
        log << QStringLiteral("answer %1").arg(answer.isValid() ? answer.toString() : QStringLiteral("none"));
        if (answer.toBool())
            context()->navigator->push(QUrl(QStringLiteral("Next.qml")));
    }

    qint64 m_start = 0;
};

// One page with a sample state on fakes.
struct Bench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    QQuickItem home;
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    Route *pageRoute = nullptr;
    SampleState *state = new SampleState; // owned by the page item

    Bench()
    {
        router.start(&navigator);
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        navigator.addPage(&home, QStringLiteral("home"));
        pageRoute = navigator.addPage(page.get(), QStringLiteral("sample"));
        state->setParent(page.get());
        state->start(context, page.get());
    }
    // Nothing is left suspended: every test's tasks run to their end.
    ~Bench()
    {
        drain();
        router.stop();
    }

    // Awaiters resume through queued calls: deliver them after each 100 ms of virtual time, so
    // each resumes at the virtual time it was due.
    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            deliver();
        }
    }
    bool complete(Route *route, const QVariant &result = {})
    {
        const bool closed = navigator.complete(route, result);
        deliver();
        return closed;
    }

    // Lets everything pending finish: frames, time, and any dialog still open.
    void drain()
    {
        frames.runFrame();
        advance(5000);
        if (Route *dialog = navigator.last(QStringLiteral("open")))
            complete(dialog, true);
        advance(5000);
    }
};

} // namespace

class TstScreenState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sampleRunsTheSameEveryTime();
    void closedDuringAnAwaitDoesNothing_data();
    void closedDuringAnAwaitDoesNothing();
    void guardTable_data();
    void guardTable();
    void keysBelongToTheStateAndGoAtClose();
    void disposeRunsOnce();
    void aboveClosedOnlyForItsOwnRoute();
    void droppedTaskRunsToItsEnd();
    void boundedWaitOfAClosedState_data();
    void boundedWaitOfAClosedState();
};

// One run, written out: the timer every 400 ms, the delay loop's three seconds, the frame,
// the dialog's "yes" and the push it leads to.
void TstScreenState::sampleRunsTheSameEveryTime()
{
    const QStringList expected{"frame@0",    "tick@400",    "tick@800",  "step0@1000",
                               "tick@1200",  "answer true", "tick@1600", "tick@2000",
                               "step1@2000", "tick@2400",   "tick@2800", "step2@3000"};
    for (int run = 0; run < 3; ++run) {
        Bench b;
        QCOMPARE(b.frames.pending(), 1);
        b.frames.runFrame();
        QCOMPARE(b.navigator.callLog(), QStringList{"open Confirm.qml"});
        b.advance(1200);
        b.complete(b.navigator.last(QStringLiteral("open")), true);
        b.advance(1800);
        QCOMPARE(b.state->log, expected);
        QCOMPARE(b.navigator.callLog(), (QStringList{"open Confirm.qml", "push Next.qml"}));
    }
}

void TstScreenState::closedDuringAnAwaitDoesNothing_data()
{
    QTest::addColumn<QString>("closeAt");
    QTest::addColumn<QStringList>("logAtClose");
    QTest::addColumn<QStringList>("navAtClose");
    QTest::addColumn<bool>("destroyPage");

    // Closed before its first frame: the frame step never runs, no dialog opens.
    QTest::newRow("before the first frame") << "frame" << QStringList{} << QStringList{} << false;
    QTest::newRow("before the first frame, page deleted")
        << "frame" << QStringList{} << QStringList{} << true;
    // Closed inside the delay loop's second wait, with the dialog open.
    QTest::newRow("during a delay") << "delay"
                                    << QStringList{"frame@0", "tick@400", "tick@800", "step0@1000",
                                                   "tick@1200"}
                                    << QStringList{"open Confirm.qml"} << false;
    QTest::newRow("during a delay, page deleted")
        << "delay" << QStringList{"frame@0", "tick@400", "tick@800", "step0@1000", "tick@1200"}
        << QStringList{"open Confirm.qml"} << true;
    // Closed while awaiting the dialog: its "yes" later changes nothing and pushes nothing.
    QTest::newRow("during the dialog")
        << "dialog" << QStringList{"frame@0"} << QStringList{"open Confirm.qml"} << false;
    QTest::newRow("during the dialog, page deleted")
        << "dialog" << QStringList{"frame@0"} << QStringList{"open Confirm.qml"} << true;
}

void TstScreenState::closedDuringAnAwaitDoesNothing()
{
    QFETCH(QString, closeAt);
    QFETCH(QStringList, logAtClose);
    QFETCH(QStringList, navAtClose);
    QFETCH(bool, destroyPage);

    Bench b;
    if (closeAt != QLatin1String("frame"))
        b.frames.runFrame();
    if (closeAt == QLatin1String("delay"))
        b.advance(1500);
    QVERIFY(b.state->isShown());
    QVERIFY(b.complete(b.pageRoute));
    QVERIFY(!b.state->isShown());
    QCOMPARE(b.state->disposals, 1);
    const QStringList log = b.state->log;
    QCOMPARE(log, logAtClose);
    QPointer<SampleState> state = b.state;
    if (destroyPage)
        b.page.reset();
    b.drain();
    QCOMPARE(b.navigator.callLog(), navAtClose);
    if (state)
        QCOMPARE(state->log, logAtClose);
    QCOMPARE(bool(state), !destroyPage);
    QCOMPARE(b.clock.pendingCount(), 0);
}

void TstScreenState::guardTable_data()
{
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("route");
    QTest::addColumn<bool>("alive");

    QTest::newRow("alive, open") << "alive"
                                 << "open" << true;
    QTest::newRow("alive, closing") << "alive"
                                    << "closing" << false;
    QTest::newRow("alive, closed") << "alive"
                                   << "closed" << false;
    QTest::newRow("deleted, open") << "deleted"
                                   << "open" << false;
    QTest::newRow("deleted, closing") << "deleted"
                                      << "closing" << false;
    QTest::newRow("deleted, closed") << "deleted"
                                     << "closed" << false;
    // Without a route only the owner counts.
    QTest::newRow("alive, no route") << "alive"
                                     << "none" << true;
    QTest::newRow("deleted, no route") << "deleted"
                                       << "none" << false;
}

void TstScreenState::guardTable()
{
    QFETCH(QString, owner);
    QFETCH(QString, route);
    QFETCH(bool, alive);

    auto *object = new QObject;
    auto *r = route == QLatin1String("none") ? nullptr : new Route(Route::Kind::Page, QStringLiteral("p"));
    const LifetimeGuard guard(object, r);
    QVERIFY(guard.alive());
    if (route == QLatin1String("closing") || route == QLatin1String("closed"))
        r->markClosed({});
    if (route == QLatin1String("closed"))
        delete std::exchange(r, nullptr);
    if (owner == QLatin1String("deleted"))
        delete std::exchange(object, nullptr);
    QCOMPARE(guard.alive(), alive);
    QCOMPARE(bool(guard), alive);
    QVERIFY(!LifetimeGuard().alive());
    delete r;
    delete object;
}

// Keys go to the top route's state; the state's own handles leave at its close, the other
// page's stay.
void TstScreenState::keysBelongToTheStateAndGoAtClose()
{
    Bench b;
    QStringList keys;
    b.state->registerRemote({.onOk = [&] { keys << "ok"; }});
    b.state->registerRemote({.onBack = [&] { keys << "back"; }});
    QCOMPARE(b.state->remoteCount(), 2);
    QVERIFY(b.router.handleKey(Qt::Key_Return, true, false));
    QVERIFY(b.router.handleKey(Qt::Key_Escape, true, false));
    QCOMPARE(keys, (QStringList{"ok", "back"}));

    // A second page pushed above registers after the first; closing the first page (from below)
    // removes only the first page's two handles.
    QQuickItem other;
    SampleState *second = new SampleState;
    second->setParent(&other);
    b.navigator.addPage(&other, QStringLiteral("other"));
    second->start(b.context, &other);
    second->registerRemote({.onOk = [&] { keys << "second ok"; }});
    QCOMPARE(b.router.registrationCount(), 3);
    QVERIFY(b.navigator.complete(b.pageRoute));
    QCOMPARE(b.router.registrationCount(), 1);
    QCOMPARE(b.state->remoteCount(), 0);
    QVERIFY(b.router.handleKey(Qt::Key_Return, true, false));
    QCOMPARE(keys.last(), QStringLiteral("second ok"));
    // A closed state registers nothing.
    QCOMPARE(b.state->registerRemote({.onOk = [] {}}), 0);
    QCOMPARE(b.router.registrationCount(), 1);
}

void TstScreenState::disposeRunsOnce()
{
    Bench b;
    b.state->dispose();
    b.state->dispose();
    QCOMPARE(b.state->disposals, 1);
    QVERIFY(!b.state->isShown());
    QVERIFY(!b.state->guard());
    b.navigator.complete(b.pageRoute);
    QCOMPARE(b.state->disposals, 1);
    // Its timer stopped with it.
    const QStringList log = b.state->log;
    b.advance(2000);
    QCOMPARE(b.state->log, log);

    // The page item going first disposes too.
    Bench c;
    QPointer<SampleState> state = c.state;
    int disposals = 0;
    QObject::connect(c.state, &ScreenState::shownChanged, [&] { disposals = state ? state->disposals : -1; });
    c.page.reset();
    QCOMPARE(disposals, 1);
    QVERIFY(!state);
    c.drain();
}

namespace {

class AboveState : public ScreenState
{
public:
    QStringList closed;

protected:
    void pageAboveClosed(const QString &name) override { closed << name; }
};

} // namespace

// Only page routes directly above the state's own route count; dialogs do not.
void TstScreenState::aboveClosedOnlyForItsOwnRoute()
{
    Bench b;
    QQuickItem item;
    auto *home = new AboveState;
    home->setParent(&item);
    FakeNavigator &nav = b.navigator;
    // A fresh stack: the state's page at the bottom.
    while (nav.topRoute())
        nav.complete(nav.topRoute());
    nav.addPage(&item, QStringLiteral("home"));
    home->start(b.context, &item);
    Route *detail = nav.push(QUrl(QStringLiteral("Detail.qml")), {}, {.name = "detail"});
    Route *dialog = nav.open(QUrl(QStringLiteral("Ask.qml")));
    nav.complete(dialog);
    Route *search = nav.push(QUrl(QStringLiteral("Search.qml")), {}, {.name = "search"});
    nav.complete(search); // above "detail", not above home
    nav.complete(detail);
    QCOMPARE(home->closed, QStringList{"detail"});
    b.drain();
}

// A task nobody awaits runs to its end; its exception is logged once.
void TstScreenState::droppedTaskRunsToItsEnd()
{
    FakeClock clock;
    LogCapture logs;
    bool ended = false;
    auto task = [](Clock &c, bool &done, bool fail) -> QCoro::Task<void> {
        co_await c.sleep(100);
        co_await c.sleep(100);
        done = true;
        if (fail)
            throw std::runtime_error("late failure");
    };
    auto advance = [&clock](qint64 ms) {
        clock.advance(ms);
        Bench::deliver();
    };
    startDetached(task(clock, ended, false));
    advance(150);
    QVERIFY(!ended);
    advance(100);
    QVERIFY(ended);
    ended = false;
    startDetached(task(clock, ended, true));
    advance(100);
    advance(100);
    QVERIFY(ended);
    QCOMPARE(logs.count(QStringLiteral("[Uncaught] ")), 1);
    QVERIFY(logs.contains(QStringLiteral("[Uncaught] late failure")));
}

namespace {

// Waits at most a second for an answer; shows what it got while its page is shown.
class BoundedState : public ScreenState
{
public:
    std::shared_ptr<Deferred<int>> answer = std::make_shared<Deferred<int>>();
    QStringList log;

protected:
    void ready() override { startDetached(ask()); }

private:
    QCoro::Task<void> ask()
    {
        const LifetimeGuard alive = guard();
        const std::optional<int> got
            = co_await raceTimeout(*context()->clock, Deferred<int>::wait(answer), 1000);
        if (!alive)
            co_return;
        log << (got ? QString::number(*got) : QStringLiteral("none"));
    }
};

} // namespace

// The state's page closes (or goes) while both the answer and the limit are pending: whichever
// comes next, the state changes nothing. (The limit's own rows are the bounded wait's tests.)
void TstScreenState::boundedWaitOfAClosedState_data()
{
    QTest::addColumn<bool>("answerFirst");
    QTest::addColumn<bool>("destroyPage");
    QTest::newRow("answer next, page closed") << true << false;
    QTest::newRow("limit next, page closed") << false << false;
    QTest::newRow("answer next, page deleted") << true << true;
    QTest::newRow("limit next, page deleted") << false << true;
}

void TstScreenState::boundedWaitOfAClosedState()
{
    QFETCH(bool, answerFirst);
    QFETCH(bool, destroyPage);
    Bench b;
    QQuickItem item;
    auto *page = new QQuickItem(&item);
    auto *state = new BoundedState;
    state->setParent(page);
    Route *route = b.navigator.addPage(page, QStringLiteral("bounded"));
    state->start(b.context, page);
    const std::shared_ptr<Deferred<int>> answer = state->answer;
    QPointer<BoundedState> alive = state;
    b.advance(500);
    b.complete(route);
    if (destroyPage)
        delete page;
    if (answerFirst) {
        answer->resolve(7);
        Bench::deliver();
    }
    b.advance(1000);
    answer->resolve(8);
    Bench::deliver();
    QCOMPARE(bool(alive), !destroyPage);
    if (alive)
        QVERIFY(alive->log.isEmpty());
}

QTEST_MAIN(TstScreenState)
#include "tst_screen_state.moc"
