// The home screen's state on fakes and virtual time: the start order, the grid loads with
// their paging, filters, sort and errors, the one generation shared by grid loads (answers
// settled in any order), banners, notices, the ban dialog, the continue row and its detail
// page, the stored login that cannot be used this run, the lifecycle, Back in both layouts, and
// the pure rules' tables.
#include "fake_account_backends.h"
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "in_memory_credential_store.h"
#include "log_capture.h"
#include "navigation/tv_remote.h"
#include "providers/user_provider.h"
#include "screens/home/home_rules.h"
#include "screens/home/home_screen.h"
#include "screens/home/home_stepper.h"
#include "screens/shared/screen_pages.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/marquee.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Titles = CatalogueResult<ListPage>;
using Categories = CatalogueResult<QList<CategoryModel>>;

QList<VodModel> titles(const QString &prefix, int count)
{
    QList<VodModel> list;
    for (int i = 0; i < count; ++i)
        list.append(VodModel(prefix + QString::number(i), prefix + QString::number(i), {}));
    return list;
}

// A list answer of `count` titles stating `pages` pages.
Titles paged(const QString &prefix, int count, int pages)
{
    return Titles::success({titles(prefix, count), pages});
}

QList<CategoryModel> categories(int count)
{
    QList<CategoryModel> list;
    for (int i = 1; i <= count; ++i)
        list.append(CategoryModel{QString::number(i), QStringLiteral("c%1").arg(i)});
    return list;
}

// One home page on fakes; nothing starts until start().
struct Bench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    FakeCatalogueApi catalogue;
    FakeBackendApi backend;
    FakeScriptCacheApi scripts;
    FakeLifecycle lifecycle;
    TempSettings settings;
    HistoryService history{*settings, clock};
    InMemoryCredentialStore credentials{clock};
    FakeAccountBackend account{clock};
    FakeFavoriteBackend favoriteBackend{clock};
    FavoriteService favorites{*settings, favoriteBackend, clock};
    UserProvider user{*settings, credentials, account, favorites, clock};
    QQuickItem root;
    std::unique_ptr<QQuickItem> page = std::make_unique<QQuickItem>();
    Route *pageRoute = nullptr;
    HomeScreenState *state = new HomeScreenState; // owned by the page item
    QStringList updateChecks;
    int exits = 0;

    Bench()
    {
        router.start(&navigator);
        router.setMicrosClock([this] { return clock.monotonicUs(); });
        router.setQuitHook([this] { ++exits; });
        router.setExitHintHook([this] { ++exits; });
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        context.catalogue = &catalogue;
        context.backend = &backend;
        context.scripts = &scripts;
        context.lifecycle = &lifecycle;
        context.history = &history;
        pageRoute = navigator.addPage(page.get(), QStringLiteral("home"));
        state->setParent(page.get());
        context.startupUpdateCheck = [this](QQuickItem *shown) {
            if (shown == page.get())
                updateChecks << QStringLiteral("check@%1").arg(clock.monotonicMs());
        };
        catalogue.categoriesReply.always(Categories::success(categories(3)));
        catalogue.listReply.always(Titles::success(titles(QStringLiteral("v"), 4)));
        context.getNotice = [this] { return backend.getNotice(); };
        context.pages = screenPages();
        context.pages.insert(QStringLiteral("detail"), QUrl(QStringLiteral("Detail.qml")));
        context.pages.insert(QStringLiteral("search"), QUrl(QStringLiteral("Search.qml")));
    }
    ~Bench()
    {
        frames.runFrame();
        advance(1000);
        router.stop();
    }

    void start(bool withUser = false)
    {
        if (withUser)
            context.user = &user;
        state->start(context, page.get());
        deliver();
    }
    static void deliver()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 100) {
            clock.advance(std::min<qint64>(100, ms - done));
            deliver();
        }
    }
    // The list calls after the first `skip` ones.
    QStringList listCalls() const
    {
        QStringList out;
        for (const QString &c : catalogue.calls)
            if (c.startsWith(QLatin1String("getList")))
                out << c;
        return out;
    }
    QStringList names() const
    {
        QStringList out;
        for (const VodModel &v : state->videoList())
            out << v.vodName;
        return out;
    }
};

template<typename T>
void settle(const std::shared_ptr<Deferred<T>> &d, T value)
{
    d->resolve(std::move(value));
    Bench::deliver();
}

} // namespace

class TstHomeScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startOrder();
    void paging();
    void filtersAndSort();
    void failures();
    void gridFailures_data();
    void gridFailures();
    void unstatedPageCountKeepsTheCount();
    void reloadTickAndSameSource();
    void generationDropsSupersededAnswers();
    void bannerTicks_data();
    void bannerTicks();
    void bannerStopsAndRestarts();
    void notices();
    void banDialogOnce();
    void unusableLoginToldOnce_data();
    void unusableLoginToldOnce();
    void continueRowAndDetail();
    void backInTheState();
    void zanduOperations();
    void sidebarTargets_data();
    void sidebarTargets();
    void modelsAreSound();
    void sameLengthListRedrawsItsRows();

    void backTable_data();
    void backTable();
    void labels();
    void pageEffectAndMarquee();
    void steppers_data();
    void steppers();
    void stepperRunsOnlyWhenAsked();
    void stepperRunsOnce();
    void steppersShareTheirInstants_data();
    void steppersShareTheirInstants();
    void footLines_data();
    void footLines();

    void sourcePicker_data();
    void sourcePicker();
    void focusPaging();
    void fillViewRule_data();
    void fillViewRule();
    void pageAtRestRule_data();
    void pageAtRestRule();
    void heroSizesTable_data();
    void heroSizesTable();
    void heroGeometry();
    void zanduLabels();
};

