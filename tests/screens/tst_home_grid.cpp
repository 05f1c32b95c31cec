// The home grid on fakes and virtual time: its loads with their paging, filters, sort and errors,
// the one generation shared by grid loads (answers settled in any order), its models, the
// landscape home row and focus paging, and the pure rules of its labels, chips and paging.
#include "home_fixture.h"
#include "screens/home/home_rules.h"

#include <QAbstractItemModelTester>

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

class TstHomeGrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void paging();
    void filtersAndSort();
    void failures();
    void pullReloadsTheSourceFromItsFirstCategory();
    void gridFailures_data();
    void gridFailures();
    void unstatedPageCountKeepsTheCount();
    void reloadTickAndSameSource();
    void generationDropsSupersededAnswers();
    void modelsAreSound();
    void sameLengthListRedrawsItsRows();
    void focusPaging();
    void labels();
    void footLines_data();
    void footLines();
    void fillViewRule_data();
    void fillViewRule();
    void pageAtRestRule_data();
    void pageAtRestRule();
    void zanduLabels();
    void scrollEndRule_data();
    void scrollEndRule();
    void viewFlags();
};

// Paging stops at the page count and at an empty page; a failed page keeps `page`; a load
// refuses to start while another runs.
void TstHomeGrid::paging()
{
    Bench b;
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 3));
    b.start();
    QCOMPARE(b.state->grid()->pageCount(), 3);
    b.catalogue.listReply.next(Titles::failure(QStringLiteral("boom")));
    b.state->grid()->loadMore();
    b.deliver();
    QCOMPARE(b.state->grid()->page(), 1);
    QCOMPARE(b.state->grid()->videoList().size(), 4);
    QVERIFY(b.state->grid()->errorText().isEmpty()); // a page's failure is not shown

    auto page2 = b.catalogue.listReply.nextDeferred();
    b.state->grid()->loadMore();
    b.state->grid()->loadMore(); // refused: loading
    settle(page2, Titles::success(titles(QStringLiteral("p"), 4)));
    QCOMPARE(b.state->grid()->page(), 2);
    QCOMPARE(b.state->grid()->videoList().size(), 8);
    b.state->grid()->loadMore();
    b.deliver();
    QCOMPARE(b.state->grid()->page(), 3);
    b.state->grid()->loadMore(); // page 3 of 3
    b.deliver();
    QCOMPARE(b.listCalls(),
             (QStringList{"getList(1,,1,)", "getList(2,,1,)", "getList(2,,1,)", "getList(3,,1,)"}));

    // An empty page beyond the first: the client reports that page as the count.
    Bench e;
    e.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 5));
    e.start();
    e.catalogue.listReply.next(Titles::success({{}, 2}));
    e.state->grid()->loadMore();
    e.deliver();
    QCOMPARE(e.state->grid()->page(), 2);
    e.state->grid()->loadMore();
    e.deliver();
    QCOMPARE(e.listCalls().size(), 2);
}

// A filter "0" or "" removes its key; no key sends no filters; paging carries the filters; a
// new sort returns to the first category without filters; the same sort does nothing.
void TstHomeGrid::filtersAndSort()
{
    Bench b;
    b.catalogue.filters.insert(QStringLiteral("2"),
                               {FilterGroup{QStringLiteral("area"), QStringLiteral("a"), {}}});
    b.start();
    b.state->grid()->loadCategory(1);
    b.deliver();
    QCOMPARE(b.state->grid()->filterGroups()->count(), 1);
    b.state->grid()->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    b.deliver();
    b.state->grid()->chooseFilter(QStringLiteral("year"), QStringLiteral("2023"));
    b.deliver();
    b.state->grid()->chooseFilter(QStringLiteral("year"), QStringLiteral("0"));
    b.deliver();
    b.state->grid()->chooseFilter(QStringLiteral("area"), QString());
    b.deliver();
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 2));
    b.state->grid()->chooseFilter(QStringLiteral("area"), QStringLiteral("y"));
    b.deliver();
    b.state->grid()->loadMore();
    b.deliver();
    QCOMPARE(b.listCalls(), (QStringList{"getList(1,,1,)", "getList(1,,2,)", "getList(1,,2,area=x)",
                                         "getList(1,,2,area=x&year=2023)", "getList(1,,2,area=x)",
                                         "getList(1,,2,)", "getList(1,,2,area=y)", "getList(2,,2,area=y)"}));

    b.catalogue.calls.clear();
    b.state->grid()->chooseSort(QStringLiteral("vod_hits"));
    b.deliver();
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,vod_hits,1,)"}));
    QCOMPARE(b.state->grid()->selectedCategory(), 0);
    QVERIFY(b.state->grid()->selectedFilters().isEmpty());
    b.state->grid()->chooseSort(QStringLiteral("vod_hits"));
    b.deliver();
    QCOMPARE(b.catalogue.calls.size(), 2);
    b.state->grid()->loadCategory(2);
    b.deliver();
    QCOMPARE(b.listCalls().last(), QStringLiteral("getList(1,vod_hits,3,)")); // the order stays
}

