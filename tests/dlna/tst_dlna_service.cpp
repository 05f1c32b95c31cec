// DlnaService without discovery: the SSDP texts, description parsing, the SOAP envelope and
// metadata, seek targets and positions, and the actions against the loopback fixture server.
#include "casting/dlna_service.h"
#include "log_capture.h"
#include "test_http_server.h"
#include "utils/logging.h"

#include <QTest>
#include <algorithm>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// Expectations compare whole request bodies byte for byte, so the spacing, attribute order and
// quotes here must match what envelope() emits exactly. It stops after the opening Body tag; each
// expectation appends the action element and the closing Body and Envelope tags itself.
const QString kEnvelopeHead
    = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope "
                     "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                     "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>");

// Builds the smallest service block the description tests need. Both values go in unescaped, and
// the tag carries no attributes, which is why the row about attributes writes its block by hand.
// The two-argument arg() fills both places in one pass, so a percent sign in the first value can't
// be taken for a placeholder.
QString serviceBlock(const QString &type, const QString &control)
{
    return QStringLiteral("<service><serviceType>%1</serviceType><controlURL>%2</controlURL></service>")
        .arg(type, control);
}

} // namespace

// Tests of texts and parsing call static functions of DlnaService and compare the result. Tests of
// actions go over a real loopback connection: init() starts a fresh server whose /ctl route notes
// the SOAPACTION header and answers with m_reply, the test sets m_reply before it calls the
// service, and QCoro::waitFor runs the event loop until the coroutine ends. Only then are the
// recorded requests checked.
class TstDlnaService : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHttpServer> m_server;
    QList<QByteArray> m_actions; // SOAPACTION values in arrival order
    // Read by the /ctl handler at each request, not when the route is set up, so a test can change
    // it after init(). A repeated request gets the same reply again.
    Reply m_reply;

    // Needs the server from init(), because the addresses contain its port. The addresses are
    // built anew on each call.
    DlnaDevice device(const QString &path = QStringLiteral("/ctl")) const
    {
        DlnaDevice d;
        d.name = QStringLiteral("TV");
        d.controlUrl = m_server->url(path);
        d.location = m_server->url(QStringLiteral("/desc.xml"));
        d.udn = QStringLiteral("uuid:1");
        return d;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so no row sees
    // requests or replies left by another. If listen() fails, Qt Test doesn't run the test body.
    void init()
    {
        m_server = std::make_unique<TestHttpServer>();
        QVERIFY(m_server->listen());
        m_actions.clear();
        m_reply = Reply::text("<ok/>", 200, "text/xml");
        m_server->route("/ctl", [this](const RecordedRequest &r) {
            m_actions.append(r.header("SOAPACTION"));
            return m_reply;
        });
    }

    // Runs after failed tests too, so the port is closed before the next row starts its own
    // server.
    void cleanup() { m_server.reset(); }

    void searchMessage()
    {
        // The comparison covers the CRLF line ends and the empty line that closes the header
        // block. The ST value is the argument passed in.
        QCOMPARE(DlnaService::searchMessage(QString::fromLatin1(DlnaService::kAvTransport)),
                 QByteArray("M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
                            "MX: 2\r\nST: urn:schemas-upnp-org:service:AVTransport:1\r\n\r\n"));
    }

    // LOCATION of an SSDP answer: name without regard to case or blanks, first line wins.
    void locationHeader_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("location"); // null: none
        QTest::newRow("upper") << "HTTP/1.1 200 OK\r\nLOCATION: http://a/d.xml\r\n\r\n"
                               << "http://a/d.xml";
        // Blanks are dropped on both sides of the name and of the value.
        QTest::newRow("mixed case, blanks") << "HTTP/1.1 200 OK\r\nST: x\r\n  Location :  http://a/d.xml \r\n"
                                            << "http://a/d.xml";
        QTest::newRow("first wins") << "HTTP/1.1 200 OK\r\nlocation:http://a/1\r\nLOCATION: http://a/2\r\n"
                                    << "http://a/1";
        // Only the first colon of a line separates name from value, so the port stays in the
        // address.
        QTest::newRow("colon in value") << "HTTP/1.1 200 OK\r\nLOCATION: http://a:8080/x\r\n"
                                        << "http://a:8080/x";
        // A header that is present but empty still counts as found: the result holds an empty
        // string and isn't nullopt.
        QTest::newRow("empty value") << "HTTP/1.1 200 OK\r\nLOCATION:\r\n"
                                     << "";
        // The last line starts with a colon, so its name is empty and the LOCATION after it
        // belongs to the value.
        QTest::newRow("none") << "HTTP/1.1 200 OK\r\nST: x\r\n:LOCATION: x\r\n" << QString();
        // Lines end at CRLF only. With bare line feeds the whole answer is one line, and the text
        // before its first colon is "HTTP/1.1 200 OK" plus a line feed and LOCATION, which is not
        // the header name.
        QTest::newRow("bare LF lines") << "HTTP/1.1 200 OK\nLOCATION: http://a/d.xml\n" << QString();
    }

    void locationHeader()
    {
        QFETCH(QString, answer);
        QFETCH(QString, location);
        const std::optional<QString> got = DlnaService::locationHeader(answer);
        // isNull() rather than isEmpty(), because an empty string is a valid expected value here
        // and only a null one means that nothing is found.
        QCOMPARE(got.has_value(), !location.isNull());
        if (got)
            QCOMPARE(*got, location);
    }

    // One description: name, control address, UDN; cases that give no device.
    void parseDescription_data()
    {
        const QString av = QStringLiteral("urn:schemas-upnp-org:service:AVTransport:1");
        const QString cm = QStringLiteral("urn:schemas-upnp-org:service:ConnectionManager:1");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name"); // null: no device
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("udn");

        // Name and UDN are trimmed. The control path starts with a slash, so it replaces the whole
        // path of the description address, /dev/desc.xml.
        QTest::newRow("plain") << "<root><friendlyName> TV </friendlyName><UDN> uuid:1 </UDN>"
                                      + serviceBlock(av, "/av/ctl") + "</root>"
                               << "TV"
                               << "http://10.0.0.5:8080/av/ctl"
                               << "uuid:1";
        // The first service block has another type and must be skipped. "ctl/av" has no leading
        // slash, so it resolves against the directory of the description, /dev/, and gives
        // /dev/ctl/av. Without a UDN element the field is empty and the device is still accepted.
        QTest::newRow("connection manager first, relative control")
            << "<friendlyName>TV</friendlyName>" + serviceBlock(cm, "/cm") + serviceBlock(av, "ctl/av")
            << "TV"
            << "http://10.0.0.5:8080/dev/ctl/av"
            << "";
        // Tags inside the name are removed and their text is kept.
        QTest::newRow("markup in name")
            << "<friendlyName>Living <b>Room</b><br/></friendlyName>" + serviceBlock(av, "/c")
            << "Living Room"
            << "http://10.0.0.5:8080/c"
            << "";
        // References are passed on undecoded, so a name may still contain "&amp;" when it leaves
        // the parser.
        QTest::newRow("character references stay")
            << "<friendlyName>A &amp; B &#x4E2D;</friendlyName>" + serviceBlock(av, "/c")
            << "A &amp; B &#x4E2D;"
            << "http://10.0.0.5:8080/c"
            << "";
        // A blank name falls back to the control address. That address is absolute here, so it is
        // kept with its own host and not joined to the host of the description.
        QTest::newRow("empty name") << "<friendlyName> </friendlyName>"
                                           + serviceBlock(av, "http://10.0.0.6/x")
                                    << "http://10.0.0.6/x"
                                    << "http://10.0.0.6/x"
                                    << "";
        // Elements are matched across line breaks. Trimming affects the ends only, so the break
        // inside the name survives.
        QTest::newRow("name over lines")
            << "<friendlyName>a\nb</friendlyName><UDN>\nuuid:2\n</UDN>" + serviceBlock(av, "\n/c\n") << "a\nb"
            << "http://10.0.0.5:8080/c"
            << "uuid:2";
        // An AVTransport block without a control address doesn't end the search; the next usable
        // one is taken. The missing name falls back to the control address, just as a blank one
        // does.
        QTest::newRow("av block without control passed over")
            << QStringLiteral("<service><serviceType>%1</serviceType></service>").arg(av)
                   + serviceBlock(av, "/second")
            << "http://10.0.0.5:8080/second"
            << "http://10.0.0.5:8080/second"
            << "";
        QTest::newRow("no av transport") << "<friendlyName>TV</friendlyName>" + serviceBlock(cm, "/cm")
                                         << QString() << QString() << QString();
        // The control address is trimmed before it is tested, so blanks alone count as missing and
        // give no device.
        QTest::newRow("empty control") << "<friendlyName>TV</friendlyName>" + serviceBlock(av, "  ")
                                       << QString() << QString() << QString();
        // Only a bare service tag opens a block, so this one is passed over and no device results.
        QTest::newRow("attributes on service")
            << "<service id=\"1\"><serviceType>" + av + "</serviceType><controlURL>/c</controlURL></service>"
            << QString() << QString() << QString();
        // The block matches, but the scheme of the resolved address rules the device out.
        QTest::newRow("control not http")
            << serviceBlock(av, "file:///etc/passwd") << QString() << QString() << QString();
    }

    void parseDescription()
    {
        QFETCH(QString, description);
        QFETCH(QString, name);
        QFETCH(QString, control);
        QFETCH(QString, udn);
        const std::optional<DlnaDevice> d
            = DlnaService::parseDescription(description, QStringLiteral("http://10.0.0.5:8080/dev/desc.xml"));
        QCOMPARE(d.has_value(), !name.isNull());
        // The rows without a device are finished here; reading the empty optional below would be
        // undefined behaviour.
        if (!d)
            return;
        QCOMPARE(d->name, name);
        QCOMPARE(d->controlUrl, control);
        QCOMPARE(d->location, QStringLiteral("http://10.0.0.5:8080/dev/desc.xml"));
        QCOMPARE(d->udn, udn);
    }

    // Two devices with a UDN are equal when the UDNs match, whatever their names and addresses.
    // Two without one are compared by location. The initialisers are positional: name, control
    // address, location, UDN.
    void identity()
    {
        DlnaDevice a{QStringLiteral("A"), QStringLiteral("http://h/c1"), QStringLiteral("http://h/1.xml"),
                     QStringLiteral("uuid:x")};
        DlnaDevice b{QStringLiteral("B"), QStringLiteral("http://h/c2"), QStringLiteral("http://h/2.xml"),
                     QStringLiteral("uuid:x")};
        DlnaDevice c{QStringLiteral("C"), QStringLiteral("http://h/c3"), QStringLiteral("http://h/1.xml"),
                     QString()};
        DlnaDevice d{QStringLiteral("D"), QStringLiteral("http://h/c4"), QStringLiteral("http://h/2.xml"),
                     QString()};
        QVERIFY(a == b);
        // Equal devices must hash alike, or a QSet or QHash would keep both a and b as separate
        // entries.
        QCOMPARE(qHash(a), qHash(b));
        QVERIFY(!(a == c)); // a UDN against a location
        // Both UDNs are empty, yet the devices differ: an empty UDN is no identity, so the
        // locations 1.xml and 2.xml decide.
        QVERIFY(!(c == d));
        const DlnaDevice sameLocation{QString(), QString(), QStringLiteral("http://h/1.xml"), QString()};
        QVERIFY(c == sameLocation);
    }

    // Negative times are clamped to zero. 3725000 ms is 3600 + 120 + 5 seconds, hence 01:02:05.
    // 3723900 ms is cut to 3723 s and gives 01:02:03, where rounding would give 01:02:04. Hours
    // don't wrap at 24 and may take more than two digits.
    void seekTarget_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("target");
        QTest::newRow("negative") << qint64(-5000) << "00:00:00";
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("3725 s") << qint64(3725000) << "01:02:05";
        QTest::newRow("fraction dropped") << qint64(3723900) << "01:02:03";
        QTest::newRow("100 h") << qint64(360000000) << "100:00:00";
    }

    void seekTarget()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, target);
        QCOMPARE(DlnaService::seekTarget(std::chrono::milliseconds(ms)), target);
    }

    void parseRelTime_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("seconds"); // -1: none
        // 5 * 60 + 7 = 307, with the fraction dropped. The response element is never closed, so
        // the answer need not be well-formed XML.
        QTest::newRow("fraction") << "<u:GetPositionInfoResponse><RelTime>0:05:07.500</RelTime>" << 307;
        QTest::newRow("padded") << "<RelTime> 01:02:03 </RelTime>" << 3723;
        QTest::newRow("not implemented") << "<RelTime>NOT_IMPLEMENTED</RelTime>" << -1;
        QTest::newRow("two parts") << "<RelTime>05:07</RelTime>" << -1;
        // A part that isn't a number counts as 0, so this is 0 + 1 * 60 + 2 = 62. The number of
        // parts is strict, though: two parts give nothing.
        QTest::newRow("junk parts read as 0") << "<RelTime>x:1:2</RelTime>" << 62;
        QTest::newRow("negative hours") << "<RelTime>-1:00:05</RelTime>" << -1;
        // The hour count itself fits in 64 bits, but multiplied by 3600 it wouldn't. The result
        // must be none, not a wrapped number.
        QTest::newRow("hours past any length") << "<RelTime>99999999999999999:00:00</RelTime>" << -1;
        QTest::newRow("no element") << "<s:Fault>701</s:Fault>" << -1;
        QTest::newRow("empty answer") << "" << -1;
    }

    void parseRelTime()
    {
        QFETCH(QString, answer);
        QFETCH(int, seconds);
        const std::optional<std::chrono::seconds> got = DlnaService::parseRelTime(answer);
        QCOMPARE(got ? int(got->count()) : -1, seconds);
    }

    void escapingAndMetadata()
    {
        // The double quote is escaped and the apostrophe is left as it is.
        QCOMPARE(DlnaService::esc(QStringLiteral("a&b<c>\"d'")), QStringLiteral("a&amp;b&lt;c&gt;&quot;d'"));
        // The title is escaped twice: once as text inside the DIDL-Lite document, and again when
        // that whole document is escaped to become text of a SOAP argument. So "&" turns into
        // "&amp;" and then "&amp;amp;". The result of didl() is ready to insert; escaping it once
        // more would break the metadata.
        const QString didl = DlnaService::didl(QStringLiteral("Tom & Jerry"));
        QCOMPARE(didl, QStringLiteral(
                           "&lt;DIDL-Lite xmlns=&quot;urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/&quot; "
                           "xmlns:dc=&quot;http://purl.org/dc/elements/1.1/&quot; "
                           "xmlns:upnp=&quot;urn:schemas-upnp-org:metadata-1-0/upnp/&quot;&gt;"
                           "&lt;item id=&quot;0&quot; parentID=&quot;0&quot; restricted=&quot;1&quot;&gt;"
                           "&lt;dc:title&gt;Tom &amp;amp; Jerry&lt;/dc:title&gt;"
                           "&lt;upnp:class&gt;object.item.videoItem&lt;/upnp:class&gt;&lt;/item&gt;"
                           "&lt;/DIDL-Lite&gt;"));
        QCOMPARE(DlnaService::envelope(QStringLiteral("Pause"),
                                       {{QStringLiteral("InstanceID"), QStringLiteral("0")}}),
                 (kEnvelopeHead
                  + QStringLiteral("<u:Pause xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                                   "<InstanceID>0</InstanceID></u:Pause></s:Body></s:Envelope>"))
                     .toUtf8());
    }

    // Each action: the body, both headers, the answer text whatever the status.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("arguments");
        QTest::newRow("play") << "Play"
                              << "<InstanceID>0</InstanceID><Speed>1</Speed>";
        QTest::newRow("pause") << "Pause"
                               << "<InstanceID>0</InstanceID>";
        QTest::newRow("stop") << "Stop"
                              << "<InstanceID>0</InstanceID>";
        QTest::newRow("seek") << "Seek"
                              << "<InstanceID>0</InstanceID><Unit>REL_TIME</Unit><Target>00:00:20</Target>";
        QTest::newRow("position") << "GetPositionInfo"
                                  << "<InstanceID>0</InstanceID>";
    }

    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, arguments);
        DlnaService dlna(Clock::system());
        // A fault with status 500 shows that the answer text is handed back even when the HTTP
        // status is an error.
        m_reply = Reply::text("<s:Fault>701</s:Fault>", 500, "text/xml");
        QString answer;
        if (action == QLatin1String("Play"))
            answer = QCoro::waitFor(dlna.play(device()));
        else if (action == QLatin1String("Pause"))
            answer = QCoro::waitFor(dlna.pause(device()));
        else if (action == QLatin1String("Stop"))
            answer = QCoro::waitFor(dlna.stop(device()));
        else if (action == QLatin1String("Seek"))
            answer = QCoro::waitFor(dlna.seek(device(), 20s));
        else
            QVERIFY(!QCoro::waitFor(dlna.getPosition(device())));
        if (action != QLatin1String("GetPositionInfo"))
            QCOMPARE(answer, QStringLiteral("<s:Fault>701</s:Fault>"));
        // An error status must not lead to a second attempt; exactly one request may arrive.
        QCOMPARE(m_server->requestCount("/ctl"), 1);
        const RecordedRequest r = m_server->lastRequest();
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("Content-Type"), QByteArray("text/xml; charset=\"utf-8\""));
        // The quotation marks are part of the header value.
        QCOMPARE(r.header("SOAPACTION"),
                 ("\"urn:schemas-upnp-org:service:AVTransport:1#" + action + "\"").toUtf8());
        QCOMPARE(r.body,
                 (kEnvelopeHead + "<u:" + action + " xmlns:u=\"urn:schemas-upnp-org:service:AVTransport:1\">"
                  + arguments + "</u:" + action + "></s:Body></s:Envelope>")
                     .toUtf8());
    }

    void position()
    {
        DlnaService dlna(Clock::system());
        // The neighbouring Track and AbsTime elements must not be mistaken for the position; only
        // RelTime counts, giving 5 * 60 + 7 = 307 seconds.
        m_reply = Reply::text("<u:GetPositionInfoResponse><Track>1</Track><RelTime>0:05:07.500</RelTime>"
                              "<AbsTime>NOT_IMPLEMENTED</AbsTime></u:GetPositionInfoResponse>",
                              200, "text/xml");
        QCOMPARE(QCoro::waitFor(dlna.getPosition(device())), std::optional<std::chrono::seconds>(307s));
    }

    // Cast: Stop, SetAVTransportURI, Play in order, each sent even when the one before failed.
    void castOrderAndMetadata()
    {
        DlnaService dlna(Clock::system());
        // Stop: connection closed without an answer; SetAVTransportURI: a SOAP fault.
        m_server->route("/ctl", [this](const RecordedRequest &r) {
            // This handler takes the place of the one from init(), so m_reply plays no part here.
            // It has to keep filling m_actions itself, because the order check below reads that
            // list.
            m_actions.append(r.header("SOAPACTION"));
            // The header value ends with its closing quotation mark, so the suffix has to include
            // it.
            if (r.header("SOAPACTION").endsWith("#Stop\""))
                return Reply::withFault(Fault::Close);
            if (r.header("SOAPACTION").endsWith("#SetAVTransportURI\""))
                return Reply::text("<s:Fault/>", 500, "text/xml");
            return Reply::text("<ok/>", 200, "text/xml");
        });
        // Must exist before cast() runs so that it catches the messages counted at the end.
        LogCapture log;
        QCoro::waitFor(
            dlna.cast(device(), QStringLiteral("http://m/v.m3u8?a=1&b=2"), QStringLiteral("Tom & Jerry")));
        // The network stack may resend a request whose connection closed without an answer.
        m_actions.erase(std::unique(m_actions.begin(), m_actions.end()), m_actions.end());
        // Only adjacent repeats were collapsed above, so an action sent out of order, or again
        // after another one, still fails this comparison.
        QCOMPARE(m_actions,
                 (QList<QByteArray>{"\"urn:schemas-upnp-org:service:AVTransport:1#Stop\"",
                                    "\"urn:schemas-upnp-org:service:AVTransport:1#SetAVTransportURI\"",
                                    "\"urn:schemas-upnp-org:service:AVTransport:1#Play\""}));
        QByteArray set;
        for (const RecordedRequest &r : m_server->requests()) {
            if (r.header("SOAPACTION").endsWith("#SetAVTransportURI\""))
                set = r.body;
        }
        // The media address is escaped once, so its "&" arrives as "&amp;".
        QVERIFY(set.contains("<CurrentURI>http://m/v.m3u8?a=1&amp;b=2</CurrentURI>"));
        // The metadata is already escaped by didl() and must appear in the body unchanged.
        QVERIFY(set.contains("<CurrentURIMetaData>"
                             + DlnaService::didl(QStringLiteral("Tom & Jerry")).toUtf8()
                             + "</CurrentURIMetaData>"));
        // Checks the double escaping against a literal, so an error in didl() can't hide behind
        // the comparison above, which uses didl() on both sides.
        QVERIFY(set.contains("Tom &amp;amp; Jerry"));
        // The unanswered Stop and the fault are each told once, by action, never with the media
        // address.
        QCOMPARE(log.count(QStringLiteral("DLNA action Stop had no answer")), 1);
        QCOMPARE(log.count(QStringLiteral("DLNA action SetAVTransportURI answered a fault, error code none")),
                 1);
        // The two messages above are the only ones about actions: the Play that succeeded adds
        // none.
        QCOMPARE(log.count(QStringLiteral("DLNA action")), 2);
        QCOMPARE(log.count(QStringLiteral("m/v.m3u8")), 0);
    }

    // Failures give "": refused connection, a closed connection, non-UTF-8, a cap, a non-http address.
    void actionFailures_data()
    {
        // Kinds 0 to 2 reach the fixture server and fail on its answer. Kinds 3 and 4 must never
        // reach it. The request counts at the end rely on this numbering.
        QTest::addColumn<int>("kind");
        QTest::newRow("closed without answer") << 0;
        QTest::newRow("not utf-8") << 1;
        QTest::newRow("over the cap") << 2;
        QTest::newRow("control not http") << 3;
        QTest::newRow("refused") << 4;
    }

    void actionFailures()
    {
        QFETCH(int, kind);
        DlnaService::Options options;
        // Small enough for the padded reply of kind 2, with over 4096 bytes, to exceed it.
        options.maxActionBytes = 1024;
        DlnaService dlna(options, Clock::system());
        DlnaDevice d = device();
        switch (kind) {
        case 0:
            m_reply = Reply::withFault(Fault::Close);
            break;
        case 1:
            // A readable RelTime stands before the invalid bytes. Since getPosition() must still
            // return nothing, the whole answer has to be rejected, not just its bad tail.
            m_reply = Reply::text("<RelTime>0:00:01</RelTime>\xff\xfe", 200, "text/xml");
            break;
        case 2:
            // The RelTime lies within the first 1024 bytes, so an answer merely cut at the cap
            // would yield one second. An oversized answer has to be dropped as a whole.
            m_reply = Reply::text("<RelTime>0:00:01</RelTime>" + QByteArray(4096, ' '), 200, "text/xml");
            break;
        case 3:
            d.controlUrl = QStringLiteral("ftp://127.0.0.1:%1/ctl").arg(m_server->port());
            break;
        // Listening on a real port first gives a well-formed address. The server is destroyed on
        // leaving the block, so by the time of the calls nothing listens there.
        case 4: {
            TestHttpServer other;
            QVERIFY(other.listen());
            d.controlUrl = other.url(QStringLiteral("/ctl"));
            break; // closed when this block ends
        }
        }
        // QCOMPARE treats a null and an empty QString as equal, so this checks for emptiness only.
        QCOMPARE(QCoro::waitFor(dlna.stop(d)), QString());
        QVERIFY(!QCoro::waitFor(dlna.getPosition(d)));
        // The two actions above each send at least one request; a lower bound is used because a
        // retry may add more.
        if (kind <= 2)
            QVERIFY(m_server->requestCount("/ctl") >= 2); // a closed connection may be retried once
        else
            QCOMPARE(m_server->requestCount("/ctl"), 0);
    }

    // A renderer that trickles its answer forever: the total deadline ends the action.
    void actionDeadline()
    {
        DlnaService::Options options;
        // Only the total deadline is shortened. The connect and head limits keep their defaults of
        // 5000 ms, well above the 3000 ms allowed below, so neither of them could make this test
        // pass.
        options.actionDeadlineMs = 600;
        DlnaService dlna(options, Clock::system());
        m_reply = Reply::text(QByteArray(100000, 'x'), 200, "text/xml");
        m_reply.fault = Fault::Trickle;
        m_reply.trickleIntervalMs = 20;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(QCoro::waitFor(dlna.play(device())), QString());
        QVERIFY2(timer.elapsed() < 3000, qPrintable(QString::number(timer.elapsed())));
        // The lower bound shows that the action ran until its deadline and didn't fail early for
        // another reason. It sits 100 ms below the deadline to leave room for timer tolerance.
        QVERIFY(timer.elapsed() >= 500);
    }

    // Other tests override single options, so this one pins the defaults of an untouched Options.
    void productionLimits()
    {
        const DlnaService::Options o;
        QCOMPARE(o.listenMs, 4000);
        QCOMPARE(o.descriptionConnectMs, 4000);
        QCOMPARE(o.descriptionHeadMs, 4000);
        QCOMPARE(o.actionConnectMs, 5000);
        QCOMPARE(o.actionHeadMs, 5000);
        // A deadline shorter than its two stages together would cut off a slow but permitted
        // exchange. For actions that means at least 5000 + 5000 = 10000 ms.
        QVERIFY(o.descriptionDeadlineMs >= o.descriptionConnectMs + o.descriptionHeadMs);
        QVERIFY(o.actionDeadlineMs >= o.actionConnectMs + o.actionHeadMs);
        QVERIFY(o.maxLocations > 0 && o.maxDescriptionBytes > 0 && o.maxActionBytes > 0);
    }
};

// Creates a QCoreApplication without a GUI, which supplies the event loop that the network calls
// and waitFor need. The moc file is included below because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TstDlnaService)
#include "tst_dlna_service.moc"