// Sources, then banners, then continue row, notice and first page side by side; the Back
// registration and the 2 s update delay after the first frame.
void TstHomeScreen::startOrder()
{
    Bench b;
    auto ads = b.backend.homeAdReply.nextDeferred();
    b.start();
    QVERIFY(b.state->loading());
    QCOMPARE(b.backend.calls, QStringList{"getHomeAd()"});
    QVERIFY(b.catalogue.calls.isEmpty()); // no list before the banners answered
    settle(ads, QList<Banner>{});
    QCOMPARE(b.backend.calls, (QStringList{"getHomeAd()", "getNotice()"}));
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,,1,)"}));
    QVERIFY(!b.state->loading());
    QCOMPARE(b.state->categoryList().size(), 3);
    QCOMPARE(b.state->selectedCategory(), 0);
    QCOMPARE(b.state->videoList().size(), 4);

    QCOMPARE(b.state->remoteCount(), 0);
    b.frames.runFrame();
    QCOMPARE(b.state->remoteCount(), 1);
    b.advance(1900);
    QVERIFY(b.updateChecks.isEmpty());
    b.advance(200);
    QCOMPARE(b.updateChecks.size(), 1);
    b.advance(5000);
    QCOMPARE(b.updateChecks.size(), 1); // once
}

// Paging stops at the page count and at an empty page; a failed page keeps `page`; a load
// refuses to start while another runs.
void TstHomeScreen::paging()
{
    Bench b;
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 3));
    b.start();
    QCOMPARE(b.state->pageCount(), 3);
    b.catalogue.listReply.next(Titles::failure(QStringLiteral("boom")));
    b.state->loadMore();
    b.deliver();
    QCOMPARE(b.state->page(), 1);
    QCOMPARE(b.state->videoList().size(), 4);
    QVERIFY(b.state->errorText().isEmpty()); // a page's failure is not shown

    auto page2 = b.catalogue.listReply.nextDeferred();
    b.state->loadMore();
    b.state->loadMore(); // refused: loading
    settle(page2, Titles::success(titles(QStringLiteral("p"), 4)));
    QCOMPARE(b.state->page(), 2);
    QCOMPARE(b.state->videoList().size(), 8);
    b.state->loadMore();
    b.deliver();
    QCOMPARE(b.state->page(), 3);
    b.state->loadMore(); // page 3 of 3
    b.deliver();
    QCOMPARE(b.listCalls(),
             (QStringList{"getList(1,,1,)", "getList(2,,1,)", "getList(2,,1,)", "getList(3,,1,)"}));

    // An empty page beyond the first: the client reports that page as the count.
    Bench e;
    e.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 5));
    e.start();
    e.catalogue.listReply.next(Titles::success({{}, 2}));
    e.state->loadMore();
    e.deliver();
    QCOMPARE(e.state->page(), 2);
    e.state->loadMore();
    e.deliver();
    QCOMPARE(e.listCalls().size(), 2);
}

// A filter "0" or "" removes its key; no key sends no filters; paging carries the filters; a
// new sort returns to the first category without filters; the same sort does nothing.
void TstHomeScreen::filtersAndSort()
{
    Bench b;
    b.catalogue.filters.insert(QStringLiteral("2"),
                               {FilterGroup{QStringLiteral("area"), QStringLiteral("a"), {}}});
    b.start();
    b.state->loadCategory(1);
    b.deliver();
    QCOMPARE(b.state->filterGroups()->count(), 1);
    b.state->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    b.deliver();
    b.state->chooseFilter(QStringLiteral("year"), QStringLiteral("2023"));
    b.deliver();
    b.state->chooseFilter(QStringLiteral("year"), QStringLiteral("0"));
    b.deliver();
    b.state->chooseFilter(QStringLiteral("area"), QString());
    b.deliver();
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 2));
    b.state->chooseFilter(QStringLiteral("area"), QStringLiteral("y"));
    b.deliver();
    b.state->loadMore();
    b.deliver();
    QCOMPARE(b.listCalls(), (QStringList{"getList(1,,1,)", "getList(1,,2,)", "getList(1,,2,area=x)",
                                         "getList(1,,2,area=x&year=2023)", "getList(1,,2,area=x)",
                                         "getList(1,,2,)", "getList(1,,2,area=y)", "getList(2,,2,area=y)"}));

    b.catalogue.calls.clear();
    b.state->chooseSort(QStringLiteral("vod_hits"));
    b.deliver();
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,vod_hits,1,)"}));
    QCOMPARE(b.state->selectedCategory(), 0);
    QVERIFY(b.state->selectedFilters().isEmpty());
    b.state->chooseSort(QStringLiteral("vod_hits"));
    b.deliver();
    QCOMPARE(b.catalogue.calls.size(), 2);
    b.state->loadCategory(2);
    b.deliver();
    QCOMPARE(b.listCalls().last(), QStringLiteral("getList(1,vod_hits,3,)")); // the order stays
}

// A failed full load keeps everything and sets the error's text; a failed category load keeps
// the old titles under the new selection; the next success clears the error; retryLoad.
void TstHomeScreen::failures()
{
    Bench b;
    b.start();
    b.state->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    b.deliver();
    b.catalogue.listReply.next(Titles::success(titles(QStringLiteral("f"), 2)));
    b.state->reloadWithFilters();
    b.deliver();
    const QStringList shown = b.names();
    b.catalogue.categoriesReply.next(Categories::failure(QStringLiteral("类别失败")));
    b.state->loadData();
    b.deliver();
    QCOMPARE(b.state->errorText(), QStringLiteral("类别失败"));
    QVERIFY(!b.state->loading());
    QCOMPARE(b.names(), shown);
    QCOMPARE(b.state->selectedFilters().value(QStringLiteral("area")).toString(), QStringLiteral("x"));
    QCOMPARE(b.state->categoryList().size(), 3);

    b.catalogue.listReply.nextThrows("network down");
    b.state->loadCategory(2);
    b.deliver();
    QCOMPARE(b.state->selectedCategory(), 2);
    QCOMPARE(b.names(), shown);
    QCOMPARE(b.state->errorText(), QStringLiteral("network down"));

    // Retry: the same index is loaded again.
    b.catalogue.calls.clear();
    b.state->retryLoad();
    b.deliver();
    QCOMPARE(b.catalogue.calls, QStringList{"getList(1,,3,)"});
    QVERIFY(!b.state->failed());
    QCOMPARE(b.state->selectedCategory(), 2);

    // Without categories: retry is a full load; the type id is none.
    b.catalogue.categoriesReply.next(Categories::success({}));
    b.state->loadData();
    b.deliver();
    QCOMPARE(b.state->selectedCategory(), -1);
    QCOMPARE(b.listCalls().last(), QStringLiteral("getList(1,,,)"));
    b.catalogue.calls.clear();
    b.state->retryLoad();
    b.deliver();
    QCOMPARE(b.catalogue.calls.first(), QStringLiteral("getCategories()"));
}

