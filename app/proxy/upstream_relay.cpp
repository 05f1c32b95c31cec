#include "proxy/upstream_relay.h"

#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_http_server.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <utility>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vorlu {

namespace {

// One read of the upstream socket; whole reads go to the player as they are (no copy).
constexpr qsizetype kReadChunk = 256 * 1024;
// Bytes read in one turn of the event loop before other events get theirs.
constexpr qint64 kReadPerTurn = 2 * 1024 * 1024;

QByteArray socketAddress(const QHostAddress &address, quint16 port)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(port);
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&a.sin6_addr, bytes.c, sizeof a.sin6_addr);
        a.sin6_scope_id = address.scopeId().toUInt();
        return QByteArray(reinterpret_cast<const char *>(&a), sizeof a);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(address.toIPv4Address());
    return QByteArray(reinterpret_cast<const char *>(&a), sizeof a);
}

// Leaves the kernel's delayed-acknowledgement mode and acknowledges what was read at once.
// Sending a request right after an answer on a kept connection puts the socket in that mode;
// an upstream that writes its head and body apart with Nagle's algorithm on then holds the
// body until the head is acknowledged, some 40 ms later. The mode is left again after every
// read, as the kernel goes back to it by itself.
void acknowledgeQuickly(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// A notifier can be the sender of the call that drops it: then it goes later, disabled.
void drop(std::unique_ptr<QSocketNotifier> &notifier, bool now)
{
    if (!notifier)
        return;
    notifier->setEnabled(false);
    notifier->disconnect();
    if (now)
        notifier.reset();
    else
        notifier.release()->deleteLater();
}

} // namespace

UpstreamPool::UpstreamPool(Clock &clock)
    : m_clock(clock)
{}

UpstreamPool::~UpstreamPool()
{
    for (const Idle &i : std::as_const(m_idle))
        ::close(i.fd);
}