// A pull to refresh is a full reload of the source: from another category with a filter chosen
// it comes back to the first category without filters, keeps the sort order, and shows its
// indicator until the titles are in.
void TstHomeGrid::pullReloadsTheSourceFromItsFirstCategory()
{
    Bench b;
    b.catalogue.filters.insert(QStringLiteral("2"),
                               {FilterGroup{QStringLiteral("area"), QStringLiteral("a"), {}}});
    b.start();
    b.state->grid()->chooseSort(QStringLiteral("vod_time"));
    b.deliver();
    b.state->grid()->loadCategory(1);
    b.deliver();
    b.state->grid()->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    b.deliver();
    QCOMPARE(b.state->grid()->selectedCategory(), 1);

    b.catalogue.calls.clear();
    auto titlesIn = b.catalogue.listReply.nextDeferred();
    b.state->grid()->refresh();
    b.deliver();
    QVERIFY(b.state->grid()->refreshing());
    settle(titlesIn, Titles::success(titles(QStringLiteral("r"), 3)));
    QVERIFY(!b.state->grid()->refreshing());
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,vod_time,1,)"}));
    QCOMPARE(b.state->grid()->selectedCategory(), 0);
    QVERIFY(b.state->grid()->selectedFilters().isEmpty());
    QCOMPARE(b.names(), (QStringList{"r0", "r1", "r2"}));
}

// A failed full load keeps everything and sets the error's text; a failed category load keeps
// the old titles under the new selection; the next success clears the error; retryLoad.
void TstHomeGrid::failures()
{
    Bench b;
    b.start();
    b.state->grid()->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    b.deliver();
    b.catalogue.listReply.next(Titles::success(titles(QStringLiteral("f"), 2)));
    b.state->grid()->reloadWithFilters();
    b.deliver();
    const QStringList shown = b.names();
    b.catalogue.categoriesReply.next(Categories::failure(QStringLiteral("类别失败")));
    b.state->grid()->loadData();
    b.deliver();
    QCOMPARE(b.state->grid()->errorText(), QStringLiteral("类别失败"));
    QVERIFY(!b.state->grid()->loading());
    QCOMPARE(b.names(), shown);
    QCOMPARE(b.state->grid()->selectedFilters().value(QStringLiteral("area")).toString(),
             QStringLiteral("x"));
    QCOMPARE(b.state->grid()->categoryList().size(), 3);

    b.catalogue.listReply.nextThrows("network down");
    b.state->grid()->loadCategory(2);
    b.deliver();
    QCOMPARE(b.state->grid()->selectedCategory(), 2);
    QCOMPARE(b.names(), shown);
    QCOMPARE(b.state->grid()->errorText(), QStringLiteral("network down"));

    // Retry: the same index is loaded again.
    b.catalogue.calls.clear();
    b.state->retryLoad();
    b.deliver();
    QCOMPARE(b.catalogue.calls, QStringList{"getList(1,,3,)"});
    QVERIFY(!b.state->grid()->failed());
    QCOMPARE(b.state->grid()->selectedCategory(), 2);

    // Without categories: retry is a full load; the type id is none.
    b.catalogue.categoriesReply.next(Categories::success({}));
    b.state->grid()->loadData();
    b.deliver();
    QCOMPARE(b.state->grid()->selectedCategory(), -1);
    QCOMPARE(b.listCalls().last(), QStringLiteral("getList(1,,,)"));
    b.catalogue.calls.clear();
    b.state->retryLoad();
    b.deliver();
    QCOMPARE(b.catalogue.calls.first(), QStringLiteral("getCategories()"));
}