// No failed grid page goes unseen: a failed first page (a filter reload) sets the error text and
// its retry asks for the same filtered page; a failed later page keeps the titles and the page,
// sets no error, is logged, and the next trigger asks for that page again.
void TstHomeScreen::gridFailures_data()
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

void TstHomeScreen::gridFailures()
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
        b.state->chooseFilter(QStringLiteral("area"), QStringLiteral("x"));
    else
        b.state->loadMore();
    b.deliver();
    QVERIFY(!b.state->loading());
    QCOMPARE(b.state->failed(), !errorText.isEmpty());
    QCOMPARE(b.state->errorText(), errorText);
    QCOMPARE(b.state->page(), 1);
    QCOMPARE(b.names(), (QStringList{"v0", "v1", "v2", "v3"}));
    if (!logged.isEmpty())
        QVERIFY2(logs.contains(logged), qPrintable(logs.lines().join(u'\n')));

    b.catalogue.calls.clear();
    if (errorText.isEmpty())
        b.state->loadMore();
    else
        b.state->retryLoad();
    b.deliver();
    QCOMPARE(b.catalogue.calls, QStringList{askedAgain});
    QVERIFY(!b.state->failed());
    QCOMPARE(b.state->videoList().size(), load == QLatin1String("more") ? 8 : 4);
}

// An answer that states no page count keeps the count the home knows; a stated count replaces it.
void TstHomeScreen::unstatedPageCountKeepsTheCount()
{
    Bench b;
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 7));
    b.start();
    b.catalogue.listReply.next(Titles::success(titles(QStringLiteral("p"), 4)));
    b.state->loadMore();
    b.deliver();
    QCOMPARE(b.state->page(), 2);
    QCOMPARE(b.state->pageCount(), 7);
    b.catalogue.listReply.next(paged(QStringLiteral("c"), 4, 2));
    b.state->loadCategory(1);
    b.deliver();
    QCOMPARE(b.state->pageCount(), 2);
}

// A raised reload tick runs one full load keeping the sort; choosing the selected source
// again reloads too.
void TstHomeScreen::reloadTickAndSameSource()
{
    Bench b;
    b.start();
    b.state->chooseSort(QStringLiteral("vod_time"));
    b.deliver();
    b.catalogue.calls.clear();
    b.scripts.raiseReloadTick();
    b.deliver();
    QCOMPARE(b.catalogue.calls, (QStringList{"getCategories()", "getList(1,vod_time,1,)"}));
}

// Grid loads share one generation: a superseded answer is dropped whole and only the latest
// clears `loading`; the page count is the applied answer's.
void TstHomeScreen::generationDropsSupersededAnswers()
{
    {
        // A's late list while B is selected is dropped; loading stays on until B answers.
        Bench b;
        b.start();
        auto a = b.catalogue.listReply.nextDeferred();
        auto bb = b.catalogue.listReply.nextDeferred();
        b.state->loadCategory(1);
        b.state->loadCategory(2);
        settle(a, Titles::success(titles(QStringLiteral("A"), 3)));
        QVERIFY(b.state->loading());
        QCOMPARE(b.names().first(), QStringLiteral("v0"));
        settle(bb, Titles::success(titles(QStringLiteral("B"), 2)));
        QVERIFY(!b.state->loading());
        QCOMPARE(b.names(), (QStringList{"B0", "B1"}));
        QCOMPARE(b.state->selectedCategory(), 2);
    }
    {
        // A's loadMore answering after loadCategory(B) is not appended; B's page 2 comes later.
        Bench b;
        b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 3));
        b.start();
        auto more = b.catalogue.listReply.nextDeferred();
        auto cat = b.catalogue.listReply.nextDeferred();
        b.state->loadMore();
        b.state->loadCategory(1);
        settle(cat, paged(QStringLiteral("B"), 4, 4));
        settle(more, paged(QStringLiteral("A"), 4, 3));
        QCOMPARE(b.names(), (QStringList{"B0", "B1", "B2", "B3"}));
        QCOMPARE(b.state->page(), 1);
        b.state->loadMore();
        b.deliver();
        QCOMPARE(b.listCalls().last(), QStringLiteral("getList(2,,2,)"));
        QCOMPARE(b.state->page(), 2);
    }
    {
        // A's page count arriving after B's answer does not stop B's paging.
        Bench b;
        b.start();
        auto a = b.catalogue.listReply.nextDeferred();
        auto bb = b.catalogue.listReply.nextDeferred();
        b.state->loadCategory(1);
        b.state->loadCategory(2);
        settle(bb, paged(QStringLiteral("B"), 4, 5));
        settle(a, paged(QStringLiteral("A"), 1, 1));
        QCOMPARE(b.state->pageCount(), 5);
        b.state->loadMore();
        b.deliver();
        QCOMPARE(b.listCalls().last(), QStringLiteral("getList(2,,3,)"));
    }
    {
        // A full reload overtaken by a category tab: its late categories and list are dropped.
        Bench b;
        b.start();
        auto cats = b.catalogue.categoriesReply.nextDeferred();
        b.state->loadData();
        b.state->loadCategory(1);
        settle(cats, Categories::success(categories(1)));
        QCOMPARE(b.state->categoryList().size(), 3);
        QCOMPARE(b.state->selectedCategory(), 1);
        QVERIFY(!b.state->loading());
    }
}

void TstHomeScreen::bannerTicks_data()
{
    QTest::addColumn<int>("banners");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("pages"); // pages asked for over 3 ticks
    QTest::newRow("none") << 0 << 0 << QList<int>{};
    QTest::newRow("one") << 1 << 0 << QList<int>{};
    QTest::newRow("three from 0") << 3 << 0 << QList<int>{1, 1, 1};
    QTest::newRow("three from 2 wraps") << 3 << 2 << QList<int>{0, 0, 0};
}