int UpstreamPool::take(const QString &host, quint16 port)
{
    const qint64 now = m_clock.monotonicMs();
    for (qsizetype i = m_idle.size() - 1; i >= 0; --i) {
        const Idle idle = m_idle[i];
        const bool stale = now - idle.since > kIdleMs;
        if (!stale && (idle.host != host || idle.port != port))
            continue;
        m_idle.removeAt(i);
        char c = 0;
        const ssize_t n = ::recv(idle.fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
        // Alive and quiet: nothing to read yet, the server has not closed.
        if (!stale && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return idle.fd;
        ::close(idle.fd);
    }
    return -1;
}

void UpstreamPool::give(const QString &host, quint16 port, int fd)
{
    if (m_idle.size() >= kMaxIdle) {
        ::close(m_idle.first().fd);
        m_idle.removeFirst();
    }
    m_idle.append({host, port, fd, m_clock.monotonicMs()});
}

bool UpstreamRelay::handles(const QUrl &url)
{
    return url.isValid() && url.scheme().compare(u"http", Qt::CaseInsensitive) == 0 && !url.host().isEmpty()
           && url.userInfo().isEmpty() && QNetworkProxy::applicationProxy().type() == QNetworkProxy::NoProxy;
}

UpstreamRelay::UpstreamRelay(HlsExchange *exchange, Request request, Clock &clock, TlsHandOff tlsHandOff)
    : UpstreamRelay(exchange, std::move(request), clock, std::move(tlsHandOff), 0, {})
{}

UpstreamRelay::UpstreamRelay(HlsExchange *exchange, Request request, Clock &clock, qint64 maxBodyBytes,
                             WholeDone done)
    : UpstreamRelay(exchange, std::move(request), clock, {}, maxBodyBytes, std::move(done))
{}

UpstreamRelay::UpstreamRelay(HlsExchange *exchange, Request request, Clock &clock, TlsHandOff tlsHandOff,
                             qint64 maxBodyBytes, WholeDone done)
    : QObject(exchange)
    , m_exchange(exchange)
    , m_request(std::move(request))
    , m_tlsHandOff(std::move(tlsHandOff))
    , m_connectTimer(clock, this)
    , m_readsWhole(bool(done))
    , m_wholeDone(std::move(done))
    , m_maxBodyBytes(maxBodyBytes)
{
    m_connectTimer.setSingleShot(true);
    connect(&m_connectTimer, &ClockTimer::timeout, this, [this] {
        failBeforeAnswer(m_phase == Phase::Head || m_phase == Phase::Body
                             ? "no progress within the time-out"
                             : "no connection within the time-out");
    });
    connect(exchange, &HlsExchange::drained, this, [this] {
        if (m_phase == Phase::Body) {
            watchReads(true);
            onReadable(); // what waits in the socket goes out without another turn
        }
    });
    // The player went away: the upstream connection goes at once.
    connect(exchange, &HlsExchange::disconnected, this, [this] {
        m_phase = Phase::Done;
        closeSocket();
    });
    open(m_request.url);
}

UpstreamRelay::~UpstreamRelay()
{
    closeSocket(true);
}

void UpstreamRelay::open(const QUrl &url)
{
    m_url = url;
    m_in.clear();
    m_scanned = 0;
    m_chunks = ChunkedDecoder();
    m_reused = false;
    if (m_request.connectTimeoutMs > 0)
        m_connectTimer.start(m_request.connectTimeoutMs);
    if (m_request.pool && !m_freshOnly) {
        const int fd = m_request.pool->take(url.host(), quint16(url.port(80)));
        if (fd >= 0) {
            m_reused = true;
            useSocket(fd, Phase::Sending);
            return;
        }
    }
    QHostAddress address;
    if (address.setAddress(url.host())) {
        m_addresses = {socketAddress(address, quint16(url.port(80)))};
        connectNext();
        return;
    }
    m_phase = Phase::Resolving;
    m_lookupId = QHostInfo::lookupHost(url.host(), this, &UpstreamRelay::onResolved);
}

void UpstreamRelay::onResolved(const QHostInfo &info)
{
    m_lookupId = -1;
    if (m_phase != Phase::Resolving)
        return;
    m_addresses.clear();
    for (const QHostAddress &a : info.addresses())
        m_addresses.append(socketAddress(a, quint16(m_url.port(80))));
    connectNext();
}

void UpstreamRelay::connectNext()
{
    closeSocket();
    while (!m_addresses.isEmpty()) {
        const QByteArray address = m_addresses.takeFirst();
        const auto *sa = reinterpret_cast<const sockaddr *>(address.constData());
        const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (::connect(fd, sa, socklen_t(address.size())) < 0 && errno != EINPROGRESS) {
            ::close(fd);
            continue;
        }
        useSocket(fd, Phase::Connecting);
        return;
    }
    failBeforeAnswer("no connection");
}

void UpstreamRelay::useSocket(int fd, Phase phase)
{
    m_fd = fd;
    m_phase = phase;
    m_out = upstreamRequest(m_request.method, m_url, m_request.headers);
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { onWritable(); });
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    m_readNotifier->setEnabled(false);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { onReadable(); });
    // The request goes out now when the socket takes it: a kept connection, or a new one whose
    // handshake is done already (on loopback and near servers it is, by the time connect()
    // returns). Waiting for the notifier would cost a turn of a busy event loop per request.
    pollfd p{fd, POLLOUT, 0};
    if (phase == Phase::Sending || (::poll(&p, 1, 0) == 1 && p.revents == POLLOUT))
        onWritable();
}

// A kept connection the server closed meanwhile fails before any byte of an answer: the
// request goes again on a new one (GET and HEAD repeat safely).
bool UpstreamRelay::retryFresh()
{
    if (!m_reused || !m_in.isEmpty())
        return false;
    closeSocket();
    m_freshOnly = true;
    open(m_url);
    return true;
}

void UpstreamRelay::onWritable()
{
    if (m_phase == Phase::Connecting) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) {
            connectNext(); // refused or unreachable: the next address
            return;
        }
        m_phase = Phase::Sending;
    }
    if (m_phase != Phase::Sending)
        return;
    while (!m_out.isEmpty()) {
        const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            if (!retryFresh())
                failBeforeAnswer("the request could not be sent");
            return;
        }
        m_out.remove(0, n);
    }
    // Connected: the request went out on an open connection. An answer read whole must then
    // make progress within the same time.
    acknowledgeQuickly(m_fd);
    if (m_readsWhole && m_request.connectTimeoutMs > 0)
        m_connectTimer.start(m_request.connectTimeoutMs);
    else
        m_connectTimer.stop();
    m_writeNotifier->setEnabled(false);
    m_phase = Phase::Head;
    watchReads(true);
}

void UpstreamRelay::watchReads(bool on)
{
    if (m_readNotifier && m_readNotifier->isEnabled() != on)
        m_readNotifier->setEnabled(on);
}

