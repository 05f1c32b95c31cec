// Playlist rewriting and proxy tokens, without a network: advertisement removal by keyword and
// by foreign discontinuity groups, address kinds, and the token's JSON form.
#include "proxy/hls_ad_proxy.h"
#include "proxy/hls_playlist.h"

#include <QTest>

using namespace vorlu;

namespace {

const QUrl kBase("http://a.example/v/index.m3u8");

// Tags each rewritten address with its kind so the tables can read the result.
QString rewrite(const QString &text)
{
    // The callback receives the address already made absolute, and what it returns takes the
    // address's place in the output. The tests therefore see both the resolution and the kind
    // chosen.
    return rewriteHlsPlaylist(text, kBase, [](const QString &abs, HlsAddressKind kind, bool fragmented) {
        const char *tag = kind == HlsAddressKind::Playlist ? "M"
                          : kind == HlsAddressKind::Key    ? "K"
                          : kind == HlsAddressKind::Init   ? "I"
                                                           : "S";
        return QStringLiteral("[%1%2]%3").arg(QLatin1String(tag), fragmented ? "f" : "", abs);
    });
}

// Segments named by host letter and number: "A0" is http://a.example/v/A0.ts, "B1" on b.example.
QString media(const QStringList &items)
{
    QStringList lines{"#EXTM3U", "#EXT-X-TARGETDURATION:4"};
    for (const QString &i : items) {
        if (i == "D") {
            lines << "#EXT-X-DISCONTINUITY";
            continue;
        }
        lines << "#EXTINF:4.0,";
        // Anything that does not start with 'A' lands on b.example, so the first letter alone
        // decides which host a segment counts for.
        const QString host = i.startsWith('A') ? "a.example" : "b.example";
        lines << QStringLiteral("http://%1/v/%2.ts").arg(host, i);
    }
    lines << "#EXT-X-ENDLIST";
    return lines.join('\n');
}

// Reduces a rewritten playlist to the notation media() takes, so input and expected lists can be
// compared directly. Other lines are ignored here; extinfGoesWithItsSegment() compares the whole
// text instead.
QStringList kept(const QString &out)
{
    QStringList names;
    for (const QString &l : out.split('\n')) {
        if (l.startsWith("[S]"))
            names << QUrl(l.mid(3)).fileName().chopped(3);
        else if (l == "#EXT-X-DISCONTINUITY")
            names << "D";
    }
    return names;
}

// Consecutive names from one host: seq('A', 4, 4) gives A4, A5, A6, A7.
QStringList seq(QChar host, int from, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("%1%2").arg(host).arg(from + i);
    return out;
}

} // namespace

class TestHlsRewrite : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test pairs the slots by name: adSegments_data() fills the table, then adSegments() runs
    // once per row. Renaming one without the other breaks the pair.
    void adSegments_data();
    void adSegments();
    void extinfGoesWithItsSegment();
    void keysAndMapThroughSegmentRelay();
    void masterPlaylist();
    void nonAsciiTitlesIntact();
    void playlistAddresses_data();
    void playlistAddresses();
    void tokens_data();
    void tokens();
    void unreadableTokens_data();
    void unreadableTokens();
};

// Which segments and discontinuity lines survive.
void TestHlsRewrite::adSegments_data()
{
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("8A+D+2B: host rule drops B and its discontinuity")
        << seq('A', 0, 8) + QStringList{"D"} + seq('B', 0, 2) << seq('A', 0, 8);
    // Three of five segments are on A, a share of 0.6, which is enough to treat B as foreign. With
    // the next row this pins the limit: 0.6 drops, 0.5 does not.
    QTest::newRow("3A+D+2B at 0.6 drops B")
        << seq('A', 0, 3) + QStringList{"D"} + seq('B', 0, 2) << seq('A', 0, 3);
    QTest::newRow("2A+D+2B at 0.5 drops nothing") << seq('A', 0, 2) + QStringList{"D"} + seq('B', 0, 2)
                                                  << seq('A', 0, 2) + QStringList{"D"} + seq('B', 0, 2);
    // A group is judged by its host, not by its position. Once B is gone the A segments run on
    // from A3 to A4, so neither discontinuity has anything left to mark.
    QTest::newRow("B group in the middle, both discontinuities go")
        << seq('A', 0, 4) + QStringList{"D"} + seq('B', 0, 2) + QStringList{"D"} + seq('A', 4, 4)
        << seq('A', 0, 8);
    // B holds two of three segments, a share of about 0.67, yet A0 stays because the host rule
    // needs at least four segments.
    QTest::newRow("under 4 segments only keywords")
        << QStringList{"A0", "D", "B0", "B1"} << QStringList{"A0", "D", "B0", "B1"};
    // A has seven of eight segments, but B0 shares its group with A6. Groups are dropped whole or
    // not at all, so B0 survives.
    QTest::newRow("a mixed group with the dominant host stays")
        << seq('A', 0, 6) + QStringList{"D", "B0", "A6"} << seq('A', 0, 6) + QStringList{"D", "B0", "A6"};
    QTest::newRow("tie: the host met first dominates")
        << QStringList{"B0", "B1", "D", "A0", "A1"} << QStringList{"B0", "B1", "D", "A0", "A1"};
}