// With fewer than 2 banners the timer moves nothing; otherwise each 3 s tick asks for the
// page after bannerIndex (the pager writes the index back, not the timer).
void TstHomeScreen::bannerTicks()
{
    QFETCH(int, banners);
    QFETCH(int, index);
    QFETCH(QList<int>, pages);
    Bench b;
    QList<Banner> ads;
    for (int i = 0; i < banners; ++i)
        ads.append(Banner{QStringLiteral("http://127.0.0.1/b%1.jpg").arg(i), {}, false});
    b.backend.homeAdReply.next(ads);
    b.start();
    b.state->setBannerIndex(index);
    QList<int> asked;
    connect(b.state, &HomeScreenState::bannerAdvance, this, [&asked](int page) { asked << page; });
    b.advance(2900);
    QVERIFY(asked.isEmpty());
    b.advance(6200);
    QCOMPARE(asked, pages);
    QCOMPARE(b.state->banners()->count(), banners);
}

// The Mine tab and a hidden application stop the banner advance; the home tab, Back on the
// Mine tab and resume restart it; a switch to Zandu restarts it too.
void TstHomeScreen::bannerStopsAndRestarts()
{
    Bench b;
    b.backend.homeAdReply.next(QList<Banner>{Banner{}, Banner{}});
    b.start();
    int ticks = 0;
    connect(b.state, &HomeScreenState::bannerAdvance, this, [&ticks] { ++ticks; });
    b.frames.runFrame();
    b.state->selectTab(1);
    b.advance(9000);
    QCOMPARE(ticks, 0);
    b.state->onRemoteBack(); // Mine → home tab
    QCOMPARE(b.state->tabIndex(), 0);
    b.advance(3000);
    QCOMPARE(ticks, 1);
    b.lifecycle.setState(AppLifecycle::State::Hidden);
    b.advance(9000);
    QCOMPARE(ticks, 1);
    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.advance(3000);
    QCOMPARE(ticks, 1);
    b.lifecycle.setState(AppLifecycle::State::Resumed);
    b.advance(3000);
    QCOMPARE(ticks, 2);
    b.state->selectTab(1);
    b.state->setZandu(true);
    b.advance(3000);
    QCOMPARE(ticks, 3);
    b.state->setZandu(false); // back on the Mine tab
    b.advance(3000);
    QCOMPARE(ticks, 3);
}

// The strip's text; the dialog fetches anew; closed during the fetch opens nothing.
void TstHomeScreen::notices()
{
    Bench b;
    b.backend.noticeReply.next({Notice{"  ", "内容 text"}});
    b.start();
    QCOMPARE(b.state->noticeText(), QStringLiteral("内容 text"));

    b.backend.noticeReply.next({});
    b.state->showNoticeDialog();
    b.deliver();
    Route *empty = b.navigator.last(QStringLiteral("open"));
    QVERIFY(empty);
    QCOMPARE(b.navigator.calls.last().properties.value("notices").toList().size(), 0);
    b.navigator.complete(empty);

    b.backend.noticeReply.next({Notice{"a", "b"}, Notice{"c", {}}});
    b.state->showNoticeDialog();
    b.deliver();
    const QVariantList rows = b.navigator.calls.last().properties.value("notices").toList();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].toMap().value("title").toString(), QStringLiteral("c"));
    QCOMPARE(rows[1].toMap().value("content").toString(), QString());
    b.navigator.complete(b.navigator.last(QStringLiteral("open")));

    const int opened = int(b.navigator.calls.size());
    auto late = b.backend.noticeReply.nextDeferred();
    b.state->showNoticeDialog();
    b.navigator.complete(b.pageRoute);
    settle(late, QList<Notice>{Notice{"x", {}}});
    QCOMPARE(b.navigator.calls.size(), opened);

    // Both blank: no strip.
    Bench c;
    c.backend.noticeReply.next({Notice{" ", " "}});
    c.start();
    QCOMPARE(c.state->noticeText(), QString());

    // No notice source in the context: no strip, and the backend is not asked behind it.
    Bench d;
    d.context.getNotice = {};
    d.backend.noticeReply.always({Notice{"x", {}}});
    LogCapture log;
    d.start();
    QCOMPARE(d.state->noticeText(), QString());
    QVERIFY(!d.backend.calls.contains(QStringLiteral("getNotice()")));
    QVERIFY(log.contains(QStringLiteral("unset: getNotice")));
}

// The ban dialog: not dismissible, once per screen life, also when reported again.
void TstHomeScreen::banDialogOnce()
{
    QCOMPARE(banDialogBody(QStringLiteral("违规")), QStringLiteral("违规\nباشقۇرغۇچى بىلەن ئالاقىلىشىڭ"));
    QCOMPARE(banDialogBody(QString()), QStringLiteral("بۇ ھېسابات چەكلەنگەن، باشقۇرغۇچى بىلەن ئالاقىلىشىڭ"));

    Bench b;
    startDetached(b.user.login(QStringLiteral("u"), QStringLiteral("tok"), {}, 0, QStringLiteral("1")));
    b.advance(100);
    b.account.stateAnswers.push_back({OJson{{"code", 114}, {"message", "违规"}}, 0});
    b.account.stateAnswers.push_back({OJson{{"code", 114}, {"message", "again"}}, 0});
    b.start(true);
    b.frames.runFrame(); // verifyAccount finds the ban; the dialog waits for the next frame
    b.deliver();
    b.frames.runFrame();
    b.deliver();
    QStringList opens;
    for (const auto &call : b.navigator.calls)
        if (call.op == QLatin1String("open"))
            opens << call.options.value("name").toString();
    QCOMPARE(opens, QStringList{"ban"});
    const auto &ban = b.navigator.calls.last();
    QCOMPARE(ban.properties.value("body").toString(), QStringLiteral("违规\nباشقۇرغۇچى بىلەن ئالاقىلىشىڭ"));
    QCOMPARE(ban.options.value("dismissible").toBool(), false);
    QVERIFY(b.state->banDialogShown());
    b.navigator.complete(b.navigator.last(QStringLiteral("open")));

    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.lifecycle.setState(AppLifecycle::State::Resumed); // checks again
    b.deliver();
    b.frames.runFrame();
    b.deliver();
    int bans = 0;
    for (const auto &call : b.navigator.calls)
        bans += call.options.value("name").toString() == QLatin1String("ban");
    QCOMPARE(bans, 1);
}