void UpstreamRelay::onReadable()
{
    // A write to the player can report its progress (drained) from inside the write.
    if (m_inRead)
        return;
    m_inRead = true;
    qint64 budget = kReadPerTurn;
    while (m_fd >= 0 && (m_phase == Phase::Head || m_phase == Phase::Body) && budget > 0) {
        if (!m_exchange || m_exchange->finished() || !m_exchange->isConnected()) {
            m_phase = Phase::Done;
            closeSocket();
            break;
        }
        if (m_phase == Phase::Body && !m_readsWhole && !m_exchange->wantsMore()) {
            watchReads(false); // read again once the player took its share (drained)
            break;
        }
        qsizetype want = kReadChunk;
        if (m_phase == Phase::Body && m_framing.kind == UpstreamFraming::Kind::Length)
            want = qsizetype(qMin<qint64>(want, m_left)); // nothing beyond the body is read
        QByteArray bytes(want, Qt::Uninitialized);
        const ssize_t n = ::recv(m_fd, bytes.data(), size_t(want), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            onEnd(n == 0);
            break;
        }
        acknowledgeQuickly(m_fd);
        if (m_readsWhole && m_request.connectTimeoutMs > 0)
            m_connectTimer.start(m_request.connectTimeoutMs);
        budget -= n;
        bytes.truncate(n);
        if (n < want / 2)
            bytes.squeeze(); // the player's buffer holds it: no room held for nothing
        if (m_phase == Phase::Head) {
            m_in += bytes;
            onHead();
        } else {
            onBody(bytes);
        }
    }
    m_inRead = false;
}

void UpstreamRelay::onHead()
{
    while (m_phase == Phase::Head) {
        const qsizetype end = upstreamHeadEnd(m_in, m_scanned);
        if (end < 0) {
            if (m_in.size() > m_request.maxHeadBytes)
                failBeforeAnswer("answer head too large");
            m_scanned = m_in.size();
            return;
        }
        const UpstreamHeadRead read
            = readUpstreamHead(QByteArrayView(m_in).first(end), m_request.maxHeadBytes);
        if (read.status != UpstreamHeadRead::Status::Head) {
            failBeforeAnswer("malformed answer head");
            return;
        }
        const UpstreamHead &head = read.head;
        if (head.status < 200) {
            // Interim answers are skipped; nothing here asked to switch protocols.
            if (head.status == 101) {
                failBeforeAnswer("switched protocols");
                return;
            }
            m_in.remove(0, read.consumed);
            m_scanned = 0;
            continue;
        }
        const QUrl to = upstreamRedirect(head, m_url);
        if (!to.isEmpty()) {
            const QString scheme = to.scheme().toLower();
            if (++m_redirects > m_request.maxRedirects || (scheme != u"http" && scheme != u"https")
                || to.host().isEmpty()) {
                failBeforeAnswer("redirect refused");
                return;
            }
            closeSocket();
            if (handles(to)) {
                open(to);
            } else {
                m_phase = Phase::Done;
                m_connectTimer.stop();
                if (m_readsWhole) {
                    Whole handOff;
                    handOff.handOff = to;
                    deliver(std::move(handOff));
                } else if (m_exchange && m_tlsHandOff)
                    m_tlsHandOff(m_exchange, to);
                else
                    failBeforeAnswer("redirect refused");
            }
            return;
        }
        m_framing = upstreamFraming(head, m_request.method == "HEAD");
        if (m_framing.kind == UpstreamFraming::Kind::Malformed) {
            failBeforeAnswer("malformed body length");
            return;
        }
        m_keepAlive = head.minorVersion == 1 && !head.header("connection").toLower().contains("close")
                      && m_framing.kind != UpstreamFraming::Kind::UntilClose;
        const auto field = [&head](QByteArrayView name) {
            return head.has(name) ? std::optional<QByteArray>(head.header(name)) : std::nullopt;
        };
        // A chunked or until-close body has no length to tell; a HEAD answer's length is that
        // of the body a GET would get.
        const bool lengthTold = m_framing.kind == UpstreamFraming::Kind::None
                                || m_framing.kind == UpstreamFraming::Kind::Length;
        RelayedAnswer answer
            = relayedAnswer(head.status, field("content-type"),
                            lengthTold ? field("content-length") : std::nullopt, field("content-range"));
        if (m_framing.kind == UpstreamFraming::Kind::Length)
            answer.length = m_framing.length;
        m_phase = Phase::Body;
        m_left = m_framing.length;
        const QByteArray rest = m_in.sliced(read.consumed);
        m_in.clear();
        if (m_readsWhole) {
            m_whole.status = head.status;
            m_whole.headers = head.headers;
            m_whole.url = m_url;
            if (head.status >= 400) {
                // Refused: the body is of no use, and the connection goes with it unread.
                m_phase = Phase::Done;
                m_connectTimer.stop();
                closeSocket();
                deliver(std::move(m_whole));
                return;
            }
        } else {
            if (head.status >= 400)
                qCInfo(lcProxy) << "segment upstream answered" << head.status;
            m_exchange->begin(head.status, answer.headers, answer.length);
        }
        if (m_framing.kind == UpstreamFraming::Kind::None
            || (m_framing.kind == UpstreamFraming::Kind::Length && m_left == 0)) {
            m_keepAlive = m_keepAlive && rest.isEmpty();
            finish();
            return;
        }
        if (!rest.isEmpty())
            onBody(rest);
    }
}

