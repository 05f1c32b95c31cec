// The update manifest reader and the pure rules: version comparison, the manifest's forms
// (platform override, force, list notes, fallbacks, what offers nothing), the saved file's
// name (made safe for one folder) and the download speed window on virtual time.
#include "update/update_manifest.h"
#include "update/update_service.h"

#include <QtTest>

using namespace vorlu;

namespace {

// JSON written with single quotes, for readable tables.
QByteArray j(const char *text)
{
    // Every single quote is replaced, so a value in these tables cannot contain an apostrophe.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TstUpdateRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row runs compare() once; result is the sign expected for a against b.
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("result");
        QTest::newRow("v prefix") << "v1.2"
                                  << "1.2" << 0;
        // The absent third part of "1.2" counts as 0, and 1 is greater than 0.
        QTest::newRow("longer newer") << "1.2.1"
                                      << "1.2" << 1;
        QTest::newRow("missing is 0") << "1.2"
                                      << "1.2.0" << 0;
        // As text "1.10" would sort before "1.9"; as numbers 10 is greater than 9.
        QTest::newRow("numeric, not text") << "1.10"
                                           << "1.9" << 1;
        // The dotted parts are equal, so the number after the plus sign decides: 5 against 4.
        QTest::newRow("build decides") << "1.2+5"
                                       << "1.2+4" << 1;
        // The unreadable build and the absent one both count as 0, hence equal.
        QTest::newRow("bad build is 0") << "1.2+x"
                                        << "1.2" << 0;
        QTest::newRow("bad part is 0") << "1.2.a"
                                       << "1.2.0" << 0;
        // The first part settles it, 2 against 1, so the build 99 has no say.
        QTest::newRow("version before build") << "2.0"
                                              << "1.9.9+99" << 1;
        // 21 against 22 in the third part decides before the build 33 is looked at.
        QTest::newRow("older") << "2.1.21+33"
                               << "2.1.22" << -1;
    }
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, result);
        QCOMPARE(compareVersion(a, b), result);
        // Swapping the arguments has to flip the sign, so each row also covers the opposite order;
        // 0 stays 0.
        QCOMPARE(compareVersion(b, a), -result);
    }

    void manifest_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("force");
        QTest::newRow("plain") << j("{'version':'2.1.22','url':'http://h/a.zip','notes':'fix'}") << true
                               << "2.1.22"
                               << "http://h/a.zip"
                               << "fix" << false;
        // The platform block replaces only what it contains: the url comes from it, while version
        // and notes stay those of the top level.
        QTest::newRow("windows with only url")
            << j("{'version':'3','url':'http://h/a','notes':'n','windows':{'url':'http://h/w.exe'}}") << true
            << "3"
            << "http://h/w.exe"
            << "n" << false;
        QTest::newRow("number version reads as text") << j("{'version':2,'url':'http://h/a'}") << true << "2"
                                                      << "http://h/a"
                                                      << "" << false;
        // The text form of force ignores case; the rows after this one cover the number 1, the
        // text "1" and the JSON true.
        QTest::newRow("force TRUE") << j("{'version':'2','url':'u','force':'TRUE'}") << true << "2"
                                    << "u"
                                    << "" << true;
        QTest::newRow("force 1") << j("{'version':'2','url':'u','force':1}") << true << "2"
                                 << "u"
                                 << "" << true;
        QTest::newRow("force \"1\"") << j("{'version':'2','url':'u','force':'1'}") << true << "2"
                                     << "u"
                                     << "" << true;
        QTest::newRow("force true") << j("{'version':'2','url':'u','force':true}") << true << "2"
                                    << "u"
                                    << "" << true;
        // An unrecognised text leaves the offer valid and merely not forced.
        QTest::newRow("force yes is not") << j("{'version':'2','url':'u','force':'yes'}") << true << "2"
                                          << "u"
                                          << "" << false;
        // Each list entry gets a bullet, and the line break stands only between entries, not after
        // the last.
        QTest::newRow("two list notes") << j("{'version':'2','url':'u','notes':['a','b']}") << true << "2"
                                        << "u"
                                        << "• a\n• b" << false;
        // A null notes counts as absent, and content is taken before desc.
        QTest::newRow("content fallback")
            << j("{'version':'2','url':'u','notes':null,'content':'c','desc':'d'}") << true << "2"
            << "u"
            << "c" << false;
        QTest::newRow("desc fallback") << j("{'version':'2','url':'u','desc':'d'}") << true << "2"
                                       << "u"
                                       << "d" << false;
        // Spaces are dropped both around the body and inside the version and url values.
        QTest::newRow("trimmed") << QByteArray(" {\"version\":\" 2 \",\"url\":\" http://h/a \"} ") << true
                                 << "2"
                                 << "http://h/a"
                                 << "" << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false << ""
                                  << ""
                                  << "" << false;
        // The root has to be an object; a valid manifest wrapped in an array offers nothing.
        QTest::newRow("an array") << j("[{'version':'2','url':'u'}]") << false << ""
                                  << ""
                                  << "" << false;
        QTest::newRow("empty version") << j("{'version':'','url':'u'}") << false << ""
                                       << ""
                                       << "" << false;
        // The url is empty once trimmed, and an offer needs both a version and a url.
        QTest::newRow("url of spaces") << j("{'version':'2','url':'   '}") << false << ""
                                       << ""
                                       << "" << false;
        QTest::newRow("empty body") << QByteArray("  ") << false << ""
                                    << ""
                                    << "" << false;
    }
    void manifest()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, offered);
        const std::optional<AppUpdateInfo> offer = readUpdateManifest(body);
        QCOMPARE(offer.has_value(), offered);
        // Rows that offer nothing stop here, since there is no value to read; their remaining
        // columns are only fillers.
        if (!offered)
            return;
        QTEST(offer->version, "version");
        QTEST(offer->url, "url");
        QTEST(offer->notes, "notes");
        QTEST(offer->force, "force");
    }

    void names_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        // The last path segment has no extension, so the name is built from the version instead.
        QTest::newRow("no dot") << "2.1"
                                << "http://h/download"
                                << "VorluTv_2.1.apk";
        QTest::newRow("zip") << "2.1"
                             << "http://h/f/app-2.zip"
                             << "app-2.zip";
        // The name comes from the path alone: cutting the whole address at its last slash would
        // give "2" from the query.
        QTest::newRow("zip with query") << "2.1"
                                        << "http://h/f/app-2.zip?x=1/2"
                                        << "app-2.zip";
        QTest::newRow("version ../../x") << "../../x"
                                         << "http://h/download"
                                         << "VorluTv_.._.._x.apk";
        // The C++ literal holds one backslash, which is replaced just like a slash. The url ends
        // in a slash, so its last segment is empty and the version is used.
        QTest::newRow("version ..\\x") << "..\\x"
                                       << "http://h/"
                                       << "VorluTv_.._x.apk";
        // The literal is split because a hex escape takes every hex digit that follows: "\x01b"
        // would be the one character 0x1B.
        QTest::newRow("control character") << "2"
                                           << QString("http://h/a\x01"
                                                      "b.zip")
                                           << "a_b.zip";
    }
    void names()
    {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QTEST(updateFileName(version, url), "name");
    }

    // A 300-letter Uyghur segment: cut to 200 UTF-8 bytes on a letter boundary, the extension kept.
    void longNameCut()
    {
        // U+0626 takes two bytes in UTF-8, so the segment is 600 bytes long before the extension.
        const QString letters(300, QChar(0x0626));
        const QString name
            = updateFileName(QStringLiteral("2"), QStringLiteral("http://h/") + letters + ".zip");
        QVERIFY(name.endsWith(QLatin1String(".zip")));
        QVERIFY(name.toUtf8().size() <= 200);
        // The four bytes of ".zip" count towards the limit of 200, which leaves 196 for the stem:
        // 98 whole letters of two bytes.
        QCOMPARE(name.toUtf8().size(), 196 + 4);
        QCOMPARE(QString::fromUtf8(name.toUtf8()), name);
    }

    // Speed: a figure only after more than 400 ms; between windows the last one repeats.
    void speedWindow()
    {
        // The first window starts at 1000 ms; update() takes the total bytes so far and the
        // current time in milliseconds.
        SpeedWindow w(1000);
        QCOMPARE(w.update(0, 1000), 0.0);
        QCOMPARE(w.update(30000, 1300), 0.0);
        QCOMPARE(w.update(40100, 1400), 0.0); // exactly 400 ms: not yet
        // 401 ms have passed, so the window closes: 40100 bytes in 0.401 s make 100000 bytes per
        // second.
        QCOMPARE(w.update(40100, 1401), 100000.0);
        // Only 99 ms after the last figure, so no new window has closed yet.
        QCOMPARE(w.update(50000, 1500), 100000.0);
    }
};

// These rules need no window, so the test runs without a display.
QTEST_GUILESS_MAIN(TstUpdateRules)
#include "tst_update_rules.moc"
