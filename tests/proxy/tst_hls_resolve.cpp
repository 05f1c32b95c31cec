// The rewrite's address resolver against QUrl: a table of the forms playlists use, each with
// its answer written out and whether the fast path takes it, and every combination of a set of
// pieces (scheme and host forms, dot segments, escapes, queries, fragments) over several bases,
// where the fast path must give QUrl's answer whenever it gives one.
#include "proxy/hls_playlist.h"

#include <QTest>

using namespace vorlu;

// Qt Test runs the private slots as test functions, in declaration order, apart from the _data
// slot. Q_OBJECT sits in a .cpp file here, so the .moc include at the end is needed for the
// class's meta-object code to be built.
class TestHlsResolve : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Paired with resolves() by name alone: Qt Test calls the slot with the _data suffix first,
    // then runs resolves() once per row. Rename both together, or the rows are no longer found.
    void resolves_data();
    void resolves();
    void fastPathAgreesWithQUrl();
};

void TestHlsResolve::resolves_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("expected");
    // Records only whether resolveFast() gives an answer. A change to what the fast path accepts
    // means changing this column, not the expected address.
    QTest::addColumn<bool>("fast");
    // Relative rows resolve against the directory /v/a/: index.m3u8 is replaced and the base's own
    // query s=1 must not reach the result.
    const QString b = "http://cdn.example/v/a/index.m3u8?s=1";
    QTest::newRow("relative") << b << "seg1.ts"
                              << "http://cdn.example/v/a/seg1.ts" << true;
    QTest::newRow("relative, query and fragment")
        << b << "seg1.ts?t=abc&x=1&p=a/b?c#f"
        << "http://cdn.example/v/a/seg1.ts?t=abc&x=1&p=a/b?c#f" << true;
    QTest::newRow("root-relative") << b << "/live/seg.ts?t=1"
                                   << "http://cdn.example/live/seg.ts?t=1" << true;
    QTest::newRow("absolute with port") << b << "https://other.example:8443/x/y.ts"
                                        << "https://other.example:8443/x/y.ts" << true;
    QTest::newRow("absolute dotted quad") << b << "http://192.0.2.7/x.ts"
                                          << "http://192.0.2.7/x.ts" << true;
    QTest::newRow("absolute without path") << b << "http://other.example?q"
                                           << "http://other.example?q" << true;
    // From /v/a/, ".." leaves /v/, "b/" gives /v/b/ and "." adds nothing.
    QTest::newRow("dot segments") << b << "../b/./seg.ts"
                                  << "http://cdn.example/v/b/seg.ts" << true;
    // The base is only two directories deep, so the first two ".." reach the root and the other
    // two have nothing left to remove.
    QTest::newRow("dot segments above the root") << b << "../../../../x.ts"
                                                 << "http://cdn.example/x.ts" << true;
    QTest::newRow("dot segments in an absolute address") << b << "http://other.example/x/../y/./z.ts"
                                                         << "http://other.example/y/z.ts" << true;
    QTest::newRow("ends in ..") << b << "sub/.."
                                << "http://cdn.example/v/a/" << true;
    // The empty segment between the two slashes counts as a segment: ".." removes it and not "a",
    // which leaves /a/ before b.ts.
    QTest::newRow("empty segment before ..") << b << "/a//../b.ts"
                                             << "http://cdn.example/a/b.ts" << true;
    QTest::newRow("white space around") << b << "  seg2.ts \t"
                                        << "http://cdn.example/v/a/seg2.ts" << true;
    QTest::newRow("kept escapes") << b << "seg%20one.ts?q=%3D%2F"
                                  << "http://cdn.example/v/a/seg%20one.ts?q=%3D%2F" << true;
    QTest::newRow("sub-delimiters") << b << "x/s'(1)*!$,;=:@.ts?a=+&b=~"
                                    << "http://cdn.example/v/a/x/s'(1)*!$,;=:@.ts?a=+&b=~" << true;
    // A colon before the first "/" makes a scheme of what stands before it.
    QTest::newRow("colon in the first segment") << b << "a:b.ts"
                                                << "a:b.ts" << false;
    // QUrl's own answers where the fast path steps aside.
    QTest::newRow("escape of an unreserved character") << b << "seg%41.ts"
                                                       << "http://cdn.example/v/a/segA.ts" << false;
    // The escapes are decoded before dot segments are removed, so this is "../x.ts" and climbs
    // from /v/a/ to /v/. Treating %2e as ordinary text would give another path.
    QTest::newRow("escaped dots are dot segments") << b << "%2e%2E/x.ts"
                                                   << "http://cdn.example/v/x.ts" << false;
    QTest::newRow("lower-case escape") << b << "x.ts?q=%3d"
                                       << "http://cdn.example/v/a/x.ts?q=%3D" << false;
    QTest::newRow("broken escape") << b << "x.ts?q=%zz"
                                   << "http://cdn.example/v/a/x.ts?q=%25zz" << false;
    QTest::newRow("space") << b << "seg one.ts"
                           << "http://cdn.example/v/a/seg%20one.ts" << false;
    QTest::newRow("non-ASCII") << b << QString::fromUtf8("第1集.ts")
                               << "http://cdn.example/v/a/%E7%AC%AC1%E9%9B%86.ts" << false;
    QTest::newRow("upper-case scheme and host") << b << "HTTP://CDN.Example/X.ts"
                                                << "http://cdn.example/X.ts" << false;
    // 0x7f is 127, and the last part of a short IPv4 form fills all the remaining bytes, so ".1"
    // stands for 0.0.1.
    QTest::newRow("IPv4 in another notation") << b << "http://0x7f.1/x.ts"
                                              << "http://127.0.0.1/x.ts" << false;
    // The port is read as a number and written back as 80. It stays in the address although it is
    // the default for http.
    QTest::newRow("port with a leading zero") << b << "http://h.example:080/x.ts"
                                              << "http://h.example:80/x.ts" << false;
    QTest::newRow("invalid host") << b << "http://-a.example/x.ts"
                                  << "" << false;
    QTest::newRow("network-path") << b << "//other.example/x.ts"
                                  << "http://other.example/x.ts" << false;
    // A reference with only a query keeps the base's whole path, index.m3u8 included, and replaces
    // just the query.
    QTest::newRow("query only") << b << "?t=2"
                                << "http://cdn.example/v/a/index.m3u8?t=2" << false;
    QTest::newRow("second number sign") << b << "x.ts#a#b"
                                        << "http://cdn.example/v/a/x.ts#a%23b" << false;
    QTest::newRow("other scheme") << b << "ftp://h.example/x.ts"
                                  << "ftp://h.example/x.ts" << false;
    // The dot segments are in the base this time, so its directory has to be reduced to /w/ before
    // the reference is joined to it.
    QTest::newRow("base with dot segments") << "http://cdn.example/v/../w/index.m3u8"
                                            << "s.ts"
                                            << "http://cdn.example/w/s.ts" << true;
    QTest::newRow("base without path") << "http://cdn.example"
                                       << "../s.ts"
                                       << "http://cdn.example/s.ts" << true;
    QTest::newRow("base with user and port") << "https://u:p@cdn.example:8443/v/i.m3u8"
                                             << "../s.ts"
                                             << "https://u:p@cdn.example:8443/s.ts" << true;
    QTest::newRow("IPv6 base") << "http://[::1]:8080/v/i.m3u8"
                               << "s.ts"
                               << "http://[::1]:8080/v/s.ts" << true;
    QTest::newRow("base of another scheme") << "ftp://cdn.example/v/i.m3u8"
                                            << "s.ts"
                                            << "ftp://cdn.example/v/s.ts" << false;
}