// No failed grid page goes unseen: a failed first page (a filter reload) sets the error text and
// its retry asks for the same filtered page; a failed later page keeps the titles and the page,
// sets no error, is logged, and the next trigger asks for that page again.
void TstHomeGrid::gridFailures_data()
{
    QTest::addColumn<QString>("load");
    QTest::addColumn<bool>("thrown");
    QTest::addColumn<QString>("errorText");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QString>("askedAgain");
    QTest::newRow("filters, failed") << "filters" << false << "筛选失败"
                                     << ""
                                     << "getList(1,,1,area=x)";
    QTest::newRow("filters, thrown") << "filters" << true << "network down"
                                     << ""
                                     << "getList(1,,1,area=x)";
    QTest::newRow("page 2, failed") << "more" << false << ""
                                    << "page 2 not loaded: 筛选失败"
                                    << "getList(2,,1,)";
    QTest::newRow("page 2, thrown") << "more" << true << ""
                                    << "page 2 not loaded: network down"
                                    << "getList(2,,1,)";
}

void TstHomeGrid::gridFailures()
{
    QFETCH(QString, load);
    QFETCH(bool, thrown);
    QFETCH(QString, errorText);
    QFETCH(QString, logged);
    QFETCH(QString, askedAgain);
    Bench b;
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 3));
    b.start();
    LogCapture logs;
    if (thrown)
        b.catalogue.listReply.nextThrows("network down");
    else
        b.catalogue.listReply.next(Titles::failure(QStringLiteral("筛选失败")));
    if (load == QLatin1String("filters"))
        b.state->grid()->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    else
        b.state->grid()->loadMore();
    b.deliver();
    QVERIFY(!b.state->grid()->loading());
    QCOMPARE(b.state->grid()->failed(), !errorText.isEmpty());
    QCOMPARE(b.state->grid()->errorText(), errorText);
    QCOMPARE(b.state->grid()->page(), 1);
    QCOMPARE(b.names(), (QStringList{"v0", "v1", "v2", "v3"}));
    if (!logged.isEmpty())
        QVERIFY2(logs.contains(logged), qPrintable(logs.lines().join(u'\n')));

    b.catalogue.calls.clear();
    if (errorText.isEmpty())
        b.state->grid()->loadMore();
    else
        b.state->retryLoad();
    b.deliver();
    QCOMPARE(b.catalogue.calls, QStringList{askedAgain});
    QVERIFY(!b.state->grid()->failed());
    QCOMPARE(b.state->grid()->videoList().size(), load == QLatin1String("more") ? 8 : 4);
}

// An answer that states no page count keeps the count the home knows; a stated count replaces it.
void TstHomeGrid::unstatedPageCountKeepsTheCount()
{
    Bench b;
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 7));
    b.start();
    b.catalogue.listReply.next(Titles::success(titles(QStringLiteral("p"), 4)));
    b.state->grid()->loadMore();
    b.deliver();
    QCOMPARE(b.state->grid()->page(), 2);
    QCOMPARE(b.state->grid()->pageCount(), 7);
    b.catalogue.listReply.next(paged(QStringLiteral("c"), 4, 2));
    b.state->grid()->loadCategory(1);
    b.deliver();
    QCOMPARE(b.state->grid()->pageCount(), 2);
}

// A raised reload tick runs one full load keeping the sort; choosing the selected source
// again reloads too.
void TstHomeGrid::reloadTickAndSameSource()
{
    Bench b;
    b.start();
    b.state->grid()->chooseSort(QStringLiteral("vod_time"));
    b.deliver();
    b.catalogue.calls.clear();
    b.scripts.raiseReloadTick();
    b.deliver();
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,vod_time,1,)"}));
}

