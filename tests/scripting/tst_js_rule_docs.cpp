// The rule library's kept documents: a page parsed once serves later rule calls on the same
// text with exactly the results of fresh parses, also after rules that remove nodes; large
// pages are not kept; each engine keeps its own.
#include "spider_test_kit.h"

#include <QTest>

using namespace vorlu;
using namespace spidertest;

namespace {

std::unique_ptr<JsSpiderEngine> startEngine()
{
    auto engine = std::make_unique<JsSpiderEngine>(kApi, modules(spider({})), QString(),
                                                   JsSpiderEngineOptions{}, Clock::system());
    const Outcome s = finish(engine->start());
    if (s.failed)
        QTest::qFail(qPrintable(QStringLiteral("engine start: ") + s.error), __FILE__, __LINE__);
    return engine;
}

OJson eval(JsSpiderEngine &engine, const QString &code)
{
    const Outcome o = finish(engine.evaluate(code), 30'000);
    if (o.failed)
        qWarning("%s: %s", qPrintable(code.left(80)), qPrintable(o.error));
    return o.failed ? OJson() : o.value;
}

qint64 parses(JsSpiderEngine &engine)
{
    return eval(engine, QStringLiteral("__ruleDocs.parses")).get<qint64>();
}

bool defineListing(JsSpiderEngine &engine)
{
    QFile page(qEnvironmentVariable("VORLU_TEST_DATA") + QStringLiteral("/scripting/listing.html"));
    if (!page.open(QIODevice::ReadOnly))
        return false;
    return eval(engine, QStringLiteral("globalThis.H = %1; 1")
                            .arg(QString::fromUtf8(json::dump(OJson(page.readAll().toStdString())))))
           == OJson(1);
}

} // namespace

class TstJsRuleDocs : public QObject
{
    Q_OBJECT

    std::unique_ptr<JsSpiderEngine> m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine = startEngine();
        QVERIFY(defineListing(*m_engine));
    }

    void cleanupTestCase() { release(m_engine); }