// Checks each row three ways. resolve() must give the expected address even in rows where
// resolveFast() gives none. The value from resolveFast() is not compared here, only its presence;
// fastPathAgreesWithQUrl() compares the values.
void TestHlsResolve::resolves()
{
    QFETCH(QString, base);
    QFETCH(QString, reference);
    QFETCH(QString, expected);
    QFETCH(bool, fast);
    // The braces matter: with parentheses, resolver(QUrl(base)) would declare a function taking a
    // QUrl named base, not an object.
    const HlsUrlResolver resolver{QUrl(base)};
    // Comes first so that a wrong expected address shows up against QUrl's answer; a failed
    // QCOMPARE ends the row before the resolver is tried.
    QCOMPARE(resolveHlsUrl(QUrl(base), reference), expected);
    QCOMPARE(resolver.resolve(reference), expected);
    QCOMPARE(resolver.resolveFast(reference).has_value(), fast);
}

void TestHlsResolve::fastPathAgreesWithQUrl()
{
    const QStringList bases{"http://cdn.example/v/a/index.m3u8?s=1#f",
                            "https://cdn.example:8443/i.m3u8",
                            "http://cdn.example",
                            "http://cdn.example/v/./x/../a/",
                            "http://192.0.2.7/a/b/c",
                            "http://[::1]/v/i.m3u8",
                            "http://u:p@cdn.example/v/"};
    const QStringList starts{"",
                             "/",
                             "./",
                             "../",
                             "../../../",
                             "//other.example/",
                             "http://other.example",
                             "http://other.example/",
                             "https://other.example:8080/",
                             "http://other.example:0/",
                             "http://other.example:65536/",
                             "http://other.example:/",
                             "HTTP://Other.example/",
                             "http://192.0.2.7/",
                             "http://1.2.3/",
                             "http://01.2.3.4/",
                             "http://cafe.be/",
                             "http://a..b/",
                             "http://a.example./",
                             "http://-a.example/",
                             "http://a_b.example/",
                             "http://xn--d1a.example/",
                             "x:"};
    // Some entries differ in one detail that changes the answer, such as %3d and %3D, which are
    // the same character but not the same string.
    const QStringList middles{"",      "seg.ts", "a/./b.ts", "a/../b.ts", "..",  ".",   "a//b", "a/..",
                              "%2E/x", "%41",    "%3d",      "%3D",       "%E9", "a b", "é",    "[x]",
                              "a:b",   "@",      "~",        "'()*",      "\\",  "{x}", "a/%2F"};
    // A bare "?" or "#" is an empty query or fragment, which QUrl tells apart from none at all.
    const QStringList tails{"",     "?",    "?a=1&b=2", "?a/b?c", "#",    "#f",
                            "#f#g", "?q#f", "?%zz",     "?a=%2F", "?a b", "#%7e"};
    // The counts keep the test from passing emptily, since a resolveFast() that always declined
    // would never reach the comparison. The lists give 7 * 23 * 23 * 12 = 44436 references, so
    // more than 5554 must be answered.
    int fast = 0, total = 0;
    for (const QString &base : bases) {
        const QUrl baseUrl(base);
        // One resolver serves all 6348 references of its base, so an answer that depended on an
        // earlier call could show up as a mismatch.
        const HlsUrlResolver resolver(baseUrl);
        for (const QString &start : starts) {
            for (const QString &middle : middles) {
                for (const QString &tail : tails) {
                    const QString reference = start + middle + tail;
                    const auto answer = resolver.resolveFast(reference);
                    ++total;
                    // Declining is allowed for any reference here; which forms must be taken is
                    // fixed by the fast column of resolves_data().
                    if (!answer)
                        continue;
                    ++fast;
                    const QString expected = resolveHlsUrl(baseUrl, reference);
                    // The message is built only on a mismatch, and QFAIL ends the test at the
                    // first one. The four strings go to a single arg() call because chained calls
                    // would take a "%41" inside the reference for a place marker.
                    if (*answer != expected)
                        QFAIL(qPrintable(QStringLiteral("%1 against %2: %3, QUrl %4")
                                             .arg(reference, base, *answer, expected)));
                }
            }
        }
    }
    // Most pieces are unusual on purpose; the plain ones still make a good share.
    QVERIFY2(fast > total / 8, qPrintable(QStringLiteral("%1 of %2").arg(fast).arg(total)));
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestHlsResolve)
#include "tst_hls_resolve.moc"
