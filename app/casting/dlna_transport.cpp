/*
 * Runs the network exchanges of the DLNA client. A search sends its queries over UDP and suspends
 * in run() until done fires, while readPending() fills m_locations from the event loop; the timer,
 * a socket error or a failed send ends it through finish(), which latches m_finished. A bounded
 * fetch surrounds one streamed HTTP reply with two timers and a byte count, and a limit that trips
 * turns into an abort and an empty result.
 */
#include "casting/dlna_transport.h"

#include "casting/dlna_service.h"
#include "utils/http_client.h"

#include <QNetworkDatagram>
#include <QNetworkReply>
#include <QPointer>
#include <QStringDecoder>
#include <QUdpSocket>

#include <qcorosignal.h>

namespace vorlu::dlna {

SsdpSearch::SsdpSearch(Clock &clock, qint64 windowMs, int maxLocations, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_windowMs(windowMs)
    , m_maxLocations(maxLocations)
{}

SsdpSearch::~SsdpSearch() = default;

// An instance serves one search, because m_finished and m_locations are never reset. targets is a
// reference, so it is read before the co_await and not after it.
QCoro::Task<QStringList> SsdpSearch::run(const QStringList &targets)
{
    m_socket = new QUdpSocket(this);
    m_timer = new ClockTimer(m_clock, this);
    m_timer->setSingleShot(true);
    connect(m_timer, &ClockTimer::timeout, this, &SsdpSearch::finish);
    connect(m_socket, &QUdpSocket::readyRead, this, &SsdpSearch::readPending);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &SsdpSearch::finish);

    const QHostAddress group(QString::fromLatin1(DlnaService::kSsdpAddress));
    bool sent = m_socket->bind(QHostAddress::AnyIPv4, 0,
                               QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint);
    if (sent) {
        m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, 1);
        m_socket->joinMulticastGroup(group); // a failure to join is of no consequence
        for (const QString &target : targets) {
            if (m_socket->writeDatagram(DlnaService::searchMessage(target), group, DlnaService::kSsdpPort)
                < 0) {
                sent = false;
                break;
            }
        }
    }
    if (!sent) {
        finish();
    } else {
        // The wait is set up before the window starts, so done cannot fire with nothing listening.
        auto wait = qCoro(this, &SsdpSearch::done);
        m_timer->start(m_windowMs);
        co_await std::move(wait);
    }
    co_return QStringList(m_locations);
}

void SsdpSearch::readPending()
{
    // Drains the queue in one go: QUdpSocket does not signal readyRead again while an earlier
    // datagram is still unread.
    while (!m_finished && m_socket->hasPendingDatagrams()) {
        const QByteArray datagram = m_socket->receiveDatagram().data();
        const QString text = QString::fromUtf8(datagram); // malformed bytes are replaced
        if (!text.startsWith(QLatin1String("HTTP/1.1 200")))
            continue;
        const std::optional<QString> location = DlnaService::locationHeader(text);
        if (!location || !isHttpAddress(*location, QUrl::StrictMode) || m_locations.contains(*location))
            continue;
        // At the cap the loop keeps draining and drops new addresses; with a cap of 32 the 33rd
        // distinct one is lost, and the window still runs to its end.
        if (m_locations.size() < m_maxLocations)
            m_locations.append(*location);
    }
}

void SsdpSearch::finish()
{
    // The timer, the socket and run() can each get here, so the latch lets done out once.
    if (m_finished)
        return;
    m_finished = true;
    m_timer->stop();
    m_socket->close();
    Q_EMIT done();
}

std::optional<QString> decodeStrictUtf8(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringConverter::Utf8);
    // The decoding runs in this conversion to QString, so hasError() has to be asked afterwards.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QCoro::Task<std::optional<QByteArray>> boundedFetch(HttpClient &http, Clock &clock, HttpRequest request,
                                                    FetchLimits limits)
{
    request.connectTimeoutMs = limits.connectMs;
    QPointer<QNetworkReply> reply = http.openStream(request);
    if (!reply)
        co_return std::nullopt;

    QByteArray body;
    bool failed = false;
    bool headSeen = false;
    // Context object of the connections below. Their lambdas refer to locals of this coroutine,
    // and its destruction cuts them off when the frame ends.
    QObject guard;
    // Aborted from the event loop, so the coroutine never resumes inside a timer's own signal.
    const auto abortWith = [&] {
        if (failed)
            return;
        failed = true;
        if (reply && !reply->isFinished())
            QMetaObject::invokeMethod(reply.data(), &QNetworkReply::abort, Qt::QueuedConnection);
    };
    ClockTimer headTimer(clock);
    headTimer.setSingleShot(true);
    ClockTimer deadline(clock);
    deadline.setSingleShot(true);
    QObject::connect(&headTimer, &ClockTimer::timeout, &guard, [&] {
        if (!headSeen)
            abortWith();
    });
    QObject::connect(&deadline, &ClockTimer::timeout, &guard, abortWith);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &guard, [&] { headSeen = true; });
    QObject::connect(reply, &QIODevice::readyRead, &guard, [&] {
        headSeen = true;
        if (failed)
            return;
        body += reply->readAll();
        if (limits.maxBytes > 0 && body.size() > limits.maxBytes)
            abortWith();
    });
    // With the description defaults of DlnaService::Options this fires after 4000 + 4000 = 8000
    // ms, ahead of the 10000 ms deadline.
    headTimer.start(limits.connectMs + limits.headMs);
    deadline.start(limits.deadlineMs);
    // A reply that has already finished will not signal again, and waiting for it would never end.
    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    headTimer.stop();
    deadline.stop();
    if (!reply)
        co_return std::nullopt;
    if (!failed)
        body += reply->readAll();
    const QNetworkReply::NetworkError error = reply->error();
    const bool answered = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() > 0;
    reply->deleteLater();
    // The last readAll() bypassed the readyRead handler, so the cap is checked once more.
    if (limits.maxBytes > 0 && body.size() > limits.maxBytes)
        failed = true;
    // Transport and proxy errors (codes below 200) lose the answer; an HTTP error status
    // still delivers its body, which the caller wants.
    if (failed || !answered || (error != QNetworkReply::NoError && int(error) < 200))
        co_return std::nullopt;
    co_return body;
}

} // namespace vorlu::dlna