    // Each row: calls on the listing page in order, and the values they must give (a JavaScript
    // literal), with kept documents (rows share one engine, so later rows meet a page kept by
    // earlier ones) and without.
    void sameResultsAsFreshParses_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exclusion, then a plain rule")
            << "[pdfh(H, '.list li--span&&a&&Text'), pdfh(H, '.list li&&a&&Text')]"
            << R"(["One","OneHD"])";
        QTest::newRow("plain, exclusion, plain") << "[pdfh(H, '.list li&&a&&Text'), pdfh(H, '.list "
                                                    "li--span&&a&&Text'), pdfh(H, '.list li&&a&&Text')]"
                                                 << R"(["OneHD","One","OneHD"])";
        QTest::newRow("Html after an exclusion")
            << "[pdfh(H, '.list li:eq(0)--span&&Html'), pdfh(H, '.list li:eq(0)&&Html')]"
            << "['<a href=\"/v/1.html\" title=\"One\">One</a><img data-original=\"/p/1.jpg\" "
               "src=\"/load.gif\">',"
               " '<a href=\"/v/1.html\" title=\"One\">One<span class=\"tag\">HD</span></a>"
               "<img data-original=\"/p/1.jpg\" src=\"/load.gif\">']";
        QTest::newRow("pdfa with an exclusion, then without")
            << "[pdfa(H, '.list&&li--img').filter(x => x.indexOf('<img') >= 0).length,"
               " pdfa(H, '.list&&li').filter(x => x.indexOf('<img') >= 0).length]"
            << "[0,3]";
        QTest::newRow("body without the lists, then the whole body")
            << "[pdfh(H, 'body--.list&&Text').indexOf('One'), pdfh(H, 'Text').indexOf('One') > 0,"
               " pd(H, '.list li:eq(2)--a&&img&&src', 'https://site.test/x/y.html')]"
            << R"([-1,true,"https://img.test/3.jpg"])";
        QTest::newRow("removal in side-by-side elements, then the page as it was")
            << "[pdfa(H, '.list li--span').join('').indexOf('<span'), pdfa(H, '.list li').length,"
               " pdfh(H, 'body&&Html').indexOf('>HD<') > 0, pdfh(H, '.list li+li&&a&&Text')]"
            << R"([-1,5,true,"Two"])";
        // Lists and their items selected together: the items are those inside the lists, so
        // the next step finds each link once, and a removed item is still a selected one.
        QTest::newRow("removal in nested selections")
            << "[pdfa(H, 'ul,li--span a').length, pdfa(H, 'ul,li--span a').join('').indexOf('<span'),"
               " pdfa(H, 'ul,li--li').map(x => x.indexOf('<li')), pdfa(H, 'li').length]"
            << "[5,-1,[-1,0,0,0,0,-1,0],5]";
        // After a removal, later steps still see where the selected element stands among its
        // siblings.
        QTest::newRow("removal, then steps that look at the position")
            << "[pdfh(H, '.list li:eq(0)--span li:first-child>a&&Text'),"
               " pdfh(H, '.list li:eq(3)--b li:last-child>a&&Text'), pdfh(H, '.list li&&a&&Text')]"
            << R"(["One","Four","OneHD"])";
        // Later calls reuse what the same steps selected: other indexes give other elements.
        QTest::newRow("same steps, other indexes")
            << "[pdfh(H, '.list li:eq(1)&&a&&Text'), pdfh(H, '.list li:eq(2)&&a&&Text'),"
               " pdfh(H, '.list:eq(1) li&&a&&Text'), pdfh(H, '.list li:eq(1) a&&Text'), pdfa(H, '.list "
               "li').length]"
            << R"(["Two","Three","Five","Two",5])";
        QTest::newRow("a removal that throws halfway leaves the page as it was")
            << "[(function () { try { return pdfh(H, '.list li:eq(0)--span--[&&Text'); }"
               " catch (e) { return 'threw'; } })(), pdfh(H, 'body&&Html').indexOf('>HD<') > 0]"
            << R"(["threw",true])";
    }

    void sameResultsAsFreshParses()
    {
        QFETCH(QString, calls);
        QFETCH(QString, expected);
        const OJson want = eval(*m_engine, expected); // a literal
        for (const bool kept : {true, false}) {
            eval(*m_engine, QStringLiteral("__ruleDocs.enabled = %1; 1").arg(kept ? "true" : "false"));
            const qint64 before = parses(*m_engine);
            const OJson got = eval(*m_engine, calls);
            QCOMPARE(QString::fromUtf8(json::dump(got)), QString::fromUtf8(json::dump(want)));
            const qint64 n = parses(*m_engine) - before;
            if (kept)
                QVERIFY2(n <= 1, qPrintable(QString::number(n))); // once at most, then reused
            else
                QCOMPARE(n, qint64(want.size()));
        }
        eval(*m_engine, QStringLiteral("__ruleDocs.enabled = true; 1"));
    }

    // Parses of three identical calls on a page of the given length (in characters), with the
    // largest kept page lowered from its 1 Mi characters to 4 Ki (a page of 1 Mi characters
    // takes seconds to parse).
    void largePagesAreNotKept_data()
    {
        QTest::addColumn<int>("chars");
        QTest::addColumn<int>("expectedParses");
        QTest::newRow("at the limit: kept") << 4096 << 1;
        QTest::newRow("one character more: parsed each time") << 4097 << 3;
    }

    void largePagesAreNotKept()
    {
        QFETCH(int, chars);
        QFETCH(int, expectedParses);
        QCOMPARE(json::dump(eval(*m_engine, QStringLiteral("__ruleDocs.pageLimit"))), QByteArray("1048576"));
        eval(*m_engine,
             QStringLiteral("__ruleDocs.pageLimit = 4096; globalThis.BIG = H + '<!--' + 'x'.repeat(%1 - "
                            "H.length - 7) + '-->'; BIG.length")
                 .arg(chars));
        const qint64 before = parses(*m_engine);
        const OJson got
            = eval(*m_engine, QStringLiteral("[1, 2, 3].map(() => pdfh(BIG, '.list li:eq(1)&&a&&href'))"));
        eval(*m_engine, QStringLiteral("__ruleDocs.pageLimit = 1048576; delete globalThis.BIG; 1"));
        QCOMPARE(QString::fromUtf8(json::dump(got)),
                 QStringLiteral(R"(["../v/2.html","../v/2.html","../v/2.html"])"));
        QCOMPARE(parses(*m_engine) - before, qint64(expectedParses));
    }

    // Four pages are kept; a fifth pushes out the one used longest ago.
    void fourDocumentsAtMost()
    {
        const qint64 before = parses(*m_engine);
        const OJson got = eval(*m_engine, QStringLiteral(R"(
            (function () {
              const pages = [0, 1, 2, 3, 4].map(i => '<p class="n">' + i + '</p>');
              const seen = pages.map(p => pdfh(p, '.n&&Text'));
              const afterFive = __ruleDocs.parses;
              pdfh(pages[4], '.n&&Text');
              const newestKept = __ruleDocs.parses === afterFive;
              pdfh(pages[0], '.n&&Text');
              return [seen.join(''), __ruleDocs.kept, newestKept, __ruleDocs.parses - afterFive];
            })())"));
        QCOMPARE(QString::fromUtf8(json::dump(got)), QStringLiteral(R"(["01234",4,true,1])"));
        QCOMPARE(parses(*m_engine) - before, qint64(6));
    }

    // Separate engines keep separate documents: a page kept by one is parsed by the other, and a
    // rule that removes nodes in one leaves the other's results alone.
    void enginesKeepTheirOwn()
    {
        auto other = startEngine();
        QVERIFY(defineListing(*other));
        QCOMPARE(json::dump(eval(*m_engine, QStringLiteral("pdfh(H, '.list li&&a&&Text')"))),
                 QByteArray(R"("OneHD")"));
        const qint64 mine = parses(*m_engine);
        const qint64 theirs = parses(*other);
        QCOMPARE(json::dump(eval(*other, QStringLiteral("pdfh(H, '.list li--span&&a&&Text')"))),
                 QByteArray(R"("One")"));
        QCOMPARE(json::dump(eval(*other, QStringLiteral("pdfh(H, '.list li&&a&&Text')"))),
                 QByteArray(R"("OneHD")"));
        QCOMPARE(parses(*other) - theirs, qint64(1));
        QCOMPARE(json::dump(eval(*m_engine, QStringLiteral("pdfh(H, '.list li&&a&&Text')"))),
                 QByteArray(R"("OneHD")"));
        QCOMPARE(parses(*m_engine), mine);
        other->dispose();
    }
};

QTEST_GUILESS_MAIN(TstJsRuleDocs)
#include "tst_js_rule_docs.moc"