void UpstreamRelay::onBody(const QByteArray &bytes)
{
    if (!m_exchange || m_phase != Phase::Body)
        return;
    switch (m_framing.kind) {
    case UpstreamFraming::Kind::Length: {
        const qint64 take = qMin<qint64>(m_left, bytes.size());
        m_keepAlive = m_keepAlive && take == bytes.size();
        m_left -= take;
        this->take(take == bytes.size() ? bytes : bytes.first(take));
        if (m_left == 0 && m_phase == Phase::Body)
            finish();
        return;
    }
    case UpstreamFraming::Kind::UntilClose:
        take(bytes);
        return;
    case UpstreamFraming::Kind::Chunked: {
        QByteArrayView rest = bytes;
        while (!rest.isEmpty() && m_phase == Phase::Body && m_exchange) {
            const ChunkedDecoder::Step step = m_chunks.next(rest);
            if (step.status == ChunkedDecoder::Status::Malformed) {
                onEnd(false);
                return;
            }
            if (!step.data.isEmpty())
                take(step.data.size() == bytes.size() ? bytes : step.data.toByteArray());
            rest = rest.sliced(step.consumed);
            if (step.status == ChunkedDecoder::Status::Done) {
                m_keepAlive = m_keepAlive && rest.isEmpty();
                finish();
                return;
            }
        }
        return;
    }
    case UpstreamFraming::Kind::None:
    case UpstreamFraming::Kind::Malformed:
        return;
    }
}

void UpstreamRelay::take(const QByteArray &bytes)
{
    if (!m_readsWhole) {
        m_exchange->write(bytes);
        return;
    }
    if (m_whole.body.size() + bytes.size() > m_maxBodyBytes) {
        failBeforeAnswer("too large");
        return;
    }
    m_whole.body += bytes;
}

void UpstreamRelay::onEnd(bool clean)
{
    if (m_phase == Phase::Head || m_phase == Phase::Sending || m_phase == Phase::Connecting) {
        if (!retryFresh())
            failBeforeAnswer(m_phase == Phase::Connecting ? "no connection" : "closed before its answer");
        return;
    }
    if (m_phase != Phase::Body)
        return;
    if (clean && m_framing.kind == UpstreamFraming::Kind::UntilClose) {
        finish();
        return;
    }
    if (m_readsWhole) {
        failBeforeAnswer("ended before its body did");
        return;
    }
    // Cut short: the player must not take what it got for the whole body.
    qCInfo(lcProxy) << "segment upstream ended before its body did";
    m_phase = Phase::Done;
    closeSocket();
    if (m_exchange)
        m_exchange->abort();
}

void UpstreamRelay::failBeforeAnswer(const char *why)
{
    const Phase was = m_phase;
    m_phase = Phase::Done;
    m_connectTimer.stop();
    closeSocket();
    if (!m_exchange || was == Phase::Done)
        return;
    if (m_readsWhole) {
        Whole failed;
        failed.failure = why;
        deliver(std::move(failed));
        return;
    }
    qCInfo(lcProxy) << "segment upstream failed:" << why;
    if (!m_exchange->started())
        m_exchange->answer(502);
    else
        m_exchange->abort();
}

void UpstreamRelay::finish()
{
    m_phase = Phase::Done;
    m_connectTimer.stop();
    if (m_keepAlive && m_request.pool && m_fd >= 0) {
        drop(m_readNotifier, false);
        drop(m_writeNotifier, false);
        m_request.pool->give(m_url.host(), quint16(m_url.port(80)), m_fd);
        m_fd = -1;
    }
    closeSocket();
    if (m_readsWhole)
        deliver(std::move(m_whole));
    else if (m_exchange)
        m_exchange->end();
}

void UpstreamRelay::deliver(Whole whole)
{
    // Once; the relay may go with its exchange inside the call.
    WholeDone done = std::exchange(m_wholeDone, {});
    if (done && m_exchange)
        done(std::move(whole));
}

void UpstreamRelay::closeSocket(bool now)
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
    }
    drop(m_readNotifier, now);
    drop(m_writeNotifier, now);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace vorlu
