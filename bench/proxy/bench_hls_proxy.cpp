// HLS proxy figures. The upstream server and the reading client run on threads of their own
// (as the remote server and the player do) and the proxy runs on the main thread, as in the
// application, so the figures are the proxy's own: relay throughput of a 500 MB body through
// "/s" against a direct fetch and against a blocking copy loop on a thread of its own (the most
// one relaying thread can do), the proxy thread's CPU seconds per GB relayed, added time to
// first byte, resident memory growth with a slow reader, and the rewrite of a 10,000-segment
// playlist against a plain line-by-line copy that resolves each address the same way.
#include "hls_bench_playlist.h"
#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_playlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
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

namespace {

constexpr qint64 kBig = 500LL * 1000 * 1000;
constexpr qint64 kMid = 48LL * 1000 * 1000;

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

bool sendAll(int fd, const char *p, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= size_t(w);
    }
    return true;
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
        const qint64 size = small ? 1000 : head.find(" /mid.ts") != std::string::npos ? kMid : kBig;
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

// The floor of the rewrite: copy every line, each address resolved with the rewrite's resolver.
QString lineCopy(const QString &text, const QUrl &base)
{
    QString out;
    out.reserve(text.size() * 2);
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const QStringView t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith(u'#'))
            out += resolveHlsUrl(base, line.toString());
        else
            out += line;
        out += u'\n';
    }
    return out;
}

// The rewrite against its floor, alternating, medians.
void rewriteFigures(const HlsAdProxy &proxy)
{
    const QString playlist = test::hlsBenchPlaylist();
    const QUrl base = test::hlsBenchPlaylistBase();
    std::vector<double> rewrite, floor;
    for (int i = 0; i < 9; ++i) {
        QElapsedTimer t;
        t.start();
        const QString out = proxy.rewritePlaylist(playlist, base, {});
        rewrite.push_back(t.nsecsElapsed() / 1e6);
        t.start();
        const QString copy = lineCopy(playlist, base);
        floor.push_back(t.nsecsElapsed() / 1e6);
        if (out.isEmpty() || copy.isEmpty())
            std::exit(1);
    }
    std::printf("rewrite_10000_segments: %.1f ms\n", median(rewrite));
    std::printf("rewrite_floor_10000_segments: %.1f ms\n", median(floor));
    std::printf("rewrite_to_floor_ratio: %.2f ratio\n", median(rewrite) / median(floor));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // "rewrite": the rewrite figures alone.
    if (argc > 1 && qstrcmp(argv[1], "rewrite") == 0) {
        const HlsAdProxy proxy(vorlu::Clock::system());
        rewriteFigures(proxy);
        return 0;
    }
    Upstream upstream;
    HlsAdProxy proxy(vorlu::Clock::system());
    QCoro::waitFor(proxy.wrap(upstream.url("/x.m3u8"))); // starts the server

    BlockingRelay blocking(upstream.port());

    // Direct, through the blocking relay and relayed, alternating, medians of three each.
    std::vector<double> direct, floor, relayed, cpuPerGb;
    bool complete = true;
    for (int i = 0; i < 3; ++i) {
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
    for (int i = 0; i < 21; ++i) {
        d.push_back(fetch(upstream.port(), "/small.ts").firstByteMs);
        p.push_back(fetch(proxy.port(), segmentTarget(proxy, upstream.url("/small.ts"))).firstByteMs);
    }
    std::printf("added_time_to_first_byte: %.2f ms\n", median(p) - median(d));

    rewriteFigures(proxy);

    const qint64 before = residentKb("VmRSS:");
    qint64 peak = before;
    const Fetch slow = fetch(proxy.port(), segmentTarget(proxy, upstream.url("/mid.ts")), 8LL * 1000 * 1000,
                             [&] { peak = std::max(peak, residentKb("VmRSS:")); });
    std::printf("slow_reader_rss_growth: %.1f MiB\n", double(peak - before) / 1024.0);
    std::printf("slow_reader_relayed: %.0f MB\n", double(slow.bytes) / 1e6);
    std::printf("process_peak_rss: %.1f MiB\n", double(residentKb("VmHWM:")) / 1024.0);
    return 0;
}
