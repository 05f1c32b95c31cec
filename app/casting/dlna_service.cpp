/*
 * Finds media renderers on the local network and drives them over UPnP. discover() runs an SSDP
 * search, reads the description behind each location and turns it into a DlnaDevice with
 * parseDescription(). The control methods all go through action(), which posts a SOAP envelope to
 * the device's control address and returns the answer's text. Descriptions and actions share one
 * HTTP client, made on first use, and are bounded in time and size by the options. Failures come
 * back as an empty text or none.
 */
#include "casting/dlna_service.h"

#include "casting/dlna_transport.h"
#include "utils/ecma_chars.h"
#include "utils/http_client.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <vector>

Q_LOGGING_CATEGORY(lcCasting, "vorlu.casting")

namespace vorlu {

namespace {

// No match and an empty group look the same here; code that must tell them apart runs the match
// itself.
QString firstGroup(const QRegularExpression &re, const QString &text)
{
    const QRegularExpressionMatch m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString pad2(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Decimal integer, 0 when the text is not one.
qint64 decimalOrZero(const QString &text)
{
    // Eighteen characters at most, since the qint64 limit has 19 digits, so the conversion cannot
    // overflow. The digits are checked by hand because toLongLong() would accept surrounding
    // blanks. "-5" does give -5, which parseRelTime() then refuses.
    if (text.isEmpty() || text.size() > 18)
        return 0;
    int i = (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    if (i == text.size())
        return 0;
    for (int j = i; j < text.size(); ++j) {
        if (text[j] < u'0' || text[j] > u'9')
            return 0;
    }
    return text.toLongLong();
}

} // namespace

DlnaService::DlnaService(Clock &clock)
    : DlnaService(Options{}, clock)
{}

DlnaService::DlnaService(Options options, Clock &clock)
    : m_options(options)
    , m_clock(clock)
{}

DlnaService::~DlnaService() = default;

HttpClient &DlnaService::http()
{
    // Each status is accepted, because a SOAP fault comes as HTTP 500 with its error code in the
    // body, which action() reads. The client gets no QObject parent: the unique_ptr alone owns it.
    if (!m_http) {
        HttpClient::Options o;
        o.connectTimeoutMs = 5000;
        o.acceptStatus = [](int) { return true; };
        m_http = std::make_unique<HttpClient>(std::move(o), nullptr, m_clock);
    }
    return *m_http;
}

// The blank line at the end closes the message. MX: 2 allows a device to delay its answer by up to
// two seconds, so a shorter listening time would miss some.
QByteArray DlnaService::searchMessage(const QString &target)
{
    return (QStringLiteral("M-SEARCH * HTTP/1.1\r\nHOST: ") + QLatin1String(kSsdpAddress) + u':'
            + QString::number(kSsdpPort) + QStringLiteral("\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ")
            + target + QStringLiteral("\r\n\r\n"))
        .toUtf8();
}

std::optional<QString> DlnaService::locationHeader(const QString &answer)
{
    const QStringList lines = answer.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        // Splits at the first colon only, so those inside the URL stay in the value. Below 1 means
        // no colon, as in the status line, or an empty name.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 1)
            continue;
        if (ecma::trim(line.left(colon)).toUpper() == QLatin1String("LOCATION"))
            return ecma::trim(line.mid(colon + 1));
    }
    return std::nullopt;
}

std::optional<DlnaDevice> DlnaService::parseDescription(const QString &description, const QString &location)
{
    static const QRegularExpression friendlyName(QStringLiteral("<friendlyName>(.*?)</friendlyName>"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tag(QStringLiteral("<[^>]+>"));
    static const QRegularExpression service(QStringLiteral("<service>[\\s\\S]*?</service>"));
    static const QRegularExpression controlUrl(QStringLiteral("<controlURL>(.*?)</controlURL>"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression udnRe(QStringLiteral("<UDN>(.*?)</UDN>"),
                                          QRegularExpression::DotMatchesEverythingOption);

    QString name = ecma::trim(firstGroup(friendlyName, description));
    name.remove(tag);

    std::optional<QString> controlPath;
    // Goes service by service, so that the control address is AVTransport's own and not that of
    // another service listed before it. An AVTransport block without a controlURL element is
    // passed over; the first one that has it ends the search.
    for (auto it = service.globalMatch(description); it.hasNext();) {
        const QString block = it.next().captured(0);
        if (!block.contains(QLatin1String("AVTransport")))
            continue;
        const QRegularExpressionMatch m = controlUrl.match(block);
        if (m.hasMatch()) {
            controlPath = ecma::trim(m.captured(1));
            break;
        }
    }
    // An empty path would resolve to the address of the description itself, so it counts as no
    // control.
    if (!controlPath || controlPath->isEmpty())
        return std::nullopt;

    // A relative path is resolved against the description's address: with a description at
    // "/dev/desc.xml", "ctl/av" becomes "/dev/ctl/av" and "/ctl" stays "/ctl".
    const QString control = QUrl(location).resolved(QUrl(*controlPath)).toString();
    // The control address is where actions go: only http(s), never another scheme.
    if (!isHttpAddress(control, QUrl::StrictMode))
        return std::nullopt;

    DlnaDevice device;
    device.name = name.isEmpty() ? control : name;
    device.controlUrl = control;
    device.location = location;
    device.udn = ecma::trim(firstGroup(udnRe, description));
    return device;
}

QCoro::Task<QStringList> DlnaService::searchLocations()
{
    // Deleted later: the search resumes this coroutine from inside its own signal.
    auto *search = new dlna::SsdpSearch(m_clock, m_options.listenMs, m_options.maxLocations);
    // Lists are built before co_await: GCC 12 mishandles braced lists inside it.
    const QStringList targets{QString::fromLatin1(kAvTransport), QString::fromLatin1(kMediaRenderer)};
    QStringList locations = co_await search->run(targets);
    search->deleteLater();
    co_return locations;
}

QCoro::Task<std::optional<DlnaDevice>> DlnaService::buildDevice(QString location)
{
    if (!isHttpAddress(location, QUrl::StrictMode))
        co_return std::nullopt;
    // The bounds matter to the whole search: discover() waits for each read in turn, so one device
    // that stalls or sends without end would otherwise hold up the list.
    HttpRequest request;
    request.url = location;
    const std::optional<QByteArray> body
        = co_await dlna::boundedFetch(http(), m_clock, request,
                                      {m_options.descriptionConnectMs, m_options.descriptionHeadMs,
                                       m_options.descriptionDeadlineMs, m_options.maxDescriptionBytes});
    if (!body) {
        qCInfo(lcCasting) << "DLNA: a renderer's description did not arrive within its bounds";
        co_return std::nullopt;
    }
    const std::optional<QString> text = dlna::decodeStrictUtf8(*body);
    if (!text) {
        qCInfo(lcCasting) << "DLNA: a renderer's description is not UTF-8; skipped";
        co_return std::nullopt;
    }
    std::optional<DlnaDevice> device = parseDescription(*text, location);
    if (!device)
        qCInfo(lcCasting) << "DLNA: a description names no usable AVTransport control; skipped";
    co_return device;
}

QCoro::Task<QList<DlnaDevice>> DlnaService::discover()
{
    const QStringList locations = co_await searchLocations();
    QList<DlnaDevice> devices;
    if (locations.isEmpty())
        co_return devices;

    // Tasks start at once, so the reads run side by side; they are collected in order.
    std::vector<QCoro::Task<std::optional<DlnaDevice>>> reads;
    reads.reserve(locations.size());
    for (const QString &location : locations)
        reads.push_back(buildDevice(location));
    QSet<QString> seen;
    // The result follows the order of the locations, not of arrival, and waiting for all takes
    // about as long as the slowest read. When several locations lead to the same identity, the
    // first usable one is kept.
    for (auto &read : reads) {
        const std::optional<DlnaDevice> device = co_await std::move(read);
        if (!device || seen.contains(device->identity()))
            continue;
        seen.insert(device->identity());
        devices.append(*device);
    }
    qCInfo(lcCasting) << "DLNA: search answered from" << locations.size() << "locations," << devices.size()
                      << "renderers";
    co_return devices;
}

QString DlnaService::esc(const QString &text)
{
    QString out = text;
    // "&" must be replaced first; done later, it would turn the "&lt;" made from "<" into
    // "&amp;lt;".
    out.replace(u'&', QLatin1String("&amp;"));
    out.replace(u'<', QLatin1String("&lt;"));
    out.replace(u'>', QLatin1String("&gt;"));
    out.replace(u'"', QLatin1String("&quot;"));
    return out;
}

QByteArray DlnaService::envelope(const QString &action, const Arguments &arguments)
{
    QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                                  "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                  "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">"
                                  "<s:Body><u:")
                   + action + QStringLiteral(" xmlns:u=\"") + QLatin1String(kAvTransport)
                   + QStringLiteral("\">");
    // Names and values go in as they are, so callers must pass values already escaped: cast() runs
    // the URL through esc(), and didl() returns an escaped document. Escaping here as well would
    // do it twice.
    for (const auto &[name, value] : arguments)
        body += u'<' + name + u'>' + value + QStringLiteral("</") + name + u'>';
    body += QStringLiteral("</u:") + action + QStringLiteral("></s:Body></s:Envelope>");
    return body.toUtf8();
}

// The title is escaped twice: "A & B" is "A &amp; B" inside the DIDL document and "A &amp;amp; B"
// in the result. The renderer undoes one level when it reads the SOAP argument and the other when
// it parses the document.
QString DlnaService::didl(const QString &title)
{
    const QString doc = QStringLiteral("<DIDL-Lite xmlns=\"urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/\" "
                                       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                                       "xmlns:upnp=\"urn:schemas-upnp-org:metadata-1-0/upnp/\">"
                                       "<item id=\"0\" parentID=\"0\" restricted=\"1\"><dc:title>")
                        + esc(title)
                        + QStringLiteral("</dc:title><upnp:class>object.item.videoItem</upnp:class></item>"
                                         "</DIDL-Lite>");
    return esc(doc);
}

QString DlnaService::seekTarget(std::chrono::milliseconds position)
{
    // Negative positions become 0 and fractions are dropped: 3725900 ms is 3725 s, so 1 hour, 62 %
    // 60 = 2 minutes and 5 seconds, "01:02:05".
    const qint64 total = std::max<qint64>(0, position.count()) / 1000;
    return pad2(total / 3600) + u':' + pad2(total / 60 % 60) + u':' + pad2(total % 60);
}

std::optional<std::chrono::seconds> DlnaService::parseRelTime(const QString &answer)
{
    static const QRegularExpression relTime(QStringLiteral("<RelTime>(.*?)</RelTime>"));
    const QRegularExpressionMatch m = relTime.match(answer);
    if (!m.hasMatch())
        return std::nullopt;
    // "0:01:30.500" gives 0, 1 and 30, with the fraction cut off, so 90 seconds.
    // "NOT_IMPLEMENTED", which renderers may send instead of a time, has no colons and gives none.
    const QStringList parts = ecma::trim(m.captured(1)).split(u':');
    if (parts.size() < 3)
        return std::nullopt;
    const qint64 hours = decimalOrZero(parts[0]);
    const qint64 minutes = decimalOrZero(parts[1]);
    const qint64 seconds = decimalOrZero(parts[2].section(u'.', 0, 0));
    // A negative or absurd part is no position (and keeps the sum from overflowing).
    constexpr qint64 kMaxPart = 1'000'000;
    if (hours < 0 || minutes < 0 || seconds < 0 || hours > kMaxPart || minutes > kMaxPart
        || seconds > kMaxPart)
        return std::nullopt;
    return std::chrono::seconds(hours * 3600 + minutes * 60 + seconds);
}

// Gives an empty text when the address is refused, no answer arrives or it is not UTF-8. A fault
// is logged, yet its text is still returned, so an answer that is not empty does not prove that
// the action worked.
QCoro::Task<QString> DlnaService::action(DlnaDevice device, QString name, Arguments arguments)
{
    if (!isHttpAddress(device.controlUrl, QUrl::StrictMode))
        co_return QString();
    HttpRequest request;
    request.method = "POST";
    request.url = device.controlUrl;
    request.body = envelope(name, arguments);
    request.contentType = "text/xml; charset=\"utf-8\"";
    // The header value includes its double quotes. Its service type must be the one envelope()
    // declares as the namespace of the action, which is why both use kAvTransport.
    request.headers = HttpHeaders{{"SOAPACTION", '"' + QByteArray(kAvTransport) + '#' + name.toUtf8() + '"'}};
    const std::optional<QByteArray> body
        = co_await dlna::boundedFetch(http(), m_clock, request,
                                      {m_options.actionConnectMs, m_options.actionHeadMs,
                                       m_options.actionDeadlineMs, m_options.maxActionBytes});
    if (!body) {
        qCWarning(lcCasting).noquote() << "DLNA action" << name << "had no answer within its bounds";
        co_return QString();
    }
    QString answer = dlna::decodeStrictUtf8(*body).value_or(QString());
    if (answer.contains(QLatin1String(":Fault")) || answer.contains(QLatin1String("<UPnPError"))) {
        static const QRegularExpression code(QStringLiteral("<errorCode>\\s*(\\d{1,6})\\s*</errorCode>"));
        const QRegularExpressionMatch m = code.match(answer);
        qCWarning(lcCasting).noquote() << "DLNA action" << name << "answered a fault, error code"
                                       << (m.hasMatch() ? m.captured(1) : QStringLiteral("none"));
    }
    co_return answer;
}

QCoro::Task<void> DlnaService::cast(DlnaDevice device, QString mediaUrl, QString title)
{
    // Each step is awaited before the next, so the renderer gets Stop, the new URI and Play in
    // this order; an earlier Play could act on the old URI. The answers are not looked at, so a
    // Stop refused by an idle renderer does not end the cast. `device` is copied for each step, as
    // the next one needs it again.
    co_await stop(device);
    const Arguments arguments{{QStringLiteral("InstanceID"), QLatin1String(kInstanceId)},
                              {QStringLiteral("CurrentURI"), esc(mediaUrl)},
                              {QStringLiteral("CurrentURIMetaData"), didl(title)}};
    co_await action(device, QStringLiteral("SetAVTransportURI"), arguments);
    co_await play(device);
}

QCoro::Task<QString> DlnaService::play(DlnaDevice device)
{
    // Not a coroutine itself: it hands on the task of action(), which takes its parameters by
    // value and so keeps them after this call has returned. The braced list is therefore not
    // inside a co_await; pause(), stop() and seek() work the same way.
    return action(std::move(device), QStringLiteral("Play"),
                  {{QStringLiteral("InstanceID"), QLatin1String(kInstanceId)},
                   {QStringLiteral("Speed"), QStringLiteral("1")}});
}

QCoro::Task<QString> DlnaService::pause(DlnaDevice device)
{
    return action(std::move(device), QStringLiteral("Pause"),
                  {{QStringLiteral("InstanceID"), QLatin1String(kInstanceId)}});
}

QCoro::Task<QString> DlnaService::stop(DlnaDevice device)
{
    return action(std::move(device), QStringLiteral("Stop"),
                  {{QStringLiteral("InstanceID"), QLatin1String(kInstanceId)}});
}

QCoro::Task<QString> DlnaService::seek(DlnaDevice device, std::chrono::milliseconds position)
{
    return action(std::move(device), QStringLiteral("Seek"),
                  {{QStringLiteral("InstanceID"), QLatin1String(kInstanceId)},
                   {QStringLiteral("Unit"), QStringLiteral("REL_TIME")},
                   {QStringLiteral("Target"), seekTarget(position)}});
}

QCoro::Task<std::optional<std::chrono::seconds>> DlnaService::getPosition(DlnaDevice device)
{
    // Built ahead of the co_await for the reason given in searchLocations(). An empty answer, or a
    // fault without a RelTime, ends as none in parseRelTime().
    const Arguments arguments{{QStringLiteral("InstanceID"), QLatin1String(kInstanceId)}};
    const QString answer = co_await action(std::move(device), QStringLiteral("GetPositionInfo"), arguments);
    co_return parseRelTime(answer);
}

} // namespace vorlu
