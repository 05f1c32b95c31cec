// The fixture server's directory route: whatever the request path, no byte of a file outside
// the route's root is served (the demo backend that users run serves its media this way);
// files inside are served with their type and Range. Requests go over a raw socket so that
// nothing normalises the path on the way.
#include "test_http_server.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vorlu::test;

namespace {

// Builds a folder tree with marked files outside the served root and links crossing its border,
// then sends one hand-written GET per case and examines the raw answer. initTestCase creates the
// tree and starts the server once, and the later slots share both. rawGet turns one connection
// into an Answer with status, head and body, running a local event loop because the server needs
// the same thread to reply. The status stays 0 when no readable status line arrived, so a lost
// answer fails a comparison with 404 or 200.
struct Answer
{
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// The server lives on this thread: wait with the event loop running.
Answer rawGet(quint16 port, const QByteArray &target, const QByteArray &extra = {})
{
    QTcpSocket s;
    QByteArray all;
    QEventLoop loop;
    QObject::connect(&s, &QTcpSocket::connected, &loop, [&] {
        // "Connection: close" matters: the server closing the connection is what ends the wait
        // below. The extra text must consist of whole header lines with their own line ends, since
        // the blank line that closes the head follows directly.
        s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + extra + "\r\n");
    });
    QObject::connect(&s, &QTcpSocket::readyRead, &loop, [&] { all += s.readAll(); });
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(10'000, &loop, &QEventLoop::quit);
    s.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    // Picks up bytes still buffered when the loop ended, which may happen through an error or the
    // ten-second limit.
    all += s.readAll();
    Answer a;
    const int split = all.indexOf("\r\n\r\n");
    a.head = all.left(split);
    // Without the guard, a missing separator (-1) would give mid(3) and pass part of the head off
    // as a body.
    a.body = split < 0 ? QByteArray() : all.mid(split + 4);
    // "HTTP/1.1 " is nine characters long, so the three digits of the status start at index 9.
    a.status = a.head.mid(9, 3).toInt();
    return a;
}

const QByteArray kSecret = "OUTSIDE-SECRET-BYTES";

} // namespace

class TestDirectoryRoute : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void refused_data();
    void refused();
    void servedInside();

private:
    // Members are destroyed in reverse order, so the server goes before the folder it serves is
    // deleted.
    QTemporaryDir m_dir;
    QString m_root;
    TestHttpServer m_server;
};

void TestDirectoryRoute::initTestCase()
{
    // <tmp>/outside.txt, <tmp>/root/{inside.txt, sub/clip.mp4, out -> ../outside.txt, in -> inside.txt}
    m_root = m_dir.filePath("root");
    QDir().mkpath(m_root + "/sub");
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    QVERIFY(write(m_dir.filePath("outside.txt"), kSecret));
    // The name begins with "root", so a check that only compared path prefixes as text would take
    // this sibling for part of the root.
    QVERIFY(write(m_dir.filePath("rootsibling.txt"), kSecret));
    QVERIFY(write(m_root + "/inside.txt", "inside bytes"));
    QVERIFY(write(m_root + "/sub/clip.mp4", "0123456789abcdef"));
    QVERIFY(QFile::link(m_dir.filePath("outside.txt"), m_root + "/out.txt"));
    QVERIFY(QFile::link(m_root + "/inside.txt", m_root + "/sub/in.txt"));
    // A link to a whole folder: the path /files/up/outside.txt contains no ".." at all, and only
    // resolving the link reveals that it leaves the root.
    QVERIFY(QFile::link(m_dir.path(), m_root + "/up"));
    m_server.routeDirectory("/files/", m_root);
    QVERIFY(m_server.listen());
}

void TestDirectoryRoute::refused_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("dot dot") << QByteArray("/files/../outside.txt");
    QTest::newRow("dot dot deeper") << QByteArray("/files/sub/../../outside.txt");
    QTest::newRow("encoded dot dot") << QByteArray("/files/%2e%2e/outside.txt");
    QTest::newRow("encoded upper") << QByteArray("/files/%2E%2E/outside.txt");
    QTest::newRow("encoded slash") << QByteArray("/files/..%2foutside.txt");
    // The file named here exists inside the root, yet an encoded slash is refused as such and not
    // treated as a separator.
    QTest::newRow("encoded slash inside") << QByteArray("/files/sub%2fclip.mp4");
    QTest::newRow("backslash") << QByteArray("/files/..\\outside.txt");
    QTest::newRow("encoded backslash") << QByteArray("/files/..%5coutside.txt");
    // The appended path starts with its own slash on Unix, giving "/files//...": joining must not
    // let an absolute path replace the root.
    QTest::newRow("absolute") << QByteArray("/files/") + QFile::encodeName(m_dir.filePath("outside.txt"));
    QTest::newRow("encoded absolute")
        << QByteArray("/files/%2f") + QFile::encodeName(m_dir.filePath("outside.txt"));
    // Cut at the NUL, this would name the existing inside.txt, so a 404 shows that the name is not
    // shortened.
    QTest::newRow("nul") << QByteArray("/files/inside.txt%00.jpg");
    QTest::newRow("sibling prefix") << QByteArray("/files/../rootsibling.txt");
    QTest::newRow("link to outside file") << QByteArray("/files/out.txt");
    QTest::newRow("link to outside folder") << QByteArray("/files/up/outside.txt");
    QTest::newRow("folder") << QByteArray("/files/sub");
    QTest::newRow("root itself") << QByteArray("/files/");
    QTest::newRow("missing") << QByteArray("/files/nothing.mp4");
}

void TestDirectoryRoute::refused()
{
    QFETCH(QByteArray, target);
    const Answer a = rawGet(m_server.port(), target);
    // The same 404 as for a missing file, so the answer does not tell whether something exists
    // outside.
    QCOMPARE(a.status, 404);
    QVERIFY(!a.body.contains(kSecret));
}

void TestDirectoryRoute::servedInside()
{
    Answer a = rawGet(m_server.port(), "/files/sub/clip.mp4");
    QCOMPARE(a.status, 200);
    QVERIFY(a.head.contains("Content-Type: video/mp4"));
    QCOMPARE(a.body, QByteArray("0123456789abcdef"));

    // Both ends of a range are inclusive: 4-9 is six bytes, "456789", out of 16.
    a = rawGet(m_server.port(), "/files/sub/clip.mp4", "Range: bytes=4-9\r\n");
    QCOMPARE(a.status, 206);
    QVERIFY(a.head.contains("Content-Range: bytes 4-9/16"));
    QCOMPARE(a.body, QByteArray("456789"));

    // A link inside that points inside; a ".." that stays inside; percent-encoded letters.
    a = rawGet(m_server.port(), "/files/sub/in.txt");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, QByteArray("inside bytes"));
    a = rawGet(m_server.port(), "/files/sub/../inside.txt");
    QCOMPARE(a.status, 200);
    // %69 is the letter i, so ordinary escapes are decoded before the file is looked up.
    a = rawGet(m_server.port(), "/files/%69nside.txt");
    QCOMPARE(a.status, 200);
    QVERIFY(a.head.contains("Content-Type: text/plain"));
}

QTEST_GUILESS_MAIN(TestDirectoryRoute)
#include "tst_directory_route.moc"
