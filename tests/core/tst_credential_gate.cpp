// The gate in front of the credential store, the session bus's view of the credential services
// and the rule that no session bus is started. Runs on a private session bus (the test's wrapper) whose only
// service file starts nothing: a name owned here, a name the bus could start, a name nobody has, and no bus
// at all.
#include "device/session_bus.h"
#include "fake_clock.h"
#include "in_memory_credential_store.h"
#include "providers/credential_gate.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

using namespace vorlu;

namespace {
const QString kOwned = QStringLiteral("org.example.VorluTest.OwnedWallet");
const QString kStartable = QStringLiteral("org.example.VorluTest.StartableWallet"); // a service file
const QString kNobody = QStringLiteral("org.example.VorluTest.NoWallet");

// (Not a coroutine lambda: g++ 12 gives several in one function clashing symbols.)
QCoro::Task<QString> answer(QString text)
{
    co_return text;
}

// A stand-in bus that takes every call and never answers: a peer server whose one object
// swallows whatever comes, and the connection to it.
class SilentBus : public QDBusVirtualObject
{
public:
    SilentBus()
        : m_server(QStringLiteral("unix:tmpdir=") + QDir::tempPath())
    {
        QObject::connect(&m_server, &QDBusServer::newConnection, this, [this](const QDBusConnection &peer) {
            m_peer = peer;
            m_peer.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        });
    }
    ~SilentBus() override
    {
        QDBusConnection::disconnectFromPeer(kName);
        if (m_peer.isConnected())
            m_peer.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
    }
    QDBusConnection connect() { return QDBusConnection::connectToPeer(m_server.address(), kName); }
    // The server took the connection and listens on it.
    bool listening() const { return m_peer.isConnected(); }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override
    {
        return true; // taken, never answered
    }

private:
    static inline const QString kName = QStringLiteral("vorlu-silent-bus");
    QDBusServer m_server;
    QDBusConnection m_peer{QString()};
};

// Sets an environment variable for one scope.
struct EnvScope
{
    QByteArray name, old;
    bool had;
    EnvScope(const char *n, const QByteArray &value)
        : name(n)
        , old(qgetenv(n))
        , had(qEnvironmentVariableIsSet(n))
    {
        if (value.isNull())
            qunsetenv(n);
        else
            qputenv(n, value);
    }
    ~EnvScope()
    {
        if (had)
            qputenv(name.constData(), old);
        else
            qunsetenv(name.constData());
    }
};
} // namespace

