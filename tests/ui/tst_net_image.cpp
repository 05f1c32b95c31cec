// Network images through the project's provider: decode width, memory cache, refusals.
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

// Serves images from a local HTTP server to a NetImageProvider and checks the decoded size, the
// memory cache and how failures are reported. Both tests go through fetch(), which waits for the
// asynchronous response and hands back its image, or a null one. Each test builds its own server
// and provider, so request and cache counts start afresh.
class TstNetImage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void loadsScaledAndCaches();
    void refusesAndFails_data();
    void refusesAndFails();

private:
    static QImage fetch(NetImageProvider &provider, const QString &address, QSize size,
                        QString *error = nullptr)
    {
        // The whole address is percent-encoded, colon and slashes included, so that it reaches the
        // provider as one id.
        std::unique_ptr<QQuickImageResponse> response(
            provider.requestImageResponse(QString::fromUtf8(QUrl::toPercentEncoding(address)), size));
        // finished() has to come from the event loop: one emitted before the spy exists would be
        // missed. A timeout leaves error untouched, so refusesAndFails() cannot mistake it for a
        // refusal.
        QSignalSpy done(response.get(), &QQuickImageResponse::finished);
        if (!done.wait(5000))
            return {};
        if (error)
            *error = response->errorString();
        std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
        return texture ? texture->image() : QImage();
    }
};

void TstNetImage::loadsScaledAndCaches()
{
    QImage source(400, 200, QImage::Format_RGB32);
    source.fill(Qt::green);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");
    TestHttpServer server;
    server.route("/poster.png",
                 [png](const RecordedRequest &) { return Reply::text(png, 200, "image/png"); });
    QVERIFY(server.listen());
    QTemporaryDir disk;
    NetImageProvider provider(disk.path());
    const QImage first = fetch(provider, server.url("/poster.png"), QSize(100, -1));
    // The height of -1 leaves that side free, so it follows the source's ratio: 200 * 100 / 400 =
    // 50.
    QCOMPARE(first.size(), QSize(100, 50));
    const QImage again = fetch(provider, server.url("/poster.png"), QSize(100, -1));
    QCOMPARE(again.size(), QSize(100, 50));
    QCOMPARE(server.requestCount("/poster.png"), 1); // the decoded image came from memory
    QCOMPARE(provider.cache().count(), 1);
    // Another decode width is another entry.
    QCOMPARE(fetch(provider, server.url("/poster.png"), QSize(200, -1)).size(), QSize(200, 100));
    QCOMPARE(provider.cache().count(), 2);
}

void TstNetImage::refusesAndFails_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("file") << QStringLiteral("file:///etc/hostname");
    QTest::newRow("qrc") << QStringLiteral("qrc:/texts/disclaimer_ug.txt");
    QTest::newRow("not found") << QStringLiteral("/missing.png");
    QTest::newRow("not an image") << QStringLiteral("/text");
}

void TstNetImage::refusesAndFails()
{
    QFETCH(QString, address);
    TestHttpServer server;
    server.route("/text", [](const RecordedRequest &) { return Reply::text("hello"); });
    server.setFallback([](const RecordedRequest &) { return Reply::text("no", 404); });
    QVERIFY(server.listen());
    NetImageProvider provider({});
    QString error;
    // Rows that start with a slash are paths on this test's server, which does not exist yet when
    // the rows are built.
    const QString full = address.startsWith(QLatin1Char('/')) ? server.url(address) : address;
    QVERIFY(fetch(provider, full, QSize(), &error).isNull());
    QVERIFY(!error.isEmpty());
    QCOMPARE(provider.cache().count(), 0);
}

QTEST_MAIN(TstNetImage)
#include "tst_net_image.moc"
