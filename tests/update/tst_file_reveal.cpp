// The file-manager reveal against a fake org.freedesktop.FileManager1 on a private session bus
// (the test runs under dbus-run-session): one ShowItems with the file's URI and an empty
// start-up id; without the service, or with one whose answer takes longer than 5 s (virtual),
// the file's folder goes to the desktop's URL opener instead, and a late answer changes nothing.
#include "fake_clock.h"
#include "update/file_reveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDesktopServices>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;

namespace {

const QString kService = QStringLiteral("org.freedesktop.FileManager1");
const QString kPath = QStringLiteral("/org/freedesktop/FileManager1");

class FakeFileManager : public QDBusVirtualObject
{
public:
    bool holdAnswers = false;
    QList<QVariantList> calls; // the arguments of every ShowItems
    QList<QDBusMessage> held;

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() != u"ShowItems")
            return false;
        calls.append(message.arguments());
        message.setDelayedReply(true);
        if (holdAnswers)
            held.append(message);
        else
            connection.send(message.createReply());
        return true;
    }
};

// Waits for the answer to a call sent on the session bus now, to the file manager's name (the
// fake answers it as an unknown method): the bus keeps one sender's order, so every answer the
// reveal was sent before has then been seen.
bool busBarrier()
{
    const QDBusMessage ping
        = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Ping"));
    QDBusPendingCallWatcher answer(QDBusConnection::sessionBus().asyncCall(ping));
    return QTest::qWaitFor([&answer] { return answer.isFinished(); }, 5000);
}

} // namespace

// Receives what QDesktopServices::openUrl is asked for "file:" addresses.
class FolderRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened.append(url); }
};

class TstFileReveal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    void cleanup();
    void showItemsWithTheFileUri_data();
    void showItemsWithTheFileUri();
    void withoutFileManagerOpensTheFolder();
    void slowAnswerOpensTheFolderAtFiveSeconds();

private:
    void registerFake();
    QDBusConnection m_serviceBus = QDBusConnection(QString());
    FakeFileManager m_fake;
    FolderRecorder m_folders;
    QTemporaryDir m_dir;
};

void TstFileReveal::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run under dbus-run-session");
    m_serviceBus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-file-manager"));
    QVERIFY(m_serviceBus.isConnected());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_folders, "open");
}

void TstFileReveal::registerFake()
{
    m_fake.calls.clear();
    m_fake.held.clear();
    m_fake.holdAnswers = false;
    QVERIFY(m_serviceBus.registerVirtualObject(kPath, &m_fake));
    QVERIFY(m_serviceBus.registerService(kService));
}

void TstFileReveal::cleanup()
{
    m_serviceBus.unregisterService(kService);
    m_serviceBus.unregisterObject(kPath);
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService));
    m_folders.opened.clear();
}

void TstFileReveal::showItemsWithTheFileUri_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("plain") << "update_app-2.zip"
                           << "update_app-2.zip";
    QTest::newRow("space and Uyghur") << "update_a b_ئا.zip"
                                      << "update_a%20b_%D8%A6%D8%A7.zip";
}

// One call, the file's URI as the one item; the answer arrived, so no folder is opened.
void TstFileReveal::showItemsWithTheFileUri()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    registerFake();
    FakeClock clock;
    FileReveal reveal(clock);
    reveal.reveal(m_dir.filePath(name));
    QTRY_COMPARE(m_fake.calls.size(), 1);
    const QVariantList args = m_fake.calls.first();
    QCOMPARE(args.size(), 2);
    QCOMPARE(args.at(0).toStringList(),
             QStringList{QStringLiteral("file://") + QDir(m_dir.path()).absolutePath() + u'/' + encoded});
    QCOMPARE(args.at(1).toString(), QString());
    QVERIFY(busBarrier()); // the answer has reached the reveal
    clock.advance(FileReveal::kAnswerMs + 1000);
    QCOMPARE(m_fake.calls.size(), 1);
    QCOMPARE(m_folders.opened, QList<QUrl>{});
}

void TstFileReveal::withoutFileManagerOpensTheFolder()
{
    FakeClock clock;
    FileReveal reveal(clock);
    reveal.reveal(m_dir.filePath(QStringLiteral("update_x.zip")));
    QTRY_COMPARE(m_folders.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(m_dir.path()).absolutePath())});
    clock.advance(FileReveal::kAnswerMs + 1000);
    QCOMPARE(m_folders.opened.size(), 1);
}

// An answer held for 6 s: the folder at 5 s (not at 4.999 s); the late answer is ignored.
void TstFileReveal::slowAnswerOpensTheFolderAtFiveSeconds()
{
    registerFake();
    m_fake.holdAnswers = true;
    FakeClock clock;
    FileReveal reveal(clock);
    reveal.reveal(m_dir.filePath(QStringLiteral("update_y.zip")));
    QTRY_COMPARE(m_fake.held.size(), 1);
    clock.advance(FileReveal::kAnswerMs - 1);
    QCOMPARE(m_folders.opened, QList<QUrl>{});
    clock.advance(1);
    QCOMPARE(m_folders.opened, QList<QUrl>{QUrl::fromLocalFile(QDir(m_dir.path()).absolutePath())});
    clock.advance(1000);
    m_serviceBus.send(m_fake.held.takeFirst().createReply());
    QVERIFY(busBarrier()); // the late answer has reached the reveal
    QCOMPARE(m_folders.opened.size(), 1);
    QCOMPARE(m_fake.calls.size(), 1);
}

QTEST_MAIN(TstFileReveal)
#include "tst_file_reveal.moc"
