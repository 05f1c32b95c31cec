// DlnaService discovery inside a private network namespace (tests/support's dlna_netns: main()
// re-runs the program under `unshare -rn`, with loopback up and a veth pair whose two ends live
// in the namespace; the renderer refuses loopback). Fake SSDP responders cover the
// malformed cases with a short listening window; a real gmediarender covers discovery by name
// and UDN and the playback actions. Nothing is ever sent on the machine's own interfaces.
#include "casting/dlna_service.h"
#include "dlna_netns.h"
#include "test_http_server.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// Answers every M-SEARCH with the scripted datagrams, from port 1900 of the namespace.
class FakeResponder : public QObject
{
public:
    QList<QByteArray> answers;
    QList<QByteArray> searches;

    bool start()
    {
        if (!m_socket.bind(QHostAddress::AnyIPv4, DlnaService::kSsdpPort,
                           QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            return false;
        if (!m_socket.joinMulticastGroup(QHostAddress(QString::fromLatin1(DlnaService::kSsdpAddress))))
            return false;
        connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram d = m_socket.receiveDatagram();
                if (!d.data().startsWith("M-SEARCH"))
                    continue;
                searches.append(d.data());
                // Answer the first search only, so each answer arrives once per discovery.
                if (searches.size() == 1) {
                    for (const QByteArray &a : std::as_const(answers))
                        m_socket.writeDatagram(a, d.senderAddress(), d.senderPort());
                }
            }
        });
        return true;
    }

private:
    QUdpSocket m_socket;
};

QByteArray ok(const QByteArray &locationLine)
{
    return "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=100\r\nEXT:\r\n" + locationLine
           + "\r\nST: urn:schemas-upnp-org:service:AVTransport:1\r\n\r\n";
}

QByteArray description(const QByteArray &name, const QByteArray &udn, const QByteArray &services)
{
    QByteArray out = "<?xml version=\"1.0\"?><root xmlns=\"urn:schemas-upnp-org:device-1-0\"><device>";
    if (!name.isNull())
        out += "<friendlyName>" + name + "</friendlyName>";
    if (!udn.isNull())
        out += "<UDN>" + udn + "</UDN>";
    return out + "<serviceList>" + services + "</serviceList></device></root>";
}

QByteArray service(const QByteArray &type, const QByteArray &control)
{
    return "<service><serviceType>urn:schemas-upnp-org:service:" + type + "</serviceType><controlURL>"
           + control + "</controlURL></service>";
}

DlnaService::Options fastOptions()
{
    DlnaService::Options o;
    o.listenMs = 400;
    o.descriptionDeadlineMs = 1200;
    return o;
}

} // namespace

