// HLS proxy figures. The upstream server and the reading client run on threads of their own
// (as the remote server and the player do) and the proxy runs on the main thread, as in the
// application, so the figures are the proxy's own: relay throughput of a 500 MB body through
// "/s" against a direct fetch and against a blocking copy loop on a thread of its own (the most
// one relaying thread can do), the proxy thread's CPU seconds per GB relayed, added time to
// first byte, resident memory growth with a slow reader, the rewrite of a 10,000-segment
// playlist against a plain line copy and against a line copy that makes each address line a
// signed proxy address without resolving it, and the start of a stream (open to the first
// position in headless libmpv) through the proxy against direct, for upstreams that write head
// and body apart on kept connections with Nagle's algorithm on and off, and on a connection
// per answer. "rewrite" or "start" as the argument prints
// those figures alone; VORLU_BENCH_SHORT=1 does one round of each (a few seconds).
#include "../common/first_position.h"
#include "hls_bench_playlist.h"
#include "media_fixtures.h"
#include "split_write_server.h"

#include "player/mpv_player.h"
#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_playlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <qcorotask.h>

using namespace vorlu;
using vorlu::bench::openToFirstPositionMs;
using vorlu::test::sendAll;

namespace {

constexpr qint64 kBig = 500LL * 1000 * 1000;
// The slow reader's body: 48 MB, 8 MB in the short mode (a second at its rate).
qint64 g_mid = 48LL * 1000 * 1000;

// VORLU_BENCH_SHORT=1: one round of each figure, a few seconds in all.
bool shortMode()
{
    return qEnvironmentVariableIntValue("VORLU_BENCH_SHORT") == 1;
}

int rounds(int full)
{
    return shortMode() ? 1 : full;
}

qint64 residentKb(const char *field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

double threadCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
           + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 127.0.0.1:port (0: any free port when binding).
sockaddr_in loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A listening socket on a free loopback port, given in `port`.
int listenOnLoopback(int backlog, quint16 *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

// The upstream: blocking sockets on a thread per connection; bodies are slices of one prepared
// buffer. "/big.ts" 500 MB, "/mid.ts" 48 MB, "/small.ts" 1000 bytes.
class Upstream
{
public:
    Upstream()
        : m_body(1 << 20, Qt::Uninitialized)
    {
        for (qsizetype i = 0; i < m_body.size(); ++i)
            m_body[i] = char(i * 31);
        m_fd = listenOnLoopback(64, &m_port);
        m_accept = std::thread([this] { acceptLoop(); });
    }
    ~Upstream()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_accept.join();
    }
    quint16 port() const { return m_port; }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            std::thread([this, c] { serve(c); }).detach();
        }
    }
    void serve(int c)
    {
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) {
                ::close(c);
                return;
            }
            head.append(buf, size_t(n));
        }
        const bool small = head.find(" /small.ts") != std::string::npos;
        const qint64 size = small ? 1000 : head.find(" /mid.ts") != std::string::npos ? g_mid : kBig;
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: video/mp2t\r\nContent-Length: "
                                   + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        bool ok = sendAll(c, answer.data(), answer.size());
        for (qint64 sent = 0; ok && sent < size;) {
            const qint64 n = std::min<qint64>(size - sent, m_body.size());
            ok = sendAll(c, m_body.constData(), size_t(n));
            sent += n;
        }
        ::shutdown(c, SHUT_WR);
        while (::recv(c, buf, sizeof buf, 0) > 0) {
        }
        ::close(c);
    }

    QByteArray m_body;
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_accept;
};

// The ceiling of any relay that copies on one thread: a blocking thread per connection that
// passes the request head on to the upstream and copies the answer back in 256 KiB reads.
class BlockingRelay
{
public:
    explicit BlockingRelay(quint16 upstreamPort)
        : m_upstreamPort(upstreamPort)
    {
        m_fd = listenOnLoopback(8, &m_port);
        m_accept = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                std::thread([this, c] { serve(c); }).detach();
            }
        });
    }
    ~BlockingRelay()
    {
        ::shutdown(m_fd, SHUT_RDWR);
        ::close(m_fd);
        m_accept.join();
    }
    quint16 port() const { return m_port; }

