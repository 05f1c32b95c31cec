// The presence heartbeat: the query in its order with and without token and mark code, one
// start only, the 180 s repeat in virtual time, failures ignored and nothing logged.
#include "backend/presence_service.h"
#include "backend_fixture.h"
#include "log_capture.h"
#include "utils/logging.h"

#include <QTest>

using namespace vorlu;
using namespace vorlu::test;

namespace {
// Runs PresenceService against the fake backend, with token and mark code handed in as coroutine
// readers and the time taken from the fixture's clock. The query test compares the recorded
// request byte for byte, the repeat test steps the clock across the edge of the interval, and the
// failure test captures log lines while a beat goes wrong. Tests that move the clock first wait
// until the heartbeat has reached the server.
PresenceService::TextReader reader(QString value)
{
    // The coroutine reads value through the closure, not from its own frame, so the TextReader
    // holding the closure must outlive the task.
    return [value]() -> QCoro::Task<QString> { co_return value; };
}
} // namespace

class TstPresenceService : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void query_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("markcode");
        QTest::addColumn<QByteArray>("expected");
        // The space in the token must arrive as "+". The expected text stops at "t=" because the
        // time is only known once the fixture exists.
        QTest::newRow("token and mark code")
            << "tok en"
            << "1_2"
            << QByteArray("act=heartbeat&app=10000&markcode=1_2&platform=windows&bb=2.1.21.33&model="
                          "windows&token=tok+en&t=");
        // An empty token drops the whole pair; "token=" with nothing behind it would fail the
        // comparison.
        QTest::newRow("no token") << ""
                                  << "1_2"
                                  << QByteArray("act=heartbeat&app=10000&markcode=1_2&platform=windows&bb=2."
                                                "1.21.33&model=windows&t=");
        QTest::newRow("no mark code")
            << "tk"
            << ""
            << QByteArray("act=heartbeat&app=10000&platform=windows&bb=2.1.21.33&model=windows&token=tk&t=");
        QTest::newRow("neither")
            << ""
            << "" << QByteArray("act=heartbeat&app=10000&platform=windows&bb=2.1.21.33&model=windows&t=");
    }
    void query()
    {
        QFETCH(QString, token);
        QFETCH(QString, markcode);
        QFETCH(QByteArray, expected);
        BackendFixture f;
        PresenceService presence(
            f.config(), reader(token), reader(markcode), [] { return QStringLiteral("2.1.21.33"); }, f.clock);
        QVERIFY(backend_test::runVoid(presence.beat()));
        const auto call = f.fake.calls(QStringLiteral("heartbeat")).at(0);
        QCOMPARE(call.raw.method, QByteArray("GET"));
        QCOMPARE(call.raw.path, QByteArray("/api.php"));
        // The raw query is compared, so order and escaping count as much as the values. The clock
        // must stand still between the beat and this line.
        QCOMPARE(call.raw.rawQuery, expected + QByteArray::number(f.clock.epochMs()));
        QCOMPARE(call.raw.header("Cache-Control"), QByteArray("no-cache"));
        QVERIFY(call.raw.body.isEmpty());
        // The heartbeat goes out plain and does not even cause a key probe.
        QVERIFY(!call.sealed);
        QCOMPARE(f.fake.keyRequests(), 0);
    }

    // One heartbeat at start, then one every 180 s; a second start changes nothing.
    void startAndRepeat()
    {
        BackendFixture f;
        PresenceService presence(
            f.config(), reader("t"), reader("m"), [] { return QStringLiteral("1"); }, f.clock);
        const auto beats = [&] { return f.fake.callCount(QStringLiteral("heartbeat")); };
        QVERIFY(backend_test::runVoid(presence.start()));
        QVERIFY(backend_test::spinUntil([&] { return beats() == 1; }));
        QVERIFY(backend_test::runVoid(presence.start()));
        // This stops at 179,999 ms, one millisecond short of the interval; the wait that follows
        // gives a beat sent too early the chance to show up.
        f.clock.advance(PresenceService::kIntervalMs - 1);
        QVERIFY(!backend_test::spinUntil([&] { return beats() > 1; }, 100));
        f.clock.advance(1);
        QVERIFY(backend_test::spinUntil([&] { return beats() == 2; }));
        f.clock.advance(PresenceService::kIntervalMs);
        QVERIFY(backend_test::spinUntil([&] { return beats() == 3; }));
        QVERIFY(!backend_test::spinUntil([&] { return beats() > 3; }, 100));
        // The steps above use the constant itself and would pass with any interval, so its value
        // is pinned here.
        QCOMPARE(PresenceService::kIntervalMs, 180'000);
    }

    // Failures are swallowed without a log line; nothing that carries the token is logged.
    void failuresAreSilent_data()
    {
        // One column carries two kinds of fault: a negative number is a negated HTTP status, so
        // -500 answers with status 500, and any other number is a Fault value.
        QTest::addColumn<int>("fault");
        QTest::newRow("closed") << int(Fault::Close);
        QTest::newRow("http 500") << -500;
        QTest::newRow("hang") << int(Fault::Hang);
    }
    void failuresAreSilent()
    {
        QFETCH(int, fault);
        BackendFixture f;
        f.fake.addAct(
            QStringLiteral("heartbeat"),
            [fault](const BackendCall &) {
                return fault < 0 ? ActReply::body("{}", -fault)
                                 : ActReply::http(Reply::withFault(Fault(fault)));
            },
            false);
        QLoggingCategory::setFilterRules(QStringLiteral("*.debug=true"));
        LogCapture log;
        PresenceService presence(
            f.config(), reader("secret-token"), reader("m"), [] { return QString(); }, f.clock);
        // The service comes in as a parameter, not as a capture: the lambda is a temporary, gone
        // while its coroutine may still be suspended.
        auto pending = backend_test::start([](PresenceService &p) -> QCoro::Task<bool> {
            co_await p.beat();
            co_return true;
        }(presence));
        // ">=": the network stack resends once when a connection closes without an answer.
        QVERIFY(backend_test::spinUntil([&] { return f.fake.callCount(QStringLiteral("heartbeat")) >= 1; }));
        // The hang row never gets a reply, so only passing the timeout ends its beat.
        f.clock.advance(PresenceService::kTimeoutMs + 1);
        QVERIFY(pending.wait());
        for (const QString &line : log.lines())
            QVERIFY2(!line.contains(QLatin1String("secret-token")), qPrintable(line));
        // Filter rules hold for the whole process, so they are reset for whatever runs next.
        QLoggingCategory::setFilterRules(QString());
    }
};

QTEST_GUILESS_MAIN(TstPresenceService)
#include "tst_presence_service.moc"