// Grid loads share one generation: a superseded answer is dropped whole and only the latest
// clears `loading`; the page count is the applied answer's.
void TstHomeGrid::generationDropsSupersededAnswers()
{
    {
        // A's late list while B is selected is dropped; loading stays on until B answers.
        Bench b;
        b.start();
        auto a = b.catalogue.listReply.nextDeferred();
        auto bb = b.catalogue.listReply.nextDeferred();
        b.state->grid()->loadCategory(1);
        b.state->grid()->loadCategory(2);
        settle(a, Titles::success(titles(QStringLiteral("A"), 3)));
        QVERIFY(b.state->grid()->loading());
        QCOMPARE(b.names().first(), QStringLiteral("v0"));
        settle(bb, Titles::success(titles(QStringLiteral("B"), 2)));
        QVERIFY(!b.state->grid()->loading());
        QCOMPARE(b.names(), (QStringList{"B0", "B1"}));
        QCOMPARE(b.state->grid()->selectedCategory(), 2);
    }
    {
        // A's loadMore answering after loadCategory(B) is not appended; B's page 2 comes later.
        Bench b;
        b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 3));
        b.start();
        auto more = b.catalogue.listReply.nextDeferred();
        auto cat = b.catalogue.listReply.nextDeferred();
        b.state->grid()->loadMore();
        b.state->grid()->loadCategory(1);
        settle(cat, paged(QStringLiteral("B"), 4, 4));
        settle(more, paged(QStringLiteral("A"), 4, 3));
        QCOMPARE(b.names(), (QStringList{"B0", "B1", "B2", "B3"}));
        QCOMPARE(b.state->grid()->page(), 1);
        b.state->grid()->loadMore();
        b.deliver();
        QCOMPARE(b.listCalls().last(), QStringLiteral("getList(2,,2,)"));
        QCOMPARE(b.state->grid()->page(), 2);
    }
    {
        // A's page count arriving after B's answer does not stop B's paging.
        Bench b;
        b.start();
        auto a = b.catalogue.listReply.nextDeferred();
        auto bb = b.catalogue.listReply.nextDeferred();
        b.state->grid()->loadCategory(1);
        b.state->grid()->loadCategory(2);
        settle(bb, paged(QStringLiteral("B"), 4, 5));
        settle(a, paged(QStringLiteral("A"), 1, 1));
        QCOMPARE(b.state->grid()->pageCount(), 5);
        b.state->grid()->loadMore();
        b.deliver();
        QCOMPARE(b.listCalls().last(), QStringLiteral("getList(2,,3,)"));
    }
    {
        // A full reload overtaken by a category tab: its late categories and list are dropped.
        Bench b;
        b.start();
        auto cats = b.catalogue.categoriesReply.nextDeferred();
        b.state->grid()->loadData();
        b.state->grid()->loadCategory(1);
        settle(cats, Categories::success(categories(1)));
        QCOMPARE(b.state->grid()->categoryList().size(), 3);
        QCOMPARE(b.state->grid()->selectedCategory(), 1);
        QVERIFY(!b.state->grid()->loading());
    }
}

