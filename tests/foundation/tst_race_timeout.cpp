// The bounded wait on virtual time: who wins the race, what a late answer does, and that
// nothing is touched after the waiting side has gone.
#include "fake_clock.h"
#include "log_capture.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/race_timeout.h"

#include <QPointer>
#include <QTest>
#include <stdexcept>

using namespace vorlu;

namespace {

// Resumes the awaiting coroutine from the clock's own callback (no event-loop hop), so the
// order of outcomes at one virtual instant is the clock's.
struct ClockDelay
{
    Clock &clock;
    qint64 ms;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h)
    {
        clock.callAfter(ms, nullptr, [h] { h.resume(); });
    }
    void await_resume() const noexcept {}
};

// Answers `text` after `ms` of virtual time, and counts how far it got.
QCoro::Task<QString> answerAfter(Clock &clock, qint64 ms, QString text, int *finished)
{
    co_await ClockDelay{clock, ms};
    ++*finished;
    co_return text;
}

QCoro::Task<QString> failAfter(Clock &clock, qint64 ms)
{
    co_await ClockDelay{clock, ms};
    throw std::runtime_error("store failed");
}

struct Outcome
{
    bool done = false;
    std::optional<QString> value;
    QString error;
};

// Awaits the race the way a caller does and records what it saw.
QCoro::Task<void> await(QCoro::Task<std::optional<QString>> race, Outcome *out)
{
    try {
        out->value = co_await std::move(race);
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    out->done = true;
}

// An object whose coroutine waits on a race and touches its members afterwards, unless it is gone.
class Waiter : public QObject
{
public:
    QCoro::Task<void> run(Clock &clock, QCoro::Task<QString> task, qint64 ms, bool *resumed)
    {
        QPointer<Waiter> self(this);
        const std::optional<QString> answer = co_await raceTimeout(clock, std::move(task), ms);
        *resumed = true;
        if (!self)
            co_return;
        m_answer = answer.value_or(QStringLiteral("none"));
    }
    QString m_answer;
};

} // namespace

class TestRaceTimeout : public QObject
{
    Q_OBJECT

private slots:
    // Virtual times at which the task answers, the limit, and what the awaiter gets.
    void race_data()
    {
        QTest::addColumn<qint64>("answerMs");
        QTest::addColumn<qint64>("limitMs");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<qint64>("awaiterAtMs"); // when the awaiter resumes

        QTest::newRow("task first") << qint64(300) << qint64(4'000) << true << qint64(300);
        QTest::newRow("answer one ms before the limit")
            << qint64(3'999) << qint64(4'000) << true << qint64(3'999);
        QTest::newRow("time runs out first, answer later")
            << qint64(9'000) << qint64(4'000) << false << qint64(4'000);
        QTest::newRow("same virtual instant") << qint64(4'000) << qint64(4'000) << false << qint64(4'000);
        QTest::newRow("zero limit") << qint64(0) << qint64(0) << false << qint64(0);
    }

    void race()
    {
        QFETCH(qint64, answerMs);
        QFETCH(qint64, limitMs);
        QFETCH(bool, answered);
        QFETCH(qint64, awaiterAtMs);

        FakeClock clock;
        const qint64 start = clock.monotonicMs();
        int finished = 0;
        Outcome out;
        qint64 resumedAt = -1;
        // A non-empty text: its buffer is what a double release would free early.
        const QString text = QStringLiteral("token-%1").arg(QString(200, QLatin1Char('x')));
        startDetached(
            [](Clock &c, QCoro::Task<std::optional<QString>> r, Outcome *o, qint64 *at) -> QCoro::Task<void> {
                co_await await(std::move(r), o);
                *at = c.monotonicMs();
            }(clock, raceTimeout(clock, answerAfter(clock, answerMs, text, &finished), limitMs), &out,
                                                                                        &resumedAt));

        if (awaiterAtMs > 0) {
            clock.advance(awaiterAtMs - 1);
            QVERIFY(!out.done);
            clock.advance(1);
        } else {
            clock.advance(0);
        }
        QVERIFY(out.done);
        QCOMPARE(resumedAt - start, awaiterAtMs);
        QCOMPARE(out.value.has_value(), answered);
        if (answered)
            QCOMPARE(*out.value, text);
        QVERIFY(out.error.isEmpty());

        // The task runs on to its end; its late answer changes nothing, and no timer is left.
        clock.advance(20'000);
        QCOMPARE(finished, 1);
        QCOMPARE(out.value.has_value(), answered);
        QCOMPARE(clock.pendingCount(), 0);
    }

    void exceptionInTimeReachesAwaiter()
    {
        FakeClock clock;
        Outcome out;
        startDetached(await(raceTimeout(clock, failAfter(clock, 100), 4'000), &out));
        clock.advance(100);
        QVERIFY(out.done);
        QCOMPARE(out.error, QStringLiteral("store failed"));
        QCOMPARE(clock.pendingCount(), 0);
    }

    void lateExceptionIsDropped()
    {
        FakeClock clock;
        Outcome out;
        LogCapture log;
        startDetached(await(raceTimeout(clock, failAfter(clock, 5'000), 1'000), &out));
        clock.advance(1'000);
        QVERIFY(out.done);
        QVERIFY(!out.value);
        clock.advance(10'000);
        QVERIFY(out.error.isEmpty());
        QVERIFY(!log.contains(QStringLiteral("[Uncaught]")));
    }

    // The waiting coroutine's owner is destroyed while the task and the timer are both pending;
    // in either order of what comes next, the coroutine resumes once and touches nothing freed.
    void ownerDestroyedWhileBothPending_data()
    {
        QTest::addColumn<qint64>("answerMs");
        QTest::newRow("timer fires next") << qint64(8'000);
        QTest::newRow("task answers next") << qint64(500);
    }

    void ownerDestroyedWhileBothPending()
    {
        QFETCH(qint64, answerMs);
        FakeClock clock;
        int finished = 0;
        bool resumed = false;
        auto *waiter = new Waiter;
        startDetached(waiter->run(
            clock, answerAfter(clock, answerMs, QStringLiteral("late token"), &finished), 2'000, &resumed));
        clock.advance(100);
        QVERIFY(!resumed);
        delete waiter;
        clock.advance(10'000);
        QVERIFY(resumed);
        QCOMPARE(finished, 1);
        QCOMPARE(clock.pendingCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRaceTimeout)
#include "tst_race_timeout.moc"
