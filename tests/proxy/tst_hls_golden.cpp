// The proxy's playlist rewrite pinned byte for byte: with a fixed signing key the tokens are
// stable, so any change to the rewrite's output shows here. VORLU_WRITE_GOLDEN=1 rewrites the
// files (only when the output is meant to change).
#include "hls_bench_playlist.h"
#include "proxy/hls_ad_proxy.h"

#include <QFile>
#include <QTest>

using namespace vorlu;

namespace {

// The signatures in the golden files hang on this key: change one byte of it and those files no
// longer match.
const QByteArray kSecret = "fixed-signing-key-for-golden-out";

// A media playlist with CRLF line ends that gathers odd ways of writing an address: blanks and a
// tab around it, a blank line before it, an upper-case scheme and host with port 80, a non-ASCII
// host, an IPv6 host with a fragment, quotes and a backslash, and escaped dots and slashes.
QString mixedMedia()
{
    // Order matters here: the two other.example entries stand between two discontinuity tags and
    // so form a group of their own on a foreign host. Against the base /v/index.m3u8, "a/0.m4s"
    // means /v/a/0.m4s and "../keys/k1.bin?x=1" means /keys/k1.bin?x=1.
    return QStringLiteral("#EXTM3U\r\n"
                          "#EXT-X-VERSION:7\r\n"
                          "#EXT-X-TARGETDURATION:6\r\n"
                          "#EXT-X-MAP:URI=\"init.mp4\"\r\n"
                          "#EXT-X-KEY:METHOD=AES-128,URI=\"../keys/k1.bin?x=1\",IV=0x01\r\n"
                          "#EXTINF:6.0,第一集\r\n"
                          "a/0.m4s\r\n"
                          "#EXTINF:6.0,\r\n"
                          "  /v/a/1.m4s  \r\n"
                          "#EXTINF:6.0,\r\n"
                          "http://cdn.example/ADS/x.m4s\r\n"
                          "#EXTINF:6.0,\r\n"
                          "//cdn.example/v/a/2.m4s?q=a%20b\r\n"
                          "#EXTINF:6.0,\r\n"
                          "a/3.mp4\r\n"
                          "#EXT-X-DISCONTINUITY\r\n"
                          "#EXTINF:3.0,\r\n"
                          "http://other.example/p/0.ts\r\n"
                          "#EXTINF:3.0,\r\n"
                          "http://other.example/p/1\r\n"
                          "#EXT-X-DISCONTINUITY\r\n"
                          "#EXTINF:6.0,\r\n"
                          "a/4.m4s\r\n"
                          "#EXTINF:6.0,\r\n"
                          "HTTP://CDN.EXAMPLE:80/v/a/5.TS\r\n"
                          "#EXTINF:6.0,\r\n"
                          "http://例え.example/x/6.ts\r\n"
                          "#EXTINF:6.0,\r\n"
                          "   \r\n"
                          "http://[::1]:8080/y/7.m4s#frag\r\n"
                          "#EXTINF:6.0,\r\n"
                          "a/第8集.ts\r\n"
                          "#EXTINF:6.0,\r\n"
                          "a/9\".AAC?\\x=\"1\"\r\n"
                          "#EXTINF:6.0,\r\n"
                          "a/10%2E%2fts\r\n"
                          "#EXTINF:6.0,\r\n"
                          "\ta/11.ts\u3000\r\n"
                          "#EXT-X-ENDLIST\r\n");
}

// A master playlist with plain LF ends. Addresses stand both in URI attributes (audio, session
// key, I-frame list) and on lines of their own, and the last one is absolute on another host.
QString master()
{
    return QStringLiteral("#EXTM3U\n"
                          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"中文\",URI=\"audio/zh.m3u8\"\n"
                          "#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"/keys/s.bin\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=800000,AUDIO=\"aud\"\n"
                          "low/index.m3u8\n"
                          "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=90000,URI=\"low/iframe.m3u8\"\n"
                          "#EXT-X-STREAM-INF:BANDWIDTH=2400000\n"
                          "https://cdn2.example/high/index.m3u8?sig=abc\n");
}

} // namespace

class TestHlsGolden : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The last column names the file under the proxy test data that holds the expected bytes of
    // the row.
    void rewriteIsPinned_data()
    {
        QTest::addColumn<QString>("playlist");
        QTest::addColumn<QUrl>("base");
        QTest::addColumn<HlsHeaders>("headers");
        QTest::addColumn<QString>("golden");
        QTest::newRow("benchmark playlist, 10,000 segments")
            << test::hlsBenchPlaylist() << test::hlsBenchPlaylistBase() << HlsHeaders{}
            << "rewrite_10000_segments.m3u8";
        // One header name is in lower case and one is neither User-Agent nor Referer, so the
        // golden bytes also fix how the rewrite treats these.
        const HlsHeaders headers{
            {"User-Agent", "Golden/1.0"}, {"X-Token", "dropped"}, {"referer", "http://r.example/"}};
        QTest::newRow("media playlist: keys, map, advertisements, headers")
            << mixedMedia() << QUrl("http://cdn.example/v/index.m3u8") << headers << "rewrite_mixed.m3u8";
        QTest::newRow("master playlist with headers")
            << master() << QUrl("http://cdn.example/v/master.m3u8") << headers << "rewrite_master.m3u8";
    }

    void rewriteIsPinned()
    {
        QFETCH(QString, playlist);
        QFETCH(QUrl, base);
        QFETCH(HlsHeaders, headers);
        QFETCH(QString, golden);
        // The proxy is not started: rewritePlaylist is called directly on a const object, so no
        // port or network takes part.
        HlsAdProxy::Options options;
        options.secret = kSecret;
        const HlsAdProxy proxy(options, Clock::system());
        const QByteArray out = proxy.rewritePlaylist(playlist, base, headers).toUtf8();

        // VORLU_TEST_DATA has to be set; without it the path begins at /proxy and the open below
        // fails with that path in the message.
        const QString path = qEnvironmentVariable("VORLU_TEST_DATA") + "/proxy/" + golden;
        // An unset or non-numeric variable reads as 0, so a normal run writes nothing. The block's
        // end closes the file and flushes it before it is read back; in a writing run the
        // comparison therefore meets the bytes just written.
        if (qEnvironmentVariableIntValue("VORLU_WRITE_GOLDEN") == 1) {
            QFile w(path);
            QVERIFY(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
            w.write(out);
        }
        // Opened without the Text flag, so CRLF ends are compared as they are.
        QFile f(path);
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
        const QByteArray expected = f.readAll();
        if (out != expected) {
            // Finds the first differing byte: "abcd" against "abXd" stops at 2. When one side is
            // only the start of the other, it stops at the shorter length.
            qsizetype i = 0;
            while (i < out.size() && i < expected.size() && out[i] == expected[i])
                ++i;
            // Shows up to 40 bytes before the difference and the rest of an 80-byte window after
            // it; for i = 10 the window starts at 0. A cut through a multi-byte character only
            // affects this message.
            QFAIL(qPrintable(QStringLiteral("differs from %1 at byte %2 (%3 against %4 bytes): …%5")
                                 .arg(golden)
                                 .arg(i)
                                 .arg(out.size())
                                 .arg(expected.size())
                                 .arg(QString::fromUtf8(out.mid(std::max<qsizetype>(0, i - 40), 80)))));
        }
    }
};

QTEST_GUILESS_MAIN(TestHlsGolden)
#include "tst_hls_golden.moc"