void TestHlsRewrite::adSegments()
{
    QFETCH(QStringList, input);
    QFETCH(QStringList, expected);
    QCOMPARE(kept(rewrite(media(input))), expected);
}

void TestHlsRewrite::extinfGoesWithItsSegment()
{
    // Three of the five segments go by keyword, whatever the letter case, and one of them is on a
    // full a.example address. The date line stands before the #EXTINF of a dropped segment and
    // stays, while the bitrate line between #EXTINF and address goes with it.
    const QString in
        = "#EXTM3U\n#EXTINF:2,\nA0.ts\n#EXT-X-PROGRAM-DATE-TIME:2024-01-01T00:00:00Z\n#EXTINF:3,\n"
          "#EXT-X-BITRATE:100\n/ADS/x.ts\n#EXTINF:2,\nhttp://cdn.example/v/GuangGao/y.ts\n"
          "#EXTINF:2,\nA1.ts\n#EXTINF:1,\nhttp://a.example/gg.ts\n#EXT-X-ENDLIST\n";
    const QString expected = "#EXTM3U\n#EXTINF:2,\n[S]http://a.example/v/A0.ts\n"
                             "#EXT-X-PROGRAM-DATE-TIME:2024-01-01T00:00:00Z\n#EXTINF:2,\n"
                             "[S]http://a.example/v/A1.ts\n#EXT-X-ENDLIST\n";
    QCOMPARE(rewrite(in), expected);
}

void TestHlsRewrite::keysAndMapThroughSegmentRelay()
{
    // The CRLF endings and the spaces around the segment address must not reach the output. The
    // map marks the playlist as fragmented, which the key and segment tags show too.
    const QString in
        = "#EXTM3U\r\n#EXT-X-MAP:URI=\"init.mp4\",BYTERANGE=\"720@0\"\r\n"
          "#EXT-X-KEY:METHOD=AES-128,URI=\"../keys/k1.bin\",IV=0x1\r\n#EXTINF:4,\r\n  s0.m4s  \r\n";
    const QString expected
        = "#EXTM3U\n#EXT-X-MAP:URI=\"[If]http://a.example/v/init.mp4\",BYTERANGE=\"720@0\"\n"
          "#EXT-X-KEY:METHOD=AES-128,URI=\"[Kf]http://a.example/keys/k1.bin\",IV=0x1\n"
          "#EXTINF:4,\n[Sf]http://a.example/v/s0.m4s\n";
    QCOMPARE(rewrite(in), expected);
}

void TestHlsRewrite::masterPlaylist()
{
    // The last variant has /ad/ in its path and another host, and is still kept: in a master
    // playlist nothing is removed. The line after #EXT-X-STREAM-INF is tagged as a playlist, not
    // as a segment.
    const QString in = "#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"k.bin\"\n"
                       "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"ug\",URI=\"audio/ug.m3u8\"\n"
                       "#EXT-X-STREAM-INF:BANDWIDTH=800000,AUDIO=\"aud\"\nlow/index.m3u8\n"
                       "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=90000,URI=\"iframes.m3u8\"\n"
                       "#EXT-X-STREAM-INF:BANDWIDTH=2000000\nhttp://other.example/ad/high.m3u8\n";
    const QString expected
        = "#EXTM3U\n#EXT-X-SESSION-KEY:METHOD=AES-128,URI=\"[K]http://a.example/v/k.bin\"\n"
          "#EXT-X-MEDIA:TYPE=AUDIO,GROUP-ID=\"aud\",NAME=\"ug\",URI=\"[M]http://a.example/v/audio/ug.m3u8\"\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=800000,AUDIO=\"aud\"\n[M]http://a.example/v/low/index.m3u8\n"
          "#EXT-X-I-FRAME-STREAM-INF:BANDWIDTH=90000,URI=\"[M]http://a.example/v/iframes.m3u8\"\n"
          "#EXT-X-STREAM-INF:BANDWIDTH=2000000\n[M]http://other.example/ad/high.m3u8\n";
    QCOMPARE(rewrite(in), expected);
}