private:
    void serve(int c)
    {
        std::string head;
        std::vector<char> buf(256 * 1024);
        while (head.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
            if (n <= 0) {
                ::close(c);
                return;
            }
            head.append(buf.data(), size_t(n));
        }
        const int u = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = loopback(m_upstreamPort);
        if (::connect(u, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
            && sendAll(u, head.data(), head.size())) {
            for (;;) {
                const ssize_t n = ::recv(u, buf.data(), buf.size(), 0);
                if (n <= 0 || !sendAll(c, buf.data(), size_t(n)))
                    break;
            }
        }
        ::close(u);
        ::close(c);
    }

    quint16 m_upstreamPort;
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_accept;
};

struct Fetch
{
    double firstByteMs = -1;
    double totalMs = -1;
    qint64 bytes = 0;
};

// GETs `target` on 127.0.0.1:port from a thread of its own while the main thread runs its event
// loop (the proxy); discards the answer. `bytesPerSecond` > 0 reads at most that rate (a slow
// player with a small receive buffer), calling `onTick` on the main thread every 10 ms.
Fetch fetch(quint16 port, const QByteArray &target, qint64 bytesPerSecond = 0,
            std::function<void()> onTick = {})
{
    Fetch f;
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (bytesPerSecond > 0) {
            int size = 64 * 1024;
            ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        int one = 1;
        ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in a = loopback(port);
        QElapsedTimer t;
        t.start();
        if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
            const QByteArray request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:"
                                       + QByteArray::number(port) + "\r\nConnection: close\r\n\r\n";
            sendAll(s, request.constData(), size_t(request.size()));
            std::vector<char> buf(256 * 1024);
            bool inBody = false;
            std::string head;
            const auto begin = std::chrono::steady_clock::now();
            qint64 allowed = 0;
            for (;;) {
                size_t want = buf.size();
                if (bytesPerSecond > 0) {
                    const double elapsed
                        = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
                    allowed = qint64(elapsed * double(bytesPerSecond)) + 64 * 1024;
                    if (allowed <= f.bytes) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                    want = std::min<size_t>(want, size_t(allowed - f.bytes));
                }
                const ssize_t n = ::recv(s, buf.data(), want, 0);
                if (n <= 0)
                    break;
                if (f.firstByteMs < 0)
                    f.firstByteMs = t.nsecsElapsed() / 1e6;
                if (!inBody) {
                    head.append(buf.data(), size_t(n));
                    const size_t end = head.find("\r\n\r\n");
                    if (end == std::string::npos)
                        continue;
                    inBody = true;
                    f.bytes += qint64(head.size() - end - 4);
                } else {
                    f.bytes += n;
                }
            }
        }
        f.totalMs = t.nsecsElapsed() / 1e6;
        ::close(s);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer tick;
    if (onTick) {
        QObject::connect(&tick, &QTimer::timeout, onTick);
        tick.start(10);
    }
    if (!done)
        loop.exec();
    reader.join();
    return f;
}

QByteArray segmentTarget(HlsAdProxy &proxy, const QString &url)
{
    const QString token = HlsAdProxy::encodeToken(url, {{"User-Agent", "bench"}});
    return "/s/seg.ts?d=" + token.toLatin1() + "&k=" + proxy.sign(token).toLatin1();
}