void TstHomeGrid::modelsAreSound()
{
    Bench b;
    QAbstractItemModelTester videos(b.state->grid()->videos(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester cats(b.state->grid()->categories(),
                                  QAbstractItemModelTester::FailureReportingMode::QtTest);
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 2));
    b.start();
    QSignalSpy inserted(b.state->grid()->videos(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(b.state->grid()->videos(), &QAbstractItemModel::modelReset);
    b.state->grid()->loadMore();
    b.deliver();
    QCOMPARE(inserted.size(), 1); // a page is appended, not a reset
    QCOMPARE(reset.size(), 0);
    QCOMPARE(b.state->grid()->videos()->count(), 8);
    QCOMPARE(b.state->grid()->videos()->get(5, QStringLiteral("vodName")).toString(), QStringLiteral("v1"));
}

// A reload that brings other titles of the same number (a source change, a script reload)
// reports the rows that changed, so cards bound to the rows redraw and keep their place; the
// landscape home row follows the list within its columns.
void TstHomeGrid::sameLengthListRedrawsItsRows()
{
    Bench b;
    b.start();
    b.state->grid()->setViewScale(1);
    b.state->grid()->setViewWidth(800); // three columns
    QAbstractItemModelTester row(b.state->grid()->homeRow(),
                                 QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(b.state->grid()->homeRow()->count(), 3);
    QCOMPARE(b.state->grid()->homeRow()->get(2, QStringLiteral("vodName")).toString(), QStringLiteral("v2"));
    QSignalSpy changed(b.state->grid()->videos(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(b.state->grid()->videos(), &QAbstractItemModel::modelReset);
    QList<VodModel> next = titles(QStringLiteral("v"), 4);
    next[1].vodName = QStringLiteral("B1");
    next[3].vodName = QStringLiteral("B3");
    b.catalogue.listReply.always(Titles::success(next));
    b.scripts.raiseReloadTick();
    b.deliver();
    QCOMPARE(reset.size(), 0);
    QCOMPARE(changed.size(), 2); // rows 1 and 3, each alone
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
    QCOMPARE(changed.at(1).at(1).value<QModelIndex>().row(), 3);
    QCOMPARE(b.state->grid()->homeRow()->get(1, QStringLiteral("vodName")).toString(), QStringLiteral("B1"));
    // A wider grid shows more of the list in the row.
    b.state->grid()->setViewWidth(1200);
    QCOMPARE(b.state->grid()->homeRow()->count(), 4);
    QCOMPARE(b.state->grid()->homeRow()->get(3, QStringLiteral("vodName")).toString(), QStringLiteral("B3"));
}

// 40 titles at 8 columns: focusing card 24 asks for the next page once, 23 does not; not in
// the home view, not while loading.
void TstHomeGrid::focusPaging()
{
    Bench b;
    b.catalogue.listReply.always(Titles::success(titles(QStringLiteral("v"), 40)));
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 40, 3));
    b.start();
    b.state->grid()->setViewScale(1);
    b.state->grid()->setViewWidth(1920);
    QCOMPARE(b.state->grid()->columns(), 8);
    b.state->cardFocused(30); // home view
    QCOMPARE(b.listCalls().size(), 1);
    b.state->grid()->onCategoryTap(0);
    b.state->cardFocused(23);
    QCOMPARE(b.listCalls().size(), 1);
    auto page2 = b.catalogue.listReply.nextDeferred();
    b.state->cardFocused(24);
    b.state->cardFocused(25); // loading
    QCOMPARE(b.listCalls(), (QStringList{"getList(1,,1,)", "getList(2,,1,)"}));
    settle(page2, Titles::success(titles(QStringLiteral("p"), 40)));
    QCOMPARE(b.state->grid()->videoList().size(), 80);
    QCOMPARE(b.state->place()->focusedCard(), 25);
}

void TstHomeGrid::labels()
{
    QCOMPARE(sortLabel(QString()), QStringLiteral("تەرتىپ"));
    QCOMPARE(sortLabel(QStringLiteral("vod_time")), QStringLiteral("يېڭى"));
    QCOMPARE(sortLabel(QStringLiteral("vod_hits")), QStringLiteral("ئالقىشلىق"));

    const FilterGroup area{QStringLiteral("area"),
                           QStringLiteral("地区"),
                           {FilterValue{QStringLiteral("全部"), QString()},
                            FilterValue{QStringLiteral("大陆"), QStringLiteral("大陆")},
                            FilterValue{QStringLiteral("零"), QStringLiteral("0")}}};
    QCOMPARE(filterChipLabel(area, {}), QStringLiteral("地区"));
    QCOMPARE(filterChipLabel(area, {{"area", "大陆"}}), QStringLiteral("大陆"));
    QCOMPARE(filterChipLabel(area, {{"area", "火星"}}), QStringLiteral("地区"));
    // No entry: every "all" value shows as chosen; an entry: only its value.
    QVERIFY(meravChipChosen(QStringLiteral("area"), QString(), {}));
    QVERIFY(meravChipChosen(QStringLiteral("area"), QStringLiteral("0"), {}));
    QVERIFY(!meravChipChosen(QStringLiteral("area"), QStringLiteral("大陆"), {}));
    QVERIFY(meravChipChosen(QStringLiteral("area"), QStringLiteral("大陆"), {{"area", "大陆"}}));
    QVERIFY(!meravChipChosen(QStringLiteral("area"), QString(), {{"area", "大陆"}}));

    VodModel v(QStringLiteral("1"), QStringLiteral("n"), {});
    v.area = QStringLiteral("大陆");
    v.remarks = QStringLiteral("HD");
    QCOMPARE(gridTags(v), std::make_pair(QStringLiteral("大陆"), QStringLiteral("HD")));
    v.year = QStringLiteral("2023");
    QCOMPARE(gridTags(v).first, QStringLiteral("2023"));
}

void TstHomeGrid::footLines_data()
{
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("videos");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pageCount");
    QTest::addColumn<int>("foot");
    QTest::newRow("loading more") << true << 8 << 1 << 3 << int(FootLine::Spinner);
    QTest::newRow("first load") << true << 0 << 1 << 1 << int(FootLine::None);
    QTest::newRow("more pages, idle") << false << 8 << 1 << 3 << int(FootLine::More);
    QTest::newRow("last page") << false << 8 << 3 << 3 << int(FootLine::All);
    QTest::newRow("empty") << false << 0 << 1 << 1 << int(FootLine::None);
}

void TstHomeGrid::footLines()
{
    QFETCH(bool, loading);
    QFETCH(int, videos);
    QFETCH(int, page);
    QFETCH(int, pageCount);
    QFETCH(int, foot);
    QCOMPARE(int(footLine(loading, videos, page, pageCount)), foot);
}

// The next page at once only while the paged list cannot scroll.
void TstHomeGrid::fillViewRule_data()
{
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("view");
    QTest::addColumn<bool>("paged");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("asks");
    // pageCount is 8 in every row.
    QTest::newRow("fits, more to come") << 900.0 << 1900.0 << true << 4 << false << 1 << true;
    QTest::newRow("exactly the view") << 1900.0 << 1900.0 << true << 4 << false << 1 << true;
    QTest::newRow("half a pixel over") << 1900.5 << 1900.0 << true << 4 << false << 1 << true;
    QTest::newRow("scrolls") << 1902.0 << 1900.0 << true << 12 << false << 3 << false;
    QTest::newRow("loading") << 900.0 << 1900.0 << true << 4 << true << 1 << false;
    QTest::newRow("last page") << 900.0 << 1900.0 << true << 32 << false << 8 << false;
    QTest::newRow("no titles") << 100.0 << 1900.0 << true << 0 << false << 1 << false;
    QTest::newRow("not laid out") << 0.0 << 0.0 << true << 4 << false << 1 << false;
    QTest::newRow("the Zandu home view") << 900.0 << 1900.0 << false << 4 << false << 1 << false;
}

void TstHomeGrid::fillViewRule()
{
    QFETCH(double, content);
    QFETCH(double, view);
    QFETCH(bool, paged);
    QFETCH(int, count);
    QFETCH(bool, loading);
    QFETCH(int, page);
    QTEST(shouldFillView(content, view, paged, count, loading, page, 8), "asks");
}

// A list at rest within reach of its end asks for the next page, whatever brought it there; a
// moving list, a list far from its end or a view that does not say how much lies below does not.
void TstHomeGrid::pageAtRestRule_data()
{
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("below");
    QTest::addColumn<bool>("moving");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("asks");
    // The view is 1100 high, 12 titles shown, pageCount 3.
    const double unknown = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("rests 150 above the end") << 1600.0 << 150.0 << false << false << 1 << true;
    QTest::newRow("rests at the end") << 1600.0 << 0.0 << false << false << 1 << true;
    QTest::newRow("rests just out of reach") << 1600.0 << 200.0 << false << false << 1 << false;
    QTest::newRow("at the top of a long list") << 3000.0 << 1900.0 << false << false << 1 << false;
    QTest::newRow("still moving") << 1600.0 << 150.0 << true << false << 1 << false;
    QTest::newRow("loading") << 1600.0 << 150.0 << false << true << 1 << false;
    QTest::newRow("last page") << 1600.0 << 150.0 << false << false << 3 << false;
    QTest::newRow("place not reported") << 1600.0 << unknown << false << false << 1 << false;
    QTest::newRow("short list, place not reported") << 900.0 << unknown << false << false << 1 << true;
    QTest::newRow("short list while moving") << 900.0 << 0.0 << true << false << 1 << true;
}

void TstHomeGrid::pageAtRestRule()
{
    QFETCH(double, content);
    QFETCH(double, below);
    QFETCH(bool, moving);
    QFETCH(bool, loading);
    QFETCH(int, page);
    QTEST(shouldPageAtRest({content, 1100.0, below, moving}, true, 12, loading, page, 3), "asks");
    QVERIFY(!shouldPageAtRest({content, 1100.0, below, moving}, true, 0, loading, page, 3));
}

void TstHomeGrid::zanduLabels()
{
    QCOMPARE(continueLabel(0, 0.125), QStringLiteral("1-قىسىم · %13"));
    QCOMPARE(continueLabel(4, 0.375), QStringLiteral("5-قىسىم · %38"));
    QVERIFY(!zanduChipChosen(QStringLiteral("area"), QString(), {}));
    QVERIFY(!zanduChipChosen(QStringLiteral("area"), QStringLiteral("0"), {}));
    QVERIFY(zanduChipChosen(QStringLiteral("area"), QStringLiteral("大陆"), {{"area", "大陆"}}));
    QVERIFY(shouldFocusPage(24, 40, 8, false, false, 1, 3));
    QVERIFY(!shouldFocusPage(23, 40, 8, false, false, 1, 3));
    QVERIFY(!shouldFocusPage(30, 40, 8, true, false, 1, 3));
    QVERIFY(!shouldFocusPage(30, 40, 8, false, true, 1, 3));
    QVERIFY(!shouldFocusPage(30, 40, 8, false, false, 3, 3));
}

// A landscape grid scroll that ends less than 300 px above the list's end asks for the next
// page; not while a load runs.
void TstHomeGrid::scrollEndRule_data()
{
    QTest::addColumn<double>("content");
    QTest::addColumn<double>("view");
    QTest::addColumn<double>("scrolled");
    QTest::addColumn<bool>("loading");
    QTest::addColumn<bool>("asks");
    QTest::newRow("ends 299 above the end") << 2000.0 << 1000.0 << 701.0 << false << true;
    QTest::newRow("ends exactly 300 above") << 2000.0 << 1000.0 << 700.0 << false << false;
    QTest::newRow("at the end") << 2000.0 << 1000.0 << 1000.0 << false << true;
    QTest::newRow("pulled past the end") << 2000.0 << 1000.0 << 1200.0 << false << true;
    QTest::newRow("at the top of a long list") << 5000.0 << 1000.0 << 0.0 << false << false;
    QTest::newRow("shorter than its view") << 500.0 << 1000.0 << 0.0 << false << true;
    QTest::newRow("loading") << 2000.0 << 1000.0 << 1000.0 << true << false;
}

void TstHomeGrid::scrollEndRule()
{
    QFETCH(double, content);
    QFETCH(double, view);
    QFETCH(double, scrolled);
    QFETCH(bool, loading);
    QTEST(shouldPageAtScrollEnd(content, view, scrolled, loading), "asks");
}

// What the views show from the grid's own flags: the first load (skeleton, ring), the empty
// state, the chosen filters and the first category; a scroll ending near the end pages.
void TstHomeGrid::viewFlags()
{
    Bench b;
    auto first = b.catalogue.listReply.nextDeferred();
    b.start();
    HomeGrid *g = b.state->grid();
    QVERIFY(g->firstLoad());
    QVERIFY(!g->empty());
    settle(first, Titles::success({}));
    QVERIFY(!g->firstLoad());
    QVERIFY(g->empty());
    QVERIFY(g->firstCategory());

    b.catalogue.listReply.always(paged(QStringLiteral("v"), 4, 3));
    g->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    b.deliver();
    QVERIFY(g->filtersChosen());
    QVERIFY(g->groupChosen(QStringLiteral("area")));
    QVERIFY(!g->groupChosen(QStringLiteral("year")));
    QVERIFY(!g->empty());
    g->clearFilters();
    b.deliver();
    QVERIFY(!g->filtersChosen());

    b.catalogue.calls.clear();
    g->scrollEnded(2000, 1000, 600); // 400 px still below
    b.deliver();
    QVERIFY(b.listCalls().isEmpty());
    g->scrollEnded(2000, 1000, 800);
    b.deliver();
    QCOMPARE(b.listCalls(), QStringList{"getList(2,,1,)"});
    g->loadCategory(1);
    b.deliver();
    QVERIFY(!g->firstCategory());
}

QTEST_MAIN(TstHomeGrid)
#include "tst_home_grid.moc"