void TestHlsRewrite::nonAsciiTitlesIntact()
{
    const QString title = QString::fromUtf8("#EXTINF:4,第1集 قىسىم");
    const QString out = rewrite("#EXTM3U\n" + title + "\nA0.ts\n");
    QVERIFY(out.contains(title));
}

void TestHlsRewrite::playlistAddresses_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("playlist");
    QTest::newRow("upper case with query") << "http://h/x/index.M3U8?token=1" << true;
    QTest::newRow("m3u") << " https://h/list.m3u " << true;
    QTest::newRow("mp4") << "http://h/a.mp4" << false;
    // Only the end of the path counts, so ".m3u8" earlier in the file name does not.
    QTest::newRow("m3u8.mp4") << "http://h/a.m3u8.mp4" << false;
    QTest::newRow("m3u8 only in the query") << "http://h/a.mp4?x=.m3u8" << false;
}

void TestHlsRewrite::playlistAddresses()
{
    QFETCH(QString, url);
    QFETCH(bool, playlist);
    QCOMPARE(isM3u8Url(url), playlist);
}

// The token: compact JSON, "u" trimmed, only the five headers, names as the caller wrote them.
void TestHlsRewrite::tokens_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<HlsHeaders>("headers");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("user agent kept, other dropped")
        << " http://h/i.m3u8 " << HlsHeaders{{"User-Agent", "UA/1"}, {"X-Token", "t"}}
        << QByteArray(R"({"u":"http://h/i.m3u8","h":{"User-Agent":"UA/1"}})");
    // The headers also keep the order they were given in, since the JSON is compared byte for
    // byte.
    QTest::newRow("case kept")
        << "http://h/i.m3u8"
        << HlsHeaders{{"referer", "http://r/"}, {"COOKIE", "a=b"}, {"Authorization", "x"}, {"Origin", "o"}}
        << QByteArray(
               R"({"u":"http://h/i.m3u8","h":{"referer":"http://r/","COOKIE":"a=b","Authorization":"x","Origin":"o"}})");
    QTest::newRow("no headers") << "http://h/i.m3u8" << HlsHeaders{}
                                << QByteArray(R"({"u":"http://h/i.m3u8"})");
    // When filtering leaves no header, "h" is left out rather than written as an empty object,
    // just as with no headers at all.
    QTest::newRow("none of the five")
        << "http://h/i.m3u8" << HlsHeaders{{"Accept", "*/*"}} << QByteArray(R"({"u":"http://h/i.m3u8"})");
}

void TestHlsRewrite::tokens()
{
    QFETCH(QString, url);
    QFETCH(HlsHeaders, headers);
    QFETCH(QByteArray, json);
    const QString token = HlsAdProxy::encodeToken(url, headers);
    QCOMPARE(QByteArray::fromBase64(token.toLatin1(), QByteArray::Base64UrlEncoding), json);
    QCOMPARE(token.size() % 4, 0); // padded
    // Plain base64 uses these two characters, and a '+' in a query can be read as a space.
    QVERIFY(!token.contains('+') && !token.contains('/'));
    QCOMPARE(HlsAdProxy::decodeUrl(token), url.trimmed());
    // Headers decode to a value exactly when the expected JSON has an "h" key.
    QCOMPARE(HlsAdProxy::decodeHeaders(token).has_value(), json.contains("\"h\""));
}

void TestHlsRewrite::unreadableTokens_data()
{
    QTest::addColumn<QString>("token");
    QTest::newRow("not base64url") << "%%%";
    QTest::newRow("not json") << QString::fromLatin1(
        QByteArray("hello").toBase64(QByteArray::Base64UrlEncoding));
    QTest::newRow("not an object") << QString::fromLatin1(
        QByteArray("[1]").toBase64(QByteArray::Base64UrlEncoding));
    QTest::newRow("no u") << QString::fromLatin1(
        QByteArray(R"({"h":{}})").toBase64(QByteArray::Base64UrlEncoding));
    QTest::newRow("null u") << QString::fromLatin1(
        QByteArray(R"({"u":null})").toBase64(QByteArray::Base64UrlEncoding));
    // The byte 0xff never occurs in valid UTF-8, so the JSON around it is well formed but the
    // string is not.
    QTest::newRow("bad utf-8") << QString::fromLatin1(
        QByteArray("{\"u\":\"\xff\"}").toBase64(QByteArray::Base64UrlEncoding));
}

void TestHlsRewrite::unreadableTokens()
{
    QFETCH(QString, token);
    // The result must hold no value at all, so callers can tell an unreadable token from an
    // address.
    QVERIFY(!HlsAdProxy::decodeUrl(token));
}

QTEST_GUILESS_MAIN(TestHlsRewrite)
#include "tst_hls_rewrite.moc"