class TstCredentialGate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on the private session bus");
        QVERIFY(QDBusConnection::sessionBus().registerService(kOwned));
    }

    // Where the probe finds no service, every operation answers at once and the store behind
    // is never asked (here it would take a minute); where it finds one, the store answers.
    void gateAnswersAtOnceWithoutAService()
    {
        FakeClock clock;
        InMemoryCredentialStore inner(clock);
        QCoro::waitFor(inner.write(QStringLiteral("token"), QStringLiteral("t")));
        inner.setDelayMs(60'000);
        QString absent = QStringLiteral("no session bus");
        int probes = 0;
        GatedCredentialStore gate(inner, [&absent, &probes] {
            ++probes;
            return answer(absent);
        });
        auto read = gate.read(QStringLiteral("token"));
        auto write = gate.write(QStringLiteral("token"), QStringLiteral("new"));
        auto remove = gate.remove(QStringLiteral("token"));
        QVERIFY(read.isReady());
        QVERIFY(write.isReady());
        QVERIFY(remove.isReady());
        const CredentialRead r = QCoro::waitFor(read);
        QCOMPARE(r.status, CredentialRead::Status::Unavailable);
        QCOMPARE(r.error, absent);
        QVERIFY(!QCoro::waitFor(write).ok);
        QVERIFY(!QCoro::waitFor(remove).ok);
        QCOMPARE(inner.contents().value(QStringLiteral("token")), QStringLiteral("t"));
        QCOMPARE(probes, 3);

        absent.clear();
        inner.setDelayMs(0);
        const CredentialRead found = QCoro::waitFor(gate.read(QStringLiteral("token")));
        QVERIFY(found.found());
        QCOMPARE(found.secret, QStringLiteral("t"));
    }

    // The bus's view: a name owned or one the bus can start is there; the answer comes from the
    // bus daemon alone and at once. A bus that never answers is "unavailable" once the probe's
    // bound passed, and the gate over it answers so too, without asking the store.
    void probeOnTheBus_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("silent"); // the stand-in bus that never answers
        QTest::addColumn<bool>("there");
        QTest::newRow("owned") << QStringList{kNobody, kOwned} << false << true;
        QTest::newRow("startable") << QStringList{kStartable} << false << true;
        QTest::newRow("nobody") << QStringList{kNobody} << false << false;
        QTest::newRow("the platform's names, none here") << credentialServiceNames() << false << false;
        QTest::newRow("a bus that never answers") << credentialServiceNames() << true << false;
    }
    void probeOnTheBus()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, silent);
        QFETCH(bool, there);
        const int boundMs = 300;
        SilentBus stand;
        const QDBusConnection bus = silent ? stand.connect() : QDBusConnection::sessionBus();
        QVERIFY(bus.isConnected());
        if (silent)
            QTRY_VERIFY(stand.listening());
        QElapsedTimer took;
        took.start();
        const QString why = QCoro::waitFor(silent ? probeBus(bus, names, boundMs) : probeSessionBus(names));
        QCOMPARE(why.isEmpty(), there);
        if (silent) {
            QCOMPARE(why, QStringLiteral("the session bus did not answer"));
            // It waited for the bound (the stand-in is silent), and not much past it.
            QVERIFY2(took.elapsed() >= boundMs - 50 && took.elapsed() < boundMs + 5'000,
                     qPrintable(QString::number(took.elapsed())));

            FakeClock clock;
            InMemoryCredentialStore inner(clock);
            QCoro::waitFor(inner.write(QStringLiteral("token"), QStringLiteral("t")));
            GatedCredentialStore gate(inner, [&bus, &names] { return probeBus(bus, names, boundMs); });
            took.restart();
            const CredentialRead read = QCoro::waitFor(gate.read(QStringLiteral("token")));
            QCOMPARE(read.status, CredentialRead::Status::Unavailable);
            QCOMPARE(read.error, why);
            QVERIFY2(took.elapsed() < boundMs + 5'000, qPrintable(QString::number(took.elapsed())));
        } else {
            QVERIFY2(took.elapsed() < 1000, qPrintable(QString::number(took.elapsed())));
            if (!there)
                QVERIFY(why.contains(names.first()));
        }
        // Asking never starts the service.
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kStartable));
    }

    // Without a known bus address the probe does not connect (a bus started on demand would
    // outlive the client): no address and no user bus socket is "no session bus".
    void noSessionBusWithoutAnAddress_data()
    {
        QTest::addColumn<QByteArray>("address");
        QTest::newRow("no address") << QByteArray();
        QTest::newRow("the client's own stand-in") << QByteArray("disabled:");
    }
    void noSessionBusWithoutAnAddress()
    {
        QFETCH(QByteArray, address);
        const QTemporaryDir runtime;
        const EnvScope bus("DBUS_SESSION_BUS_ADDRESS", address);
        const EnvScope dir("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        QVERIFY(!sessionBusAddressKnown());
        QVERIFY(!knownSessionBus().isConnected());
        const QString why = QCoro::waitFor(probeSessionBus({kOwned}));
        QCOMPARE(why, QStringLiteral("no session bus"));
        // What the client sets first thing, so that no library starts a bus of its own.
        stayOffUnknownSessionBus();
        QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), QByteArray("disabled:"));
    }
};

QTEST_GUILESS_MAIN(TstCredentialGate)
#include "tst_credential_gate.moc"