// A stored login whose token the credential store could not give is told once by the home
// page, in the bar of the login-save failure: when the answer came before the page, when it
// comes while the page is shown, and when it comes under a page above (the bar stands over
// every page). Later changes and pages closing above tell nothing again.
void TstHomeScreen::unusableLoginToldOnce_data()
{
    QTest::addColumn<bool>("late");
    QTest::addColumn<bool>("covered");
    QTest::newRow("answered before the page") << false << false;
    QTest::newRow("answered while the page is shown") << true << false;
    QTest::newRow("answered under a page above") << true << true;
}

void TstHomeScreen::unusableLoginToldOnce()
{
    QFETCH(bool, late);
    QFETCH(bool, covered);
    Bench b;
    SnackBarHost bars(b.clock);
    b.context.snackBars = &bars;
    QStringList told;
    connect(&bars, &SnackBarHost::currentChanged, this, [&bars, &told] {
        if (bars.isShown() && !told.contains(bars.text()))
            told << bars.text();
    });
    b.settings->setBool(QStringLiteral("isLoggedIn"), true);
    b.settings->setString(QStringLiteral("username"), QStringLiteral("ali"));
    b.credentials.setAvailable(false);
    const qint64 answerMs = late ? UserProvider::defaultStartupCredentialWaitMs + 1000 : 0;
    b.credentials.setDelayMs(answerMs);
    auto init = b.user.initialize();
    b.advance(UserProvider::defaultStartupCredentialWaitMs);
    QVERIFY(init.isReady());
    b.start(true);
    b.frames.runFrame();
    b.deliver();
    QCOMPARE(told.size(), late ? 0 : 1);
    if (covered) {
        b.state->openVideo(1);
        b.deliver();
    }
    b.advance(answerMs);
    QCOMPARE(told, QStringList{QString::fromUtf8(kUnusableLoginText)});
    QCOMPARE(bars.textColor(), QColor::fromRgba(SnackColor::redText));
    QVERIFY(b.user.isLoggedIn());
    QCOMPARE(b.state->userName(), QStringLiteral("ali"));

    // Gone from the bar; nothing brings it back.
    b.advance(10'000);
    told.clear();
    QCoro::waitFor(b.user.setLocalProfile(QStringLiteral("bob"), std::nullopt));
    b.state->openVideo(1);
    b.deliver();
    b.navigator.complete(b.navigator.calls.last().route);
    b.advance(100);
    QVERIFY(told.isEmpty());
}

// A continue card opens the detail route with the item's five fields, episode and position;
// its close reloads the row, as do resume and a page above closing.
void TstHomeScreen::continueRowAndDetail()
{
    Bench b;
    VodModel seen(QStringLiteral("42"), QStringLiteral("星际"), QStringLiteral("http://127.0.0.1/p.jpg"));
    seen.sourceName = QStringLiteral("src");
    seen.sourceApiUrl = QStringLiteral("http://127.0.0.1/api");
    seen.desc = QStringLiteral("not carried");
    startDetached(b.history.addHistory(seen, 3, QStringLiteral("第4集"), 0.5, 61000));
    b.deliver();
    b.start();
    QCOMPARE(b.state->continueList().size(), 1);

    b.state->openHistoryItem(0);
    b.deliver();
    const auto &call = b.navigator.calls.last();
    QCOMPARE(call.op, QStringLiteral("push"));
    QCOMPARE(call.component, QStringLiteral("Detail.qml"));
    const VodModel vod = call.properties.value("vod").value<VodModel>();
    QCOMPARE(vod.vodId, QStringLiteral("42"));
    QCOMPARE(vod.vodName, QStringLiteral("星际"));
    QCOMPARE(vod.vodPic, QStringLiteral("http://127.0.0.1/p.jpg"));
    QCOMPARE(vod.sourceName, QStringLiteral("src"));
    QCOMPARE(vod.sourceApiUrl, QStringLiteral("http://127.0.0.1/api"));
    QVERIFY(vod.desc.isEmpty());
    QVERIFY(vod.playUrls.isEmpty());
    QCOMPARE(call.properties.value("initialEpisode").toInt(), 3);
    QCOMPARE(call.properties.value("startPositionMs").toLongLong(), 61000);

    // Watched meanwhile: the row reloads when the page closes.
    startDetached(b.history.addHistory(VodModel(QStringLiteral("7"), QStringLiteral("new"), {}), 0, {}));
    b.deliver();
    QCOMPARE(b.state->continueList().size(), 1);
    b.navigator.complete(call.route);
    b.deliver();
    QCOMPARE(b.state->continueList().size(), 2);
    QCOMPARE(b.state->continueList().first().vodName, QStringLiteral("new"));

    // A grid cell opens (vod, 0, 0) without waiting.
    b.state->openVideo(1);
    b.deliver();
    QCOMPARE(b.navigator.calls.last().properties.value("vod").value<VodModel>().vodName,
             QStringLiteral("v1"));
    QCOMPARE(b.navigator.calls.last().properties.value("initialEpisode").toInt(), 0);

    startDetached(b.history.addHistory(VodModel(QStringLiteral("8"), QStringLiteral("newer"), {}), 0, {}));
    b.deliver();
    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.lifecycle.setState(AppLifecycle::State::Resumed);
    b.deliver();
    QCOMPARE(b.state->continueList().size(), 3);
}

// Back in the state: Merav Mine → home tab, home tab → leave prompt; Zandu scrolled > 50 →
// top and Home tab (the category grid only); the pop guard refuses and runs Back.
void TstHomeScreen::backInTheState()
{
    Bench b;
    b.start();
    b.frames.runFrame();
    int tops = 0, homes = 0;
    connect(b.state, &HomeScreenState::gridToTop, this, [&tops](bool animated) { tops += animated; });
    connect(b.state, &HomeScreenState::focusHomeTab, this, [&homes] { ++homes; });
    b.state->onRemoteBack();
    QCOMPARE(b.exits, 1); // the prompt
    QVERIFY(!b.pageRoute->mayPop());
    QCOMPARE(b.exits, 2);

    b.state->setZandu(true);
    b.state->setHomeTabAttached(true);
    b.state->onCategoryTap(0); // the category's grid is the one shown
    b.state->setGridOffset(50);
    b.state->onRemoteBack();
    QCOMPARE(tops, 0);
    QCOMPARE(homes, 1);
    b.state->setGridOffset(51);
    b.state->onRemoteBack();
    QCOMPARE(tops, 1);
    QCOMPARE(homes, 2);
    // Back in the home view: its one row does not scroll, the hidden grid's place is not read.
    b.state->goHome();
    homes = 0;
    b.state->onRemoteBack();
    QCOMPARE(tops, 1);
    QCOMPARE(homes, 1);
}

// Zandu navigation: goHome, a category tap in and out of the home view, the filter panel.
void TstHomeScreen::zanduOperations()
{
    Bench b;
    b.catalogue.filters.insert(QStringLiteral("2"),
                               {FilterGroup{QStringLiteral("area"), QStringLiteral("a"), {}}});
    b.start();
    int panels = 0;
    connect(b.state, &HomeScreenState::zanduFilterRequested, this, [&panels] { ++panels; });
    b.state->goHome(); // already home
    QVERIFY(b.state->homeView());
    b.catalogue.calls.clear();
    b.state->onCategoryTap(0); // leaves the home view, same category: no load
    QVERIFY(!b.state->homeView());
    QVERIFY(b.catalogue.calls.isEmpty());
    b.state->onCategoryTap(0); // no filter groups
    QCOMPARE(panels, 0);
    b.state->onCategoryTap(1);
    b.deliver();
    b.state->onCategoryTap(1);
    QCOMPARE(panels, 1);
    b.state->goHome();
    b.deliver();
    QVERIFY(b.state->homeView());
    QCOMPARE(b.state->selectedCategory(), 0);
    QCOMPARE(b.listCalls().last(), QStringLiteral("getList(1,,1,)"));
}

// The Zandu sidebar's targets (home, live, search, user, settings) push their pages; live is
// the landscape live page there.
void TstHomeScreen::sidebarTargets_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<QString>("pushed");
    QTest::newRow("home") << 0 << "";
    QTest::newRow("live") << 1 << "push LandscapeLivePage.qml";
    QTest::newRow("search") << 2 << "push Search.qml"; // the bench's stand-in
    QTest::newRow("user") << 3 << "push ProfileScreen.qml";
    QTest::newRow("settings") << 4 << "push SettingsScreen.qml";
}