class TstDlnaDiscovery : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    FakeResponder *m_responder = nullptr;

    QByteArray loc(const QByteArray &path) const { return m_server->url(QString::fromLatin1(path)).toUtf8(); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!netns::inside())
            QSKIP(netns::refusedReason());
        // Refuse to multicast anywhere but in the namespace built above.
        QVERIFY(netns::onlyPrivateInterfaces());
    }

    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_responder = new FakeResponder;
        QVERIFY(m_responder->start());
    }

    void cleanup()
    {
        delete m_responder;
        m_responder = nullptr;
        m_server.reset();
    }

    // The two M-SEARCH datagrams, once each, in order; no answer gives an empty list on time.
    void searchesAndSilence()
    {
        DlnaService dlna(fastOptions(), Clock::system());
        QElapsedTimer timer;
        timer.start();
        const QList<DlnaDevice> devices = QCoro::waitFor(dlna.discover());
        const qint64 elapsed = timer.elapsed();
        QVERIFY(devices.isEmpty());
        QVERIFY2(elapsed >= 390 && elapsed < 2500, qPrintable(QString::number(elapsed)));
        QTRY_COMPARE(m_responder->searches.size(), 2);
        QCOMPARE(m_responder->searches.at(0),
                 DlnaService::searchMessage(QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1")));
        QCOMPARE(m_responder->searches.at(1),
                 DlnaService::searchMessage(QStringLiteral("urn:schemas-upnp-org:device:MediaRenderer:1")));
    }

    // The malformed mix: header case, duplicates by location and by UDN, ignored first lines,
    // relative controlURL after a ConnectionManager, markup, schemes, a trickling description.
    void malformedAnswers()
    {
        const QByteArray av = "AVTransport:1";
        const QByteArray cm = "ConnectionManager:1";
        m_server->route("/a.xml", [&](const RecordedRequest &) {
            return Reply::text(
                description("Living <b>Room</b>", "uuid:A", service(cm, "/cm") + service(av, "ctl/av")), 200,
                "text/xml");
        });
        m_server->route("/b.xml", [&](const RecordedRequest &) {
            return Reply::text(description("Same device", "uuid:A", service(av, "/b")), 200, "text/xml");
        });
        m_server->route("/c.xml", [&](const RecordedRequest &) {
            return Reply::text(description("HTTP 1.0", "uuid:C", service(av, "/c")));
        });
        m_server->route("/d.xml", [&](const RecordedRequest &) {
            return Reply::text(description("Notify", "uuid:D", service(av, "/d")));
        });
        m_server->route("/e.xml", [&](const RecordedRequest &) {
            return Reply::text(
                description("", QByteArray(), service(av, m_server->url(QStringLiteral("/e-ctl")).toUtf8())));
        });
        m_server->route("/f.xml", [&](const RecordedRequest &) {
            return Reply::text(description("A &amp; B", QByteArray(), service(av, "/f")));
        });
        m_server->route("/g.xml", [&](const RecordedRequest &) {
            return Reply::text(description("No transport", "uuid:G", service(cm, "/g")));
        });
        m_server->route("/h.xml", [&](const RecordedRequest &) {
            Reply r
                = Reply::text(description("Trickle", "uuid:H", service(av, "/h")) + QByteArray(100000, ' '));
            r.fault = Fault::Trickle;
            r.trickleIntervalMs = 20;
            return r;
        });
        m_server->route("/i.xml", [&](const RecordedRequest &) {
            return Reply::text(description("Bad \xff UTF-8", "uuid:I", service(av, "/i")));
        });
        m_server->route("/j.xml", [&](const RecordedRequest &) {
            return Reply::text(description("Scheme", "uuid:J", service(av, "file:///etc/passwd")));
        });
        m_server->route("/l.xml", [&](const RecordedRequest &) {
            // Over the description cap: the padding is valid XML text, the size alone refuses it.
            return Reply::text(
                description("Huge", "uuid:L", service(av, "/l") + QByteArray(600 * 1024, ' ')));
        });
        m_server->route("/k.xml", [&](const RecordedRequest &) { return Reply::text("not found", 404); });
        m_responder->answers = {
            ok("Location: " + loc("/a.xml")),
            ok("LOCATION: " + loc("/a.xml")),
            ok("LOCATION: " + loc("/b.xml")),
            "HTTP/1.0 200 OK\r\nLOCATION: " + loc("/c.xml") + "\r\n\r\n",
            "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nLOCATION: " + loc("/d.xml")
                + "\r\nNTS: ssdp:alive\r\n\r\n",
            ok("LOCATION: " + loc("/h.xml")),
            ok("LOCATION: " + loc("/e.xml")),
            ok("LOCATION: file:///etc/passwd"),
            ok("ST: no location here"),
            ok("LOCATION: " + loc("/f.xml")),
            ok("LOCATION: " + loc("/g.xml")),
            ok("LOCATION: " + loc("/i.xml")),
            ok("LOCATION: " + loc("/j.xml")),
            ok("LOCATION: " + loc("/k.xml")),
            ok("LOCATION: " + loc("/l.xml")),
        };
        DlnaService dlna(fastOptions(), Clock::system());
        QElapsedTimer timer;
        timer.start();
        const QList<DlnaDevice> devices = QCoro::waitFor(dlna.discover());
        const qint64 elapsed = timer.elapsed();
        // The trickling description is cut off by the deadline: discovery still ends on time.
        QVERIFY2(elapsed < 400 + 1200 + 800, qPrintable(QString::number(elapsed)));

        QStringList names;
        for (const DlnaDevice &d : devices)
            names << d.name;
        QCOMPARE(names, (QStringList{QStringLiteral("Living Room"), m_server->url(QStringLiteral("/e-ctl")),
                                     QStringLiteral("A &amp; B")}));
        QCOMPARE(devices[0].controlUrl, m_server->url(QStringLiteral("/ctl/av")));
        QCOMPARE(devices[0].location, m_server->url(QStringLiteral("/a.xml")));
        QCOMPARE(devices[0].udn, QStringLiteral("uuid:A"));
        QCOMPARE(devices[1].udn, QString());
        QCOMPARE(devices[2].controlUrl, m_server->url(QStringLiteral("/f")));
        QCOMPARE(m_server->requestCount("/a.xml"), 1);
        QCOMPARE(m_server->requestCount("/b.xml"), 1);
        QCOMPARE(m_server->requestCount("/c.xml"), 0);
        QCOMPARE(m_server->requestCount("/d.xml"), 0);
        QCOMPARE(m_server->requestCount("/h.xml"), 1);
        QCOMPARE(m_server->requestCount("/l.xml"), 1);
    }

    // At most the configured number of description addresses per discovery, first come first.
    void locationsBounded()
    {
        m_server->routePrefix("/n", [&](const RecordedRequest &r) {
            return Reply::text(description(r.path, "uuid:" + r.path, service("AVTransport:1", "/c")));
        });
        for (int i = 0; i < 10; ++i)
            m_responder->answers.append(ok("LOCATION: " + loc("/n" + QByteArray::number(i))));
        DlnaService::Options o = fastOptions();
        o.maxLocations = 4;
        DlnaService dlna(o, Clock::system());
        const QList<DlnaDevice> devices = QCoro::waitFor(dlna.discover());
        QCOMPARE(devices.size(), 4);
        QCOMPARE(devices.last().name, QStringLiteral("/n3"));
        QCOMPARE(m_server->requestCount(), 4);
    }

    // gmediarender: found by name and UDN; cast, position, seek, pause, stop.
    void realRenderer()
    {
        cleanup(); // the renderer owns port 1900 alone here
        netns::Renderer renderer(QStringLiteral("Vorlu Test Renderer"));
        QString error;
        QVERIFY2(renderer.start(&error), qPrintable(error));
        const QString name = renderer.name();
        const QString uuid = renderer.uuid();
        // It answers searches a moment after it starts, telling nobody when; discovery itself
        // sees it ready, with a few attempts.
        QTest::qWait(1000);
        DlnaService dlna(Clock::system()); // the real 4 s window
        QList<DlnaDevice> devices;
        for (int attempt = 0; attempt < 3 && devices.isEmpty() && renderer.running(); ++attempt) {
            QElapsedTimer timer;
            timer.start();
            devices = QCoro::waitFor(dlna.discover());
            QVERIFY(timer.elapsed() >= 3900);
        }
        QVERIFY2(renderer.running(), qPrintable(renderer.log()));
        QCOMPARE(devices.size(), 1);
        const DlnaDevice tv = devices.first();
        QCOMPARE(tv.name, name);
        QCOMPARE(tv.udn, QStringLiteral("uuid:") + uuid);
        QVERIFY(tv.controlUrl.startsWith(QLatin1String("http://10.77.0.2:")));

        QCoro::waitFor(dlna.cast(tv, renderer.mediaUrl(), QStringLiteral("Clip & <Test>")));
        QVERIFY(renderer.mediaRequests() >= 1
                || QTest::qWaitFor([&] { return renderer.mediaRequests() >= 1; }, 5000));

        const auto position = [&] { return QCoro::waitFor(dlna.getPosition(tv)).value_or(-1s); };
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 2s, 15000);

        QVERIFY(QCoro::waitFor(dlna.seek(tv, 20s)).contains(QLatin1String("SeekResponse")));
        QTRY_VERIFY_WITH_TIMEOUT(position() >= 20s, 10000);
        QVERIFY(position() < 30s);

        QVERIFY(QCoro::waitFor(dlna.pause(tv)).contains(QLatin1String("PauseResponse")));
        QTest::qWait(500); // the renderer's pipeline comes to rest after its answer, telling nobody
        const std::chrono::seconds paused = position();
        QTest::qWait(2000); // the paused position holds: real time is under test
        QCOMPARE(position().count(), paused.count());

        QVERIFY(QCoro::waitFor(dlna.play(tv)).contains(QLatin1String("PlayResponse")));
        QTRY_VERIFY_WITH_TIMEOUT(position() > paused, 5000);

        QVERIFY(QCoro::waitFor(dlna.stop(tv)).contains(QLatin1String("StopResponse")));
        // The renderer keeps reporting the last position once stopped; it no longer moves.
        QTest::qWait(500); // the renderer's pipeline comes to rest after its answer, telling nobody
        const std::chrono::seconds stopped = position();
        QTest::qWait(1500); // the stopped position holds: real time is under test
        QCOMPARE(position().count(), stopped.count());
    }
};

int main(int argc, char **argv)
{
    // First run: start again inside a private network namespace (never returns on success).
    netns::enter(argc, argv);
    QCoreApplication app(argc, argv);
    TstDlnaDiscovery test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dlna_discovery.moc"
