// The desktop wake lock against a fake org.freedesktop.ScreenSaver on a private session bus
// (the test runs under dbus-run-session): one Inhibit for any number of holders, UnInhibit
// with its cookie after the last release, a release before the Inhibit answer, and an absent
// service logged once.
#include "device/dbus_wake_lock.h"

#include "log_capture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QSignalSpy>
#include <QTest>

using namespace vorlu;

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");

// Answers Inhibit with increasing cookies, at once or when released by the test.
class FakeScreenSaver : public QDBusVirtualObject
{
public:
    bool holdAnswers = false;
    QStringList calls; // "Inhibit" / "UnInhibit <cookie>"
    QList<QDBusMessage> held;
    uint nextCookie = 41;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == u"Inhibit") {
            calls.append(QStringLiteral("Inhibit"));
            message.setDelayedReply(true);
            if (holdAnswers)
                held.append(message);
            else
                connection.send(message.createReply(QVariant::fromValue(++nextCookie)));
            return true;
        }
        if (message.member() == u"UnInhibit") {
            calls.append(QStringLiteral("UnInhibit %1").arg(message.arguments().value(0).toUInt()));
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    void releaseHeld(QDBusConnection connection)
    {
        for (const QDBusMessage &m : std::as_const(held))
            connection.send(m.createReply(QVariant::fromValue(++nextCookie)));
        held.clear();
    }
};

// Waits for the answer to a call sent on the session bus now, to the screen saver's name (the
// fake answers it as an unknown method, the bus when nobody owns the name): the bus keeps one
// sender's order, so every call the lock sent before has then been handled. The answers reach
// this thread in the order they came, so once this one's is handled here, every answer the lock
// got before has been handled too. (The call is marked finished on the bus's own thread before
// that: a busy machine showed the lock's answer still unhandled then.)
bool busBarrier()
{
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        kService, QStringLiteral("/org/freedesktop/ScreenSaver"), kService, QStringLiteral("Ping"));
    QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(ping));
    QSignalSpy handled(&answer, &QDBusPendingCallWatcher::finished);
    return handled.wait(5000);
}

} // namespace

class TestWakeLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void twoHoldersOneInhibit();
    void releaseBeforeAnswer();
    void absentServiceLoggedOnce();

private:
    void registerFake();
    QDBusConnection m_serviceBus = QDBusConnection(QString());
    FakeScreenSaver m_fake;
};

void TestWakeLock::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    m_serviceBus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-screensaver"));
    QVERIFY(m_serviceBus.isConnected());
}

void TestWakeLock::registerFake()
{
    m_fake.calls.clear();
    m_fake.holdAnswers = false;
    m_fake.nextCookie = 41;
    QVERIFY(m_serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_fake));
    QVERIFY(m_serviceBus.registerService(kService));
}

void TestWakeLock::cleanup()
{
    QVERIFY(busBarrier()); // the released lock's last UnInhibit reaches the fake of its own test
    m_serviceBus.unregisterService(kService);
    m_serviceBus.unregisterObject(QStringLiteral("/org/freedesktop/ScreenSaver"));
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
}

void TestWakeLock::twoHoldersOneInhibit()
{
    registerFake();
    DbusWakeLock lock;
    int a = 0, b = 0;
    lock.enable(&a);
    lock.enable(&b);
    lock.enable(&a);
    QTRY_COMPARE(m_fake.calls, QStringList{"Inhibit"});
    lock.disable(&a);
    QVERIFY(busBarrier());
    QCOMPARE(m_fake.calls, QStringList{"Inhibit"});
    QVERIFY(lock.isHeld());
    lock.disable(&b);
    QVERIFY(!lock.isHeld());
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit", "UnInhibit 42"}));
    lock.disable(&b); // not a holder any more: nothing
    lock.enable(&a);  // held again: a new Inhibit
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit", "UnInhibit 42", "Inhibit"}));
}

// The last release comes while Inhibit is unanswered: the cookie it answers with is released
// as soon as it arrives, once.
void TestWakeLock::releaseBeforeAnswer()
{
    registerFake();
    m_fake.holdAnswers = true;
    DbusWakeLock lock;
    int a = 0;
    lock.enable(&a);
    QTRY_COMPARE(m_fake.held.size(), 1);
    lock.disable(&a);
    QVERIFY(busBarrier());
    QCOMPARE(m_fake.calls, QStringList{"Inhibit"});
    m_fake.releaseHeld(m_serviceBus);
    QTRY_COMPARE(m_fake.calls, (QStringList{"Inhibit", "UnInhibit 42"}));
    QVERIFY(busBarrier());
    QCOMPARE(m_fake.calls.size(), 2);
}

void TestWakeLock::absentServiceLoggedOnce()
{
    LogCapture log;
    DbusWakeLock lock;
    int a = 0;
    for (int i = 0; i < 3; ++i) {
        lock.enable(&a);
        QVERIFY(busBarrier()); // the refusal has come back
        lock.disable(&a);
    }
    QCOMPARE(log.count(QStringLiteral("screen saver not reachable")), 1);
    QVERIFY(busBarrier());
    QCOMPARE(log.lines().size(), 1);
}

QTEST_GUILESS_MAIN(TestWakeLock)
#include "tst_wake_lock.moc"
