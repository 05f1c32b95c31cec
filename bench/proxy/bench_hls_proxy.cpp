// HLS proxy figures against the loopback fixture server: relay throughput of a generated
// 500 MB body through "/s" against a direct fetch, added time to first byte, the rewrite time
// of a 10,000-segment playlist, and the peak resident memory while relaying to a slow reader.
#include "test_http_server.h"

#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_playlist.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include <qcorotask.h>

using namespace vorlu;

namespace {

constexpr qint64 kBig = 500LL * 1000 * 1000;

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

struct Fetch
{
    double firstByteMs = -1;
    double totalMs = -1;
    qint64 bytes = 0;
};

// GETs `target` on 127.0.0.1:port and discards the answer; `readsPerSecondCap` > 0 reads at
// most that many bytes per second (a slow player).
Fetch fetch(quint16 port, const QByteArray &target, qint64 bytesPerSecond = 0,
            std::function<void()> onTick = {})
{
    QTcpSocket s;
    s.setReadBufferSize(bytesPerSecond > 0 ? 64 * 1024 : 0);
    Fetch f;
    QElapsedTimer t;
    QEventLoop loop;
    qint64 allowance = 0;
    auto drain = [&] {
        while (s.bytesAvailable() > 0) {
            qint64 n = s.bytesAvailable();
            if (bytesPerSecond > 0)
                n = std::min(n, allowance);
            if (n <= 0)
                break;
            const QByteArray chunk = s.read(n);
            allowance -= chunk.size();
            if (f.firstByteMs < 0)
                f.firstByteMs = t.nsecsElapsed() / 1e6;
            f.bytes += chunk.size();
        }
    };
    QTimer tick;
    if (bytesPerSecond > 0) {
        QObject::connect(&tick, &QTimer::timeout, [&] {
            allowance += bytesPerSecond / 100;
            drain();
            if (onTick)
                onTick();
        });
        tick.start(10);
    }
    QObject::connect(&s, &QTcpSocket::readyRead, drain);
    QObject::connect(&s, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&s, &QTcpSocket::connected, [&] {
        s.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port)
                + "\r\nConnection: close\r\n\r\n");
    });
    t.start();
    s.connectToHost(QHostAddress::LocalHost, port);
    loop.exec();
    allowance = std::numeric_limits<qint64>::max();
    drain();
    f.totalMs = t.nsecsElapsed() / 1e6;
    return f;
}

QByteArray segmentTarget(HlsAdProxy &proxy, const QString &url)
{
    const QString token = HlsAdProxy::encodeToken(url, {{"User-Agent", "bench"}});
    return "/s/seg.ts?d=" + token.toLatin1() + "&k=" + proxy.sign(token).toLatin1();
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    test::TestHttpServer server;
    server.listen();
    auto generated = [](qint64 size) {
        test::Reply r;
        r.headers = {{"Content-Type", "video/mp2t"}};
        r.generatedSize = size;
        r.generate = [](qint64 offset, qint64 length) {
            QByteArray b(length, Qt::Uninitialized);
            for (qint64 i = 0; i < length; ++i)
                b[i] = char((offset + i) * 31);
            return b;
        };
        return r;
    };
    server.route("/big.ts", [&](const test::RecordedRequest &) { return generated(kBig); });
    server.route("/mid.ts", [&](const test::RecordedRequest &) { return generated(48LL * 1000 * 1000); });
    server.route("/small.ts",
                 [](const test::RecordedRequest &) { return test::Reply::text(QByteArray(1000, 'x')); });

    HlsAdProxy proxy(vorlu::Clock::system());
    QCoro::waitFor(proxy.wrap(server.url("/x.m3u8"))); // starts the server

    const Fetch direct = fetch(server.port(), "/big.ts");
    const Fetch relayed = fetch(proxy.port(), segmentTarget(proxy, server.url("/big.ts")));
    const double directMBs = direct.bytes / 1e6 / (direct.totalMs / 1000);
    const double relayMBs = relayed.bytes / 1e6 / (relayed.totalMs / 1000);
    std::printf("direct_throughput_500MB: %.0f MB/s\n", directMBs);
    std::printf("relay_throughput_500MB: %.0f MB/s\n", relayMBs);
    std::printf("relay_to_direct_ratio: %.2f ratio\n", relayMBs / directMBs);
    std::printf("relay_bytes_complete: %d bool\n", relayed.bytes >= kBig ? 1 : 0);

    QList<double> d, p;
    for (int i = 0; i < 21; ++i) {
        d << fetch(server.port(), "/small.ts").firstByteMs;
        p << fetch(proxy.port(), segmentTarget(proxy, server.url("/small.ts"))).firstByteMs;
    }
    std::printf("added_time_to_first_byte: %.2f ms\n", median(p) - median(d));

    QStringList lines{"#EXTM3U", "#EXT-X-TARGETDURATION:4"};
    for (int i = 0; i < 10'000; ++i) {
        if (i == 5000)
            lines << "#EXT-X-DISCONTINUITY";
        lines << "#EXTINF:4.0," << QStringLiteral("seg/%1.ts?t=abc").arg(i);
    }
    lines << "#EXT-X-ENDLIST";
    const QString playlist = lines.join('\n');
    QList<double> r;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        const QString out = rewriteHlsPlaylist(playlist, QUrl("http://cdn.example/v/index.m3u8"),
                                               [&proxy](const QString &abs, HlsAddressKind, bool) {
                                                   const QString token = HlsAdProxy::encodeToken(abs, {});
                                                   return "/s/seg.ts?d=" + token + "&k=" + proxy.sign(token);
                                               });
        r << t.nsecsElapsed() / 1e6;
        Q_UNUSED(out);
    }
    std::printf("rewrite_10000_segments: %.1f ms\n", median(r));

    const qint64 before = residentKb("VmRSS:");
    qint64 peak = before;
    const Fetch slow = fetch(proxy.port(), segmentTarget(proxy, server.url("/mid.ts")), 8LL * 1000 * 1000,
                             [&] { peak = std::max(peak, residentKb("VmRSS:")); });
    std::printf("slow_reader_rss_growth: %.1f MiB\n", (peak - before) / 1024.0);
    std::printf("slow_reader_relayed: %.0f MB\n", slow.bytes / 1e6);
    std::printf("process_peak_rss: %.1f MiB\n", residentKb("VmHWM:") / 1024.0);
    return 0;
}
