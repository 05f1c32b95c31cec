// The rule library (pdfh, pdfa, pd, joinUrl) run inside a real engine with the bundled cheerio.
#include "spider_test_kit.h"

#include <QTest>

using namespace vorlu;
using namespace spidertest;

// Evaluates rule expressions in a running engine and compares what they give with expected
// JavaScript values. initTestCase starts the engine and sets two globals, H with the listing page
// and B with a base address, which the rows refer to by name. A row holds two pieces of JavaScript
// source, and rules() puts both into one array literal, so the script runtime produces the
// expected value as well as the actual one. The engine is shared by the rows and released after
// the last test.
class TstJsRuleLibrary : public QObject
{
    Q_OBJECT

    std::unique_ptr<JsSpiderEngine> m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = std::make_unique<JsSpiderEngine>(kApi, modules(spider({})), QString(),
                                                    JsSpiderEngineOptions{}, Clock::system());
        const Outcome s = finish(m_engine->start());
        QVERIFY2(!s.failed, qPrintable(s.error));
        // A small listing page: two lists, lazy images, a style background, a play attribute.
        QFile page(qEnvironmentVariable("VORLU_TEST_DATA") + QStringLiteral("/scripting/listing.html"));
        QVERIFY(page.open(QIODevice::ReadOnly));
        // The page is dumped as a JSON string, which escapes its quotes and line breaks, so it can
        // stand in the script as a literal. The closing 1 becomes the result in place of the last
        // assigned text.
        const QString define
            = QStringLiteral("globalThis.H = %1; globalThis.B = 'https://site.test/x/y.html'; 1")
                  .arg(QString::fromUtf8(json::dump(OJson(page.readAll().toStdString()))));
        QVERIFY(!finish(m_engine->evaluate(define)).failed);
    }

    void cleanupTestCase() { release(m_engine); }

    // Each row: a JavaScript expression and the JavaScript value it must equal.
    void rules_data()
    {
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QString>("expected");
        auto row = [](const char *name, const char *expr, const char *expected) {
            QTest::newRow(name) << QString::fromUtf8(expr) << QString::fromUtf8(expected);
        };
        // Whole-document options.
        row("Text", "pdfh('<p>a</p><p>b</p>', 'Text')", "'ab'");
        row("body&&Text", "pdfh('<p>a</p><p>b</p>', 'body&&Text')", "'ab'");
        row("Html", "pdfh('<p>a</p>', 'Html')", "'<p>a</p>'");
        row("body&&Html", "pdfh('<p>a</p>', 'body&&Html')", "'<p>a</p>'");
        // A rule without a match gives an empty string, not null and not an error.
        row("no match", "pdfh(H, '.nothing&&Text')", "''");
        row("no match deeper", "pdfh(H, '.list .nothing a&&href')", "''");
        // First-match completion and steps.
        row("two steps, first link's text", "pdfh(H, '.list a&&Text')", "'OneHD'");
        row("segments", "pdfh(H, '.list li&&a&&title')", "'One'");
        row(":eq index", "pdfh(H, '.item:eq(1)&&a&&Text')", "'Two'");
        // Negative indexes count from the end, so with five items -1 is the fifth.
        row(":eq negative", "pdfh(H, '.item:eq(-1)&&Text')", "'Five'");
        // An empty index reads as 0.
        row(":eq without number", "pdfh(H, '.item:eq()&&a&&Text')", "'OneHD'");
        row(":first", "pdfh(H, '.item:first&&Text')", "'OneHD'");
        row(":last", "pdfh(H, '.item:last&&a&&Text')", "'Five'");
        // Positions count from 0: :lt(2) keeps 0 and 1, and :gt(1) in the next row keeps 2, 3 and
        // 4.
        row(":lt", "pdfa(H, '.item:lt(2)').length", "2");
        row(":gt", "pdfa(H, '.item:gt(1)').length", "3");
        row("# step carries an index", "pdfh(H, '#second&&a&&Text')", "'Five'");
        row("#inside a step does not", "pdfh(H, 'div#second&&a&&Text')", "'Five'");
        row("no option: outer HTML", "pdfh('<div><p class=\"a\">x</p><p>y</p></div>', 'p')",
            "'<p class=\"a\">x</p>'");
        row("Html option", "pdfh(H, '.desc&&Html')", "'Hello <b>world</b>'");
        row("missing attribute", "pdfh(H, '.item&&a&&nope')", "''");
        // Exclusions.
        row("exclusion before index", "pdfh(H, '.list a--span&&Text')", "'One'");
        row("exclusion after index", "pdfh(H, '.item:eq(0)--span&&Text')", "'One'");
        // Four false values show two things at once: four items came back, and neither an img nor
        // a span is left in them.
        row("exclusions in pdfa", "pdfa(H, '.list&&li--img--span').map(x => /<img|<span/.test(x))",
            "[false, false, false, false]");
        // What the exclusion removed is already gone when the option is read, so Html gives an
        // empty string and not the markup of the ul.
        row("exclusion changes the document", "pdfh(H, '.list--ul&&Html')", "''");
        // pdfa.
        row("list && item", "pdfa(H, '.list&&li').length", "4");
        row("all matches", "pdfa(H, '.item').length", "5");
        row("outer HTML in order", "pdfa('<ul><li>a</li><li>b</li></ul>', 'li')",
            "['<li>a</li>', '<li>b</li>']");
        row("nothing", "pdfa(H, '.nothing')", "[]");
        // Address attributes through pd.
        row("style url()", "pd(H, '.cover&&style', B)", "'/c/cover.jpg'");
        row("style url() without base", "pdfh(H, '.cover&&style')", "'/c/cover.jpg'");
        row("-original relative", "pd(H, '.item:eq(0)&&img&&data-original', B)",
            "'https://site.test/p/1.jpg'");
        row("-original absolute", "pd(H, '.item:eq(1)&&img&&data-original', B)",
            "'https://cdn.test/p/2.jpg'");
        // The result starts at the http part inside the value, so neither the prefix nor the base
        // appears in it.
        row("http after a path prefix", "pd(H, '.item:eq(2)&&img&&src', B)", "'https://img.test/3.jpg'");
        row("../p.jpg against /x/y.html", "pd('<img src=\"../p.jpg\">', 'img&&src', B)",
            "'https://site.test/p.jpg'");
        row("href relative", "pd(H, '.item:eq(3)&&a&&href', B)", "'https://site.test/x/v/4.html'");
        row("-play", "pd(H, '.play&&data-play', B)", "'https://site.test/play/1.m3u8'");
        // title is not an address attribute, so the base has no effect.
        row("other attribute unchanged", "pd(H, '.list li&&a&&title', B)", "'One'");
        row("pd without base", "pd(H, '.item:eq(3)&&a&&href', null)", "'v/4.html'");
        row("pdfh leaves addresses", "pdfh(H, '.item:eq(0)&&a&&href')", "'/v/1.html'");
        // joinUrl.
        row("join: // gets the scheme", "joinUrl('https://a.test/x/y.html', '//cdn.test/z.js')",
            "'https://cdn.test/z.js'");
        // A parent that is not http or https, or has no host, leaves the child unchanged.
        row("join: parent not http(s)", "joinUrl('ftp://a.test/x', 'y')", "'y'");
        row("join: parent without host", "joinUrl('https://', 'y')", "'y'");
        row("join: empty parent", "joinUrl('', '/y')", "'/y'");
        row("join: absolute child", "joinUrl('https://a.test/x', 'http://b.test/')", "'http://b.test/'");
        row("join: trailing slash kept", "joinUrl('https://a.test/x/y.html', 'dir/')",
            "'https://a.test/x/dir/'");
        // The parent loses its query and fragment before joining, the child keeps its own: from
        // /x/ one step up gives /z, then ?k=v follows.
        row("join: parent query and fragment", "joinUrl('https://a.test/x/y.html?q=1#f', '../z?k=v')",
            "'https://a.test/z?k=v'");
        row("join: host only", "joinUrl('https://a.test', 'p')", "'https://a.test/p'");
        row("join: dot segments", "joinUrl('https://a.test/a/b/', './c/../d')", "'https://a.test/a/b/d'");
        // One step up from /x/ already reaches the root; the two further ones are dropped.
        row("join: above the root", "joinUrl('https://a.test/x/', '../../../y')", "'https://a.test/y'");
        row("join: port kept", "joinUrl('http://a.test:8080/a/b.html', '/c')", "'http://a.test:8080/c'");
        row("join: root only", "joinUrl('https://a.test/a/b', '/')", "'https://a.test/'");
    }
    void rules()
    {
        QFETCH(QString, expr);
        QFETCH(QString, expected);
        // The two-argument arg() fills both places in one pass, so a percent sign with a digit
        // inside expr would not be taken for a place.
        const Outcome o = finish(m_engine->evaluate(QStringLiteral("[%1, %2]").arg(expr, expected)));
        QVERIFY2(!o.failed, qPrintable(o.error));
        QVERIFY(o.value.is_array() && o.value.size() == 2);
        QCOMPARE(json::dump(o.value[0]), json::dump(o.value[1]));
    }

    // Rules and html arrive in text form; the library keeps nothing between calls.
    void textForms()
    {
        // The number 12 is read as a document whose text is '12', and the rule object becomes 'i'
        // through its toString, which matches one element. H is used last, after other documents
        // went through the library.
        const Outcome o
            = finish(m_engine->evaluate(QStringLiteral("[pdfh(12, 'Text'), pdfa('<i>1</i>', {toString: () "
                                                       "=> 'i'}).length, typeof pdfh(H, 'Text')]")));
        QCOMPARE(json::dump(o.value), jq("['12',1,'string']"));
    }
};

QTEST_GUILESS_MAIN(TstJsRuleLibrary)
#include "tst_js_rule_library.moc"