// The rewrite's floors: every line copied, and every line copied with each address line made
// into a signed proxy address as the rewrite makes it, from the line as it stands (unresolved).
QString lineCopy(const QString &text, const HlsAddressMaker *make)
{
    QString out;
    out.reserve(text.size() + (make ? 10'000 * 160 : 0));
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView t = line.trimmed();
        if (make && !t.isEmpty() && !t.startsWith(u'#'))
            out += (*make)(t.toString(), HlsAddressKind::Segment, false);
        else
            out += line;
        out += u'\n';
    }
    return out;
}

// The rewrite against its floors, in turn, medians; the ratios are the medians of each round's.
void rewriteFigures(const HlsAdProxy &proxy, int rounds)
{
    const QString playlist = test::hlsBenchPlaylist();
    const QUrl base = test::hlsBenchPlaylistBase();
    const HlsAddressMaker make = proxy.addressMaker({});
    std::vector<double> rewrite, plain, signing, toPlain, toSigning;
    for (int i = 0; i < rounds + 1; ++i) { // the first round warms up
        QElapsedTimer t;
        t.start();
        const QString out = proxy.rewritePlaylist(playlist, base, {});
        const double r = t.nsecsElapsed() / 1e6;
        t.start();
        const QString copy = lineCopy(playlist, nullptr);
        const double p = t.nsecsElapsed() / 1e6;
        t.start();
        const QString signedCopy = lineCopy(playlist, &make);
        const double s = t.nsecsElapsed() / 1e6;
        if (out.isEmpty() || copy.isEmpty() || signedCopy.isEmpty())
            std::exit(1);
        if (i == 0)
            continue;
        rewrite.push_back(r);
        plain.push_back(p);
        signing.push_back(s);
        toPlain.push_back(r / p);
        toSigning.push_back(r / s);
    }
    std::printf("rewrite_10000_segments: %.1f ms\n", median(rewrite));
    std::printf("line_copy_10000_segments: %.1f ms\n", median(plain));
    std::printf("signing_line_copy_10000_segments: %.1f ms\n", median(signing));
    std::printf("rewrite_to_signing_line_copy_ratio: %.2f ratio\n", median(toSigning));
    std::printf("rewrite_to_line_copy_ratio: %.2f ratio\n", median(toPlain));
}

// The start of a loopback HLS stream (4 s, 1 s segments) direct and through the proxy, against
// an upstream that writes head and body apart (as many simple servers do); direct and proxied
// alternate, the ratio is the median of the pairs'.
bool startFigures(HlsAdProxy &proxy, const QString &direct, const char *kind, int rounds)
{
    const QString proxied = QCoro::waitFor(proxy.wrap(direct));
    openToFirstPositionMs(direct); // warm-up (libraries, caches)
    openToFirstPositionMs(proxied);
    std::vector<double> d, p, ratios, added;
    bool measured = proxied != direct;
    for (int i = 0; i < rounds; ++i) {
        d.push_back(openToFirstPositionMs(direct));
        p.push_back(openToFirstPositionMs(proxied));
        measured = measured && d.back() > 0 && p.back() > 0;
        ratios.push_back(p.back() / d.back());
        added.push_back(p.back() - d.back());
    }
    std::printf("first_position_direct_%s_upstream: %.1f ms\n", kind, median(d));
    std::printf("first_position_proxied_%s_upstream: %.1f ms\n", kind, median(p));
    std::printf("first_position_proxied_to_direct_%s_upstream: %.2f ratio\n", kind, median(ratios));
    // What the proxy adds, per pair: the ratio's milliseconds, less moved by a slow pair.
    std::printf("first_position_proxied_minus_direct_%s_upstream: %.1f ms\n", kind, median(added));
    return measured;
}

bool startFigures(HlsAdProxy &proxy, int rounds)
{
    QTemporaryDir dir;
    if (!test::makeHls(dir.filePath("hls"), 4))
        return false;
    struct Kind
    {
        const char *name;
        test::SplitWriteServer::Options options;
    };
    // Kept connections with Nagle's algorithm on and off, and one answer per connection.
    const Kind kinds[]
        = {{"nagle", {false, true}}, {"nodelay", {true, true}}, {"nagle_close", {false, false}}};
    bool measured = true;
    for (const Kind &kind : kinds) {
        test::SplitWriteServer upstream(dir.path(), kind.options);
        measured = startFigures(proxy, upstream.url("/hls/index.m3u8"), kind.name, rounds) && measured;
    }
    return measured;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (shortMode())
        g_mid = 8LL * 1000 * 1000;
    // "rewrite" or "start": those figures alone.
    const QByteArray only = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (only == "rewrite") {
        const HlsAdProxy proxy(vorlu::Clock::system());
        rewriteFigures(proxy, rounds(9));
        return 0;
    }
    if (only == "start") {
        // "start <playlist address>": against that upstream alone.
        HlsAdProxy proxy(vorlu::Clock::system());
        if (argc > 2)
            return startFigures(proxy, QString::fromLocal8Bit(argv[2]), "given", rounds(9)) ? 0 : 1;
        return startFigures(proxy, rounds(9)) ? 0 : 1;
    }
    Upstream upstream;
    HlsAdProxy proxy(vorlu::Clock::system());
    QCoro::waitFor(proxy.wrap(upstream.url("/x.m3u8"))); // starts the server
    if (!proxy.isListening())
        return 1;

    BlockingRelay blocking(upstream.port());

    // Direct, through the blocking relay and relayed, alternating, medians of three each.
    std::vector<double> direct, floor, relayed, cpuPerGb;
    bool complete = true;
    for (int i = 0; i < rounds(3); ++i) {
        const Fetch d = fetch(upstream.port(), "/big.ts");
        const Fetch b = fetch(blocking.port(), "/big.ts");
        floor.push_back(double(b.bytes) / 1e6 / (b.totalMs / 1000));
        const double cpu0 = threadCpuSeconds();
        const Fetch r = fetch(proxy.port(), segmentTarget(proxy, upstream.url("/big.ts")));
        const double cpu = threadCpuSeconds() - cpu0;
        complete = complete && d.bytes == kBig && r.bytes == kBig;
        direct.push_back(double(d.bytes) / 1e6 / (d.totalMs / 1000));
        relayed.push_back(double(r.bytes) / 1e6 / (r.totalMs / 1000));
        cpuPerGb.push_back(cpu / (double(r.bytes) / 1e9));
    }
    std::printf("direct_throughput_500MB: %.0f MB/s\n", median(direct));
    std::printf("relay_throughput_500MB: %.0f MB/s\n", median(relayed));
    std::vector<double> ratios;
    for (size_t i = 0; i < direct.size(); ++i)
        ratios.push_back(relayed[i] / direct[i]);
    std::printf("relay_to_direct_ratio: %.2f ratio\n", median(ratios));
    std::vector<double> floorRatios, toFloor;
    for (size_t i = 0; i < direct.size(); ++i) {
        floorRatios.push_back(floor[i] / direct[i]);
        toFloor.push_back(relayed[i] / floor[i]);
    }
    std::printf("blocking_relay_to_direct_ratio: %.2f ratio\n", median(floorRatios));
    std::printf("relay_to_blocking_relay_ratio: %.2f ratio\n", median(toFloor));
    std::printf("relay_proxy_thread_cpu: %.2f s/GB\n", median(cpuPerGb));
    std::printf("relay_bytes_complete: %d bool\n", complete ? 1 : 0);

    std::vector<double> d, p;
    for (int i = 0; i < rounds(21); ++i) {
        d.push_back(fetch(upstream.port(), "/small.ts").firstByteMs);
        p.push_back(fetch(proxy.port(), segmentTarget(proxy, upstream.url("/small.ts"))).firstByteMs);
    }
    std::printf("added_time_to_first_byte: %.2f ms\n", median(p) - median(d));

    rewriteFigures(proxy, rounds(9));
    const bool started = startFigures(proxy, rounds(9));

    const qint64 before = residentKb("VmRSS:");
    qint64 peak = before;
    const Fetch slow = fetch(proxy.port(), segmentTarget(proxy, upstream.url("/mid.ts")), 8LL * 1000 * 1000,
                             [&] { peak = std::max(peak, residentKb("VmRSS:")); });
    std::printf("slow_reader_rss_growth: %.1f MiB\n", double(peak - before) / 1024.0);
    std::printf("slow_reader_relayed: %.0f MB\n", double(slow.bytes) / 1e6);
    std::printf("process_peak_rss: %.1f MiB\n", double(residentKb("VmHWM:")) / 1024.0);
    return complete && started && slow.bytes == g_mid ? 0 : 1;
}