void TstHomeScreen::sidebarTargets()
{
    QFETCH(int, target);
    QFETCH(QString, pushed);
    Bench b;
    b.start();
    b.navigator.calls.clear();
    b.state->openZanduTarget(target);
    QCOMPARE(b.navigator.callLog().join(QLatin1Char('|')), pushed);
}

void TstHomeScreen::modelsAreSound()
{
    Bench b;
    QAbstractItemModelTester videos(b.state->videos(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester cats(b.state->categories(),
                                  QAbstractItemModelTester::FailureReportingMode::QtTest);
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 4, 2));
    b.start();
    QSignalSpy inserted(b.state->videos(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(b.state->videos(), &QAbstractItemModel::modelReset);
    b.state->loadMore();
    b.deliver();
    QCOMPARE(inserted.size(), 1); // a page is appended, not a reset
    QCOMPARE(reset.size(), 0);
    QCOMPARE(b.state->videos()->count(), 8);
    QCOMPARE(b.state->videos()->get(5, QStringLiteral("vodName")).toString(), QStringLiteral("v1"));
}

// A reload that brings other titles of the same number (a source change, a script reload)
// reports the rows that changed, so cards bound to the rows redraw and keep their place; the
// landscape home row follows the list within its columns.
void TstHomeScreen::sameLengthListRedrawsItsRows()
{
    Bench b;
    b.start();
    b.state->setGridScale(1);
    b.state->setGridWidth(800); // three columns
    QAbstractItemModelTester row(b.state->homeRow(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(b.state->homeRow()->count(), 3);
    QCOMPARE(b.state->homeRow()->get(2, QStringLiteral("vodName")).toString(), QStringLiteral("v2"));
    QSignalSpy changed(b.state->videos(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(b.state->videos(), &QAbstractItemModel::modelReset);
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
    QCOMPARE(b.state->homeRow()->get(1, QStringLiteral("vodName")).toString(), QStringLiteral("B1"));
    // A wider grid shows more of the list in the row.
    b.state->setGridWidth(1200);
    QCOMPARE(b.state->homeRow()->count(), 4);
    QCOMPARE(b.state->homeRow()->get(3, QStringLiteral("vodName")).toString(), QStringLiteral("B3"));
}

// ---- Pure rules ---------------------------------------------------------------------------

void TstHomeScreen::backTable_data()
{
    QTest::addColumn<bool>("zandu");
    QTest::addColumn<double>("offset");
    QTest::addColumn<bool>("topRow");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("action");
    const int scroll = int(BackAction::ScrollTopFocusHome), focus = int(BackAction::FocusHome),
              exitReq = int(BackAction::ExitRequest), tab = int(BackAction::HomeTab);
    QTest::newRow("merav mine tab") << false << 300.0 << false << false << 1 << tab;
    QTest::newRow("merav home tab") << false << 300.0 << true << true << 0 << exitReq;
    QTest::newRow("zandu scrolled") << true << 51.0 << true << true << 0 << scroll;
    QTest::newRow("zandu exactly 50") << true << 50.0 << false << true << 0 << focus;
    QTest::newRow("zandu top row focused") << true << 50.0 << true << true << 0 << exitReq;
    QTest::newRow("zandu no home tab") << true << 0.0 << false << false << 0 << exitReq;
    QTest::newRow("zandu grid focused") << true << 10.0 << false << true << 1 << focus;
}

void TstHomeScreen::backTable()
{
    QFETCH(bool, zandu);
    QFETCH(double, offset);
    QFETCH(bool, topRow);
    QFETCH(bool, attached);
    QFETCH(int, tab);
    QFETCH(int, action);
    QCOMPARE(int(backAction({zandu, offset, topRow, attached, tab})), action);
}

void TstHomeScreen::labels()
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

void TstHomeScreen::pageEffectAndMarquee()
{
    const auto near = [](std::pair<double, double> got, double opacity, double scale) {
        return qAbs(got.first - opacity) < 1e-9 && qAbs(got.second - scale) < 1e-9;
    };
    QVERIFY(near(bannerPageEffect(0), 1, 1));
    QVERIFY(near(bannerPageEffect(0.5), 0.7, 0.94));
    QVERIFY(near(bannerPageEffect(-1), 0.4, 0.88));
    QVERIFY(near(bannerPageEffect(3), 0.4, 0.88)); // limited to 1
    QCOMPARE(marqueeAlignment(0), 1.0);
    QCOMPARE(marqueeAlignment(0.5), 0.0);
    QCOMPARE(marqueeAlignment(1), -1.0);
}

// The notice strip's slide (16 s, 0 to 1) and the skeleton's pulse (0.35 to 0.75 and back,
// 1200 ms each way) move in whole 60 ms steps.
void TstHomeScreen::steppers_data()
{
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("bounce");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<double>("value");
    QTest::newRow("strip at rest") << 16000 << 0.0 << 1.0 << false << 0 << 0.0;
    QTest::newRow("strip before its first step") << 16000 << 0.0 << 1.0 << false << 59 << 0.0;
    QTest::newRow("strip after one step") << 16000 << 0.0 << 1.0 << false << 60 << 0.00375;
    QTest::newRow("strip half way") << 16000 << 0.0 << 1.0 << false << 8040 << 0.5025;
    QTest::newRow("strip starts again") << 16000 << 0.0 << 1.0 << false << 16020 << 0.00125;
    QTest::newRow("pulse at its start") << 2400 << 0.35 << 0.75 << true << 0 << 0.35;
    QTest::newRow("pulse rising") << 2400 << 0.35 << 0.75 << true << 600 << 0.55;
    QTest::newRow("pulse at its top") << 2400 << 0.35 << 0.75 << true << 1200 << 0.75;
    QTest::newRow("pulse falling") << 2400 << 0.35 << 0.75 << true << 1800 << 0.55;
    QTest::newRow("pulse back down") << 2400 << 0.35 << 0.75 << true << 2400 << 0.35;
}

void TstHomeScreen::steppers()
{
    QFETCH(int, durationMs);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, bounce);
    QFETCH(int, elapsedMs);
    QFETCH(double, value);
    FakeClock clock(1'700'000'000'000, 900'000); // on a step instant
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(durationMs);
    stepper.setFrom(from);
    stepper.setTo(to);
    stepper.setBounce(bounce);
    stepper.setRunning(true);
    QSignalSpy changes(&stepper, &HomeStepper::valueChanged);
    clock.advance(elapsedMs);
    QVERIFY2(qAbs(stepper.value() - value) < 1e-9, qPrintable(QString::number(stepper.value())));
    QCOMPARE(changes.size(), elapsedMs / 60); // one redraw per step, none in between
}

// Not running (hidden): no timer, no steps; running again goes on from where it stood.
void TstHomeScreen::stepperRunsOnlyWhenAsked()
{
    FakeClock clock;
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(16000);
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(600);
    QCOMPARE(stepper.value(), 0.0);
    stepper.setRunning(true);
    clock.advance(120);
    QCOMPARE(stepper.value(), 0.0075);
    stepper.setRunning(false);
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(6000);
    QCOMPARE(stepper.value(), 0.0075);
    stepper.setRunning(true);
    clock.advance(60);
    QCOMPARE(stepper.value(), 0.01125);
}

// The banners' advance: once over 960 ms, easing in and out (cubic), ending at `to` with one
// finished(); restart() runs it again from the start.
void TstHomeScreen::stepperRunsOnce()
{
    FakeClock clock(1'700'000'000'000, 900'000);
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(960);
    stepper.setFrom(100);
    stepper.setTo(500);
    stepper.setRepeat(false);
    stepper.setEasing(QEasingCurve::InOutCubic);
    QSignalSpy finished(&stepper, &HomeStepper::finished);
    stepper.restart();
    QVERIFY(stepper.running());
    const QList<std::pair<int, double>> expected{{240, 125}, {480, 300}, {720, 475}, {900, 499.609375}};
    qint64 at = 0;
    for (const auto &[ms, value] : expected) {
        clock.advance(ms - at);
        at = ms;
        QVERIFY2(qAbs(stepper.value() - value) < 1e-9, qPrintable(QString::number(stepper.value())));
        QVERIFY(stepper.running());
    }
    QCOMPARE(finished.size(), 0);
    clock.advance(60);
    QCOMPARE(stepper.value(), 500.0);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!stepper.running());
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(600);
    QCOMPARE(finished.size(), 1);

    stepper.restart();
    QCOMPARE(stepper.value(), 100.0);
    clock.advance(480);
    QCOMPARE(stepper.value(), 300.0);
}

// A notice line and a pulse started at different moments step at the same instants (whole
// multiples of 60 ms on the monotonic clock), so one frame draws both; one started just
// before an instant waits for the next.
void TstHomeScreen::steppersShareTheirInstants_data()
{
    QTest::addColumn<int>("stepperStart");
    QTest::addColumn<int>("marqueeStart");
    QTest::addColumn<int>("firstStep");
    QTest::newRow("both between instants") << 10 << 35 << 60;
    QTest::newRow("one on an instant") << 0 << 20 << 60;
    QTest::newRow("both just before one") << 50 << 55 << 120;
}

void TstHomeScreen::steppersShareTheirInstants()
{
    QFETCH(int, stepperStart);
    QFETCH(int, marqueeStart);
    QFETCH(int, firstStep);
    FakeClock clock(1'700'000'000'000, 900'000);
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(16000);
    MarqueeController marquee;
    marquee.setClock(&clock);
    QList<qint64> stepperSteps, marqueeSteps;
    connect(&stepper, &HomeStepper::valueChanged, this,
            [&] { stepperSteps << clock.monotonicMs() - 900'000; });
    connect(&marquee, &MarqueeController::offsetChanged, this,
            [&] { marqueeSteps << clock.monotonicMs() - 900'000; });
    for (int ms = 0; ms < 400; ++ms) {
        if (ms == stepperStart)
            stepper.setRunning(true);
        if (ms == marqueeStart)
            marquee.measure(300, 100);
        clock.advance(1);
    }
    QList<qint64> expected;
    for (qint64 at = firstStep; at < 400; at += 60)
        expected << at;
    QCOMPARE(stepperSteps, expected);
    QCOMPARE(marqueeSteps, expected);
}

void TstHomeScreen::footLines_data()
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

void TstHomeScreen::footLines()
{
    QFETCH(bool, loading);
    QFETCH(int, videos);
    QFETCH(int, page);
    QFETCH(int, pageCount);
    QFETCH(int, foot);
    QCOMPARE(int(footLine(loading, videos, page, pageCount)), foot);
}

// ---- The Zandu layout's operations and rules ----------------------------------------------------

void TstHomeScreen::sourcePicker_data()
{
    QTest::addColumn<int>("answer"); // 1 chosen, 0 closed, -1 dismissed
    QTest::addColumn<bool>("reloads");
    QTest::newRow("chosen") << 1 << true;
    QTest::newRow("closed") << 0 << false;
    QTest::newRow("dismissed") << -1 << false;
}

// A source chosen in the picker returns to the home view and reloads; otherwise nothing.
void TstHomeScreen::sourcePicker()
{
    QFETCH(int, answer);
    QFETCH(bool, reloads);
    Bench b;
    auto picked = std::make_shared<Deferred<std::optional<bool>>>();
    b.context.pickZdSource = [picked]() { return Deferred<std::optional<bool>>::wait(picked); };
    b.start();
    b.state->onCategoryTap(1);
    b.deliver();
    QVERIFY(!b.state->homeView());
    b.catalogue.calls.clear();
    b.state->pickSource();
    picked->resolve(answer < 0 ? std::nullopt : std::optional<bool>(answer == 1));
    b.deliver();
    QCOMPARE(b.state->homeView(), reloads);
    QCOMPARE(b.catalogue.calls.contains(QStringLiteral("getCategories()")), reloads);
}

// 40 titles at 8 columns: focusing card 24 asks for the next page once, 23 does not; not in
// the home view, not while loading.
void TstHomeScreen::focusPaging()
{
    Bench b;
    b.catalogue.listReply.always(Titles::success(titles(QStringLiteral("v"), 40)));
    b.catalogue.listReply.next(paged(QStringLiteral("v"), 40, 3));
    b.start();
    b.state->setGridScale(1);
    b.state->setGridWidth(1920);
    QCOMPARE(b.state->columns(), 8);
    b.state->cardFocused(30); // home view
    QCOMPARE(b.listCalls().size(), 1);
    b.state->onCategoryTap(0);
    b.state->cardFocused(23);
    QCOMPARE(b.listCalls().size(), 1);
    auto page2 = b.catalogue.listReply.nextDeferred();
    b.state->cardFocused(24);
    b.state->cardFocused(25); // loading
    QCOMPARE(b.listCalls(), (QStringList{"getList(1,,1,)", "getList(2,,1,)"}));
    settle(page2, Titles::success(titles(QStringLiteral("p"), 40)));
    QCOMPARE(b.state->videoList().size(), 80);
    QCOMPARE(b.state->focusedCard(), 25);
}

void TstHomeScreen::heroSizesTable_data()
{
    QTest::addColumn<int>("totalMb");
    QTest::addColumn<bool>("lowRam");
    QTest::addColumn<bool>("midRam");
    QTest::addColumn<int>("background");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("foreground");
    QTest::newRow("not reported") << 0 << false << false << 960 << 18.0 << 1080;
    QTest::newRow("1500") << 1500 << false << false << 480 << 10.0 << 720;
    QTest::newRow("2600") << 2600 << false << false << 640 << 12.0 << 720;
    QTest::newRow("4300 mid") << 4300 << false << true << 800 << 14.0 << 960;
    QTest::newRow("8000") << 8000 << false << false << 960 << 18.0 << 1080;
    QTest::newRow("8000 low ram") << 8000 << true << false << 960 << 18.0 << 720;
}

void TstHomeScreen::heroSizesTable()
{
    QFETCH(int, totalMb);
    QFETCH(bool, lowRam);
    QFETCH(bool, midRam);
    QFETCH(int, background);
    QFETCH(double, sigma);
    QFETCH(int, foreground);
    QCOMPARE(heroSizes(totalMb, lowRam, midRam), (HeroSizes{background, sigma, foreground}));
}

void TstHomeScreen::heroGeometry()
{
    QCOMPARE(heroHeight(1, 1080), 340.0);
    QVERIFY(qAbs(heroHeight(1, 360) - 136.8) < 1e-9); // the window limit wins below ~369 px
    QCOMPARE(heroHeight(0.3, 1080), 140.0);
    const HeroBlur strong = heroBlur(18);
    QCOMPARE(strong.radius, 54);
    QCOMPARE(strong.samples, 37);
    QVERIFY(qAbs(strong.deviation - 6.0) < 1e-9);
    const HeroBlur light = heroBlur(10);
    QCOMPARE(light.radius, 30);
    QCOMPARE(light.samples, 21);
    QVERIFY(qAbs(light.deviation - 10.0 / 3) < 1e-9);
}

void TstHomeScreen::zanduLabels()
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

// The next page at once only while the paged list cannot scroll.
void TstHomeScreen::fillViewRule_data()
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

void TstHomeScreen::fillViewRule()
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
void TstHomeScreen::pageAtRestRule_data()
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

void TstHomeScreen::pageAtRestRule()
{
    QFETCH(double, content);
    QFETCH(double, below);
    QFETCH(bool, moving);
    QFETCH(bool, loading);
    QFETCH(int, page);
    QTEST(shouldPageAtRest({content, 1100.0, below, moving}, true, 12, loading, page, 3), "asks");
    QVERIFY(!shouldPageAtRest({content, 1100.0, below, moving}, true, 0, loading, page, 3));
}

QTEST_MAIN(TstHomeScreen)
#include "tst_home_screen.moc"
