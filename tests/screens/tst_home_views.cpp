// The home screen's portrait layout under a real display, real state on fakes: screenshots of
// the first category, another category, no categories, a failed load, the source sheet with
// none and three sources and the light theme (the page stays dark), all in build/screenshots
// for a look; a notice that fits stands still and a long one moves; a flick that ends near the
// bottom asks for the next page once; a pull past the top reloads with its indicator up until
// the load ends.
#include "fake_services.h"
#include "home_settle.h"
#include "providers/app_provider.h"
#include "quick_fixture.h"
#include "screens/account/profile_screen.h"
#include "screens/home/home_screen.h"
#include "screens/shared/screen_pages.h"
#include "screens/splash/splash_screen.h"
#include "screenshot.h"
#include "source_provider_kit.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "utils/settings_keys.h"
#include "widgets/kit/app_fonts.h"

#include <QDir>
#include <QElapsedTimer>

Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Titles = CatalogueResult<ListPage>;
using Categories = CatalogueResult<QList<CategoryModel>>;

class FixedScheme : public ColorSchemeSource
{
public:
    bool prefersDark() const override { return false; }
};

QList<VodModel> titles(int count, int from = 0)
{
    QList<VodModel> list;
    static const char *const names[] = {"星际旅途",         "Bahar Kéchisi",   "海边的夏天", "长城往事",
                                        "Qeshqer Hikayisi", "城市之光 第二季", "小小探险家"};
    for (int i = from; i < from + count; ++i) {
        VodModel v(QString::number(i), QString::fromUtf8(names[i % 7]), {});
        v.year = i % 3 ? QStringLiteral("2023") : QString();
        v.area = QStringLiteral("大陆");
        v.remarks = i % 2 ? QStringLiteral("HD") : QStringLiteral("更新至6集");
        list.append(v);
    }
    return list;
}

QList<CategoryModel> categories()
{
    return {CategoryModel{QStringLiteral("1"), QStringLiteral("电影")},
            CategoryModel{QStringLiteral("2"), QStringLiteral("电视剧")},
            CategoryModel{QStringLiteral("3"), QStringLiteral("动漫")}};
}

struct HomeRig
{
    KitFixture f;
    FakeCatalogueApi catalogue;
    FakeBackendApi backend;
    TempSettings settings;
    HistoryService history{*settings, f.clock};
    AppProvider app{*settings, nullptr};
    FixedScheme scheme;
    AppTheme theme{app, &scheme, nullptr};
    std::unique_ptr<SourceProviderKit> sources;

    HomeRig()
    {
        AppProvider::setInstance(&app);
        AppTheme::setInstance(&theme);
        f.context.catalogue = &catalogue;
        f.context.backend = &backend;
        f.context.getNotice = [this] { return backend.getNotice(); };
        f.context.history = &history;
        f.context.settings = &*settings;
        catalogue.categoriesReply.always(Categories::success(categories()));
        catalogue.listReply.always(Titles::success(titles(9)));
        catalogue.filters.insert(QStringLiteral("1"),
                                 {FilterGroup{QStringLiteral("area"),
                                              QStringLiteral("地区"),
                                              {FilterValue{QStringLiteral("全部"), QString()},
                                               FilterValue{QStringLiteral("大陆"), QStringLiteral("大陆")}}},
                                  FilterGroup{QStringLiteral("year"), QStringLiteral("年份"), {}}});
        backend.homeAdReply.always({Banner{{}, "a", false}, Banner{{}, "b", false}, Banner{{}, "c", false}});
        backend.noticeReply.always({Notice{"يېڭى فىلىملار قوشۇلدى", {}}});
    }

    bool show(int w, int h)
    {
        if (!f.show())
            return false;
        f.window->resize(w, h);
        f.palette.setViewSize(QSizeF(w, h));
        f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomeScreen.qml")), {},
                         {{QStringLiteral("name"), QStringLiteral("home")}});
        if (!QTest::qWaitFor([this] { return state() != nullptr; }))
            return false;
        settleFrames();
        return true;
    }
    // As the client starts: the splash page, which replaces itself with the home when its
    // count-down ends; the window takes `during` while the splash shows.
    bool showAfterSplash(QSize start, QSize during)
    {
        if (!f.show())
            return false;
        settings->setBool(settings_key::disclaimerAccepted, true);
        backend.iniReply.always(OJson::object());
        f.window->resize(start);
        f.palette.setViewSize(start);
        f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/SplashScreen.qml")), {},
                         {{QStringLiteral("name"), QStringLiteral("splash")}});
        if (!QTest::qWaitFor([this] { return f.navigator.topRoute() && f.navigator.topRoute()->view(); }))
            return false;
        f.window->resize(during);
        f.palette.setViewSize(during);
        // The window has its shape when the count-down ends, as a client's window has.
        if (!QTest::qWaitFor([this, during] { return f.host()->size() == QSizeF(during); }))
            return false;
        settleFrames();
        f.clock.advance(SplashScreenState::kSeconds * SplashScreenState::kTickMs);
        if (!QTest::qWaitFor(
                [this] { return state() != nullptr && f.navigator.topRoute()->name() == u"home"; }))
            return false;
        settleFrames();
        return true;
    }
    HomeScreenState *state() const
    {
        QQuickItem *page = findItem(f.host(), QStringLiteral("homeScreen"));
        return page ? page->property("state").value<HomeScreenState *>() : nullptr;
    }
    QQuickItem *item(const char *name) const
    {
        return findItem(f.window->contentItem(), QString::fromLatin1(name));
    }
    void settleFrames() { settleHomeWindow(f.window.get()); }
    void openSources()
    {
        const QVariant file(QStringLiteral("HomeSourceSheet.qml"));
        const QVariant props(QVariantMap{{QStringLiteral("home"), QVariant::fromValue(state())}});
        QMetaObject::invokeMethod(item("homeMerav"), "openSheet", Q_ARG(QVariant, file),
                                  Q_ARG(QVariant, props));
    }
    QImage shot(const QString &name)
    {
        return SCREENSHOT(f.window.get(), QStringLiteral("home_merav_") + name);
    }
};

} // namespace

class TstHomeViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstAndOtherCategory();
    void noCategoriesAndFailure();
    void retryAsksForAMissingSourceList();
    void localRowsOverAnEmptyOrFailedCatalogue_data();
    void localRowsOverAnEmptyOrFailedCatalogue();
    void sourceSheet();
    void lightThemeStaysDark();
    void noticeMotion();
    void pagingAndPull();
    void skeletonPulsesWhite();
    void rowsKeepTheirStartInset_data();
    void rowsKeepTheirStartInset();
    void pagingAfterAChange_data();
    void pagingAfterAChange();
    void firstPageThatFitsAsksForMore_data();
    void firstPageThatFitsAsksForMore();
    void mineTabIsTheAccountPage_data();
    void mineTabIsTheAccountPage();
};

void TstHomeViews::initTestCase()
{
    QVERIFY(useApplicationLook());
}

// The first category shows the banner pager, continue row and quick actions; another does not.
void TstHomeViews::firstAndOtherCategory()
{
    HomeRig r;
    VodModel seen(QStringLiteral("5"), QStringLiteral("长城往事"), {});
    startDetached(r.history.addHistory(seen, 2, QStringLiteral("第3集"), 0.4, 1000));
    QVERIFY(r.show(720, 1280));
    HomeScreenState *s = r.state();
    QTRY_COMPARE(s->grid()->videos()->count(), 9);
    QVERIFY(r.item("bannerPager")->isVisible());
    QVERIFY(r.item("continueRow")->isVisible());
    QVERIFY(r.item("quickActions")->isVisible());
    QVERIFY(r.item("filterBar")->isVisible());
    QCOMPARE(r.item("bannerCounter")->property("content").toString(), QStringLiteral("1/3"));
    r.shot(QStringLiteral("first_720"));
    r.f.window->resize(540, 960);
    r.shot(QStringLiteral("first_540"));

    r.catalogue.listReply.next(Titles::success(titles(5, 3)));
    s->grid()->loadCategory(1);
    QTRY_COMPARE(s->grid()->videos()->count(), 5);
    r.f.window->resize(720, 1280);
    r.settleFrames();
    QVERIFY(!r.item("bannerPager")->isVisible());
    QVERIFY(!r.item("continueRow")->isVisible());
    QVERIFY(!r.item("quickActions")->isVisible());
    r.shot(QStringLiteral("other_720"));
}

void TstHomeViews::noCategoriesAndFailure()
{
    HomeRig r;
    r.catalogue.categoriesReply.always(Categories::success({}));
    r.catalogue.listReply.always(Titles::success({}));
    QVERIFY(r.show(720, 1280));
    QTRY_VERIFY(!r.state()->grid()->loading());
    QVERIFY(!r.item("sortChip")->isVisible());
    QVERIFY(!r.item("bannerPager")->isVisible());
    QVERIFY(r.item("emptyText")->isVisible());
    r.shot(QStringLiteral("no_categories_720"));

    HomeRig g;
    g.catalogue.categoriesReply.always(Categories::failure(QStringLiteral("boom")));
    QVERIFY(g.show(720, 1280));
    QTRY_VERIFY(g.state()->grid()->failed());
    QVERIFY(g.item("emptyText")->isVisible()); // the portrait layout shows its empty state
    g.shot(QStringLiteral("failed_720"));
}

// A source list that could not be loaded (the backend was not up yet) is asked for again by
// the retry, and the home then shows the source's titles.
void TstHomeViews::retryAsksForAMissingSourceList()
{
    HomeRig r;
    r.sources = std::make_unique<SourceProviderKit>(*r.settings, r.f.clock);
    r.f.context.sources = &r.sources->provider();
    r.catalogue.categoriesReply.always(Categories::failure(QStringLiteral("no catalogue address")));
    QVERIFY(r.show(1280, 720));
    QTRY_VERIFY(r.state()->grid()->failed());
    QVERIFY(!r.sources->provider().selectedSource());

    SourceModel source;
    source.key = QStringLiteral("only");
    source.name = QStringLiteral("Demo مەنبە");
    source.api = QStringLiteral("http://127.0.0.1:9/api.php");
    r.sources->serve({source});
    r.catalogue.categoriesReply.always(
        Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")}}));
    r.catalogue.listReply.always(Titles::success(titles(4)));
    r.state()->retryLoad();
    QTRY_VERIFY(r.sources->provider().selectedSource());
    QCOMPARE(r.sources->provider().selectedSource()->key, QStringLiteral("only"));
    QTRY_VERIFY(!r.state()->grid()->loading() && !r.state()->grid()->failed());
    QCOMPARE(r.state()->grid()->videos()->count(), 4);
}

// The continue row and the quick actions are local: they stay, and the live page opens from
// them, whatever the catalogue answers; a failed load also offers its retry.
void TstHomeViews::localRowsOverAnEmptyOrFailedCatalogue_data()
{
    QTest::addColumn<bool>("categoriesFail");
    QTest::addColumn<bool>("noCategories");
    QTest::addColumn<bool>("listFails");
    QTest::addColumn<bool>("retryShown");
    QTest::newRow("no categories, no titles") << false << true << false << false;
    QTest::newRow("categories, no titles") << false << false << false << false;
    QTest::newRow("categories fail") << true << false << false << true;
    QTest::newRow("list fails") << false << false << true << true;
}

void TstHomeViews::localRowsOverAnEmptyOrFailedCatalogue()
{
    QFETCH(bool, categoriesFail);
    QFETCH(bool, noCategories);
    QFETCH(bool, listFails);
    QFETCH(bool, retryShown);
    HomeRig r;
    r.f.context.pages.insert(ScreenPage::Live, kitQml("PlainPage.qml"));
    startDetached(r.history.addHistory(VodModel(QStringLiteral("5"), QStringLiteral("长城往事"), {}), 2, {},
                                       0.4, 1000));
    if (categoriesFail)
        r.catalogue.categoriesReply.always(Categories::failure(QStringLiteral("连接失败")));
    else if (noCategories)
        r.catalogue.categoriesReply.always(Categories::success({}));
    r.catalogue.listReply.always(listFails ? Titles::failure(QStringLiteral("连接失败"))
                                           : Titles::success({}));
    QVERIFY(r.show(720, 1280));
    HomeScreenState *s = r.state();
    QTRY_VERIFY(!s->grid()->loading());
    r.settleFrames();
    QCOMPARE(s->grid()->failed(), retryShown);
    QVERIFY(r.item("emptyText")->isVisible());
    QTRY_VERIFY(r.item("continueRow")->isVisible());
    QVERIFY(r.item("quickActions")->isVisible());
    QQuickItem *retry = r.item("meravRetry");
    QCOMPARE(retry && retry->isVisible(), retryShown);
    r.shot(QStringLiteral("local_rows_%1")
               .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',')));

    if (retryShown) {
        const int before = int(r.catalogue.calls.size());
        QTest::mouseClick(r.f.window.get(), Qt::LeftButton, {},
                          retry->mapToScene(QPointF(retry->width() / 2, retry->height() / 2)).toPoint());
        QTRY_VERIFY(r.catalogue.calls.size() > before);
        QTRY_VERIFY(!s->grid()->loading());
    }
    QQuickItem *tile = r.item("quick_live");
    QVERIFY(tile);
    QTest::mouseClick(r.f.window.get(), Qt::LeftButton, {},
                      tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint());
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("live"));
}

void TstHomeViews::sourceSheet()
{
    {
        HomeRig r;
        QVERIFY(r.show(720, 1280));
        QTRY_VERIFY(!r.state()->grid()->loading());
        r.openSources();
        QTRY_VERIFY(r.item("sourceEmpty") && r.item("sourceEmpty")->isVisible());
        r.shot(QStringLiteral("sources_0_720"));
    }
    HomeRig r;
    r.sources = std::make_unique<SourceProviderKit>(*r.settings, r.f.clock);
    QList<SourceModel> list;
    for (const char *name : {"Demo كىنو", "Demo ئاممىباب", "ئۈچىنچى مەنبە"}) {
        SourceModel s;
        s.key = QString::fromUtf8(name);
        s.name = QString::fromUtf8(name);
        s.api = QStringLiteral("http://127.0.0.1:9/api.php");
        s.type = 1;
        list.append(s);
    }
    QVERIFY(r.sources->load(list));
    r.f.context.sources = &r.sources->provider();
    QVERIFY(r.show(720, 1280));
    QTRY_VERIFY(!r.state()->grid()->loading());
    r.openSources();
    QTRY_VERIFY(r.item("sourceCard2"));
    QCOMPARE(r.item("sourceCount")->property("content").toString(), QStringLiteral("3 مەنبە"));
    r.shot(QStringLiteral("sources_3_720"));
    // A tap on a card closes the sheet and reloads, also for the selected source.
    const int before = int(r.catalogue.calls.size());
    QQuickItem *card = r.item("sourceCard0");
    const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
    QTest::mouseClick(r.f.window.get(), Qt::LeftButton, {}, centre.toPoint());
    QTRY_VERIFY(!r.item("sourceSheet"));
    QTRY_VERIFY(r.catalogue.calls.size() > before);
    QCOMPARE(r.catalogue.calls.at(before), QStringLiteral("setCurrentSource(%1)").arg(list[0].name));
}

void TstHomeViews::lightThemeStaysDark()
{
    HomeRig r;
    r.app.setThemeMode(AppProvider::kLight);
    QVERIFY(!r.theme.isDark());
    QVERIFY(r.show(720, 1280));
    QTRY_VERIFY(!r.state()->grid()->loading());
    const QImage image = r.shot(QStringLiteral("light_720"));
    const QColor corner = image.pixelColor(4, image.height() / 2);
    QVERIFY2(corner.lightness() < 40, qPrintable(corner.name()));
    r.openSources();
    QTRY_VERIFY(r.item("sourceEmpty") && r.item("sourceEmpty")->isVisible());
    const QImage sheet = r.shot(QStringLiteral("light_sheet_720"));
    QVERIFY(sheet.pixelColor(sheet.width() / 2, sheet.height() - 40).lightness() > 200); // the sheet follows
}

// A notice that fits stands still; a long one moves.
void TstHomeViews::noticeMotion()
{
    HomeRig r;
    QVERIFY(r.show(720, 1280));
    QTRY_VERIFY(r.item("noticeText"));
    QQuickItem *text = r.item("noticeText");
    QQuickItem *strip = r.item("noticeStrip");
    QVERIFY(!strip->property("moving").toBool());
    const qreal still = text->x();
    // Neither the page's clock nor real time moves it (no animation of its own).
    r.f.clock.advance(600);
    QTest::qWait(600); // real time is what a stray animation would run on
    QCOMPARE(text->x(), still);

    HomeRig l;
    Notice longNotice;
    longNotice.title
        = (QStringLiteral("ھۆرمەتلىك ئىشلەتكۈچى: يېڭى فىلىم ۋە تىياتىرلار ھەر ھەپتە قوشۇلىدۇ، بىزنى "
                          "قوللىغىنىڭىزغا رەھمەت، ھەر كۈنى يېڭى مەزمۇنلار بار، مەنبە تاللاش ۋە سۈزگۈچلەرنى "
                          "سىناپ بېقىڭ — 每周更新新片，感谢您的支持"));
    l.backend.noticeReply.always({longNotice});
    QVERIFY(l.show(720, 1280));
    QTRY_VERIFY(l.item("noticeText"));
    QQuickItem *moving = l.item("noticeText");
    QVERIFY(l.item("noticeStrip")->property("moving").toBool());
    const QImage first = l.shot(QStringLiteral("notice_a"));
    const qreal x0 = moving->x();
    // The strip steps on the page's clock.
    l.f.clock.advance(1500);
    const QImage second = l.shot(QStringLiteral("notice_b"));
    QVERIFY(moving->x() != x0);
    const QRect band = l.item("noticeStrip")->mapRectToScene(QRectF(0, 0, 720, 30)).toRect();
    QVERIFY(first.copy(band) != second.copy(band));
}

// Paging asks once when a drag ends with < 200 px left; a list still held by the finger asks
// nothing; a pull past the top reloads, its indicator up until the load ends.
void TstHomeViews::pagingAndPull()
{
    HomeRig r;
    r.catalogue.listReply.next(Titles::success({titles(18), 3}));
    QVERIFY(r.show(540, 960));
    HomeScreenState *s = r.state();
    QTRY_COMPARE(s->grid()->videos()->count(), 18);
    QQuickItem *content = r.item("homeContent");
    QVERIFY(content);
    const auto prop = [content](const char *name) { return content->property(name).toReal(); };
    const auto scrollTo = [content](qreal y) { content->setProperty("contentY", y); };
    const auto lists = [&r] { return int(r.catalogue.calls.filter(QStringLiteral("getList")).size()); };
    const int before = lists();
    // Drag up to near the bottom and hold: nothing while the finger is down.
    scrollTo(prop("contentHeight") - content->height() - 450 + prop("originY"));
    r.settleFrames();
    QCOMPARE(lists(), before);
    QQuickItem *list = r.item("homeContent");
    const QPoint from = list->mapToScene(QPointF(list->width() / 2, list->height() - 40)).toPoint();
    QTest::mousePress(r.f.window.get(), Qt::LeftButton, {}, from);
    for (int dy = 10; dy <= 400; dy += 10) {
        QTest::mouseMove(r.f.window.get(), from - QPoint(0, dy));
        QTest::qWait(16); // the drag's pace: the list reads its speed from the moves' times
    }
    QTest::qWait(300); // held still in real time, so the release starts no flick
    r.settleFrames();
    QVERIFY(content->property("moving").toBool());
    QCOMPARE(lists(), before);
    // Let go: the drag ends within reach of the end, one page.
    QTest::mouseRelease(r.f.window.get(), Qt::LeftButton, {}, from - QPoint(0, 400));
    QTRY_VERIFY(!content->property("moving").toBool());
    r.settleFrames();
    QCOMPARE(lists(), before + 1);
    QTRY_COMPARE(s->grid()->page(), 2);

    // Pull: drag down past the top with the mouse; the reload holds the indicator up.
    scrollTo(prop("originY"));
    r.settleFrames();
    auto pending = r.catalogue.categoriesReply.nextDeferred();
    const QPoint top = list->mapToScene(QPointF(list->width() / 2, 60)).toPoint();
    QTest::mousePress(r.f.window.get(), Qt::LeftButton, {}, top);
    for (int dy = 10; dy <= 400; dy += 10) {
        QTest::mouseMove(r.f.window.get(), top + QPoint(0, dy));
        QTest::qWait(8); // the pull's pace: the list reads its speed from the moves' times
    }
    QTest::mouseRelease(r.f.window.get(), Qt::LeftButton, {}, top + QPoint(0, 400));
    QTRY_VERIFY(s->grid()->refreshing());
    QTRY_VERIFY(r.item("refreshIndicator")->isVisible());
    r.shot(QStringLiteral("pull_540"));
    pending->resolve(Categories::success(categories()));
    QTRY_VERIFY(!s->grid()->refreshing());
    QTRY_VERIFY(!r.item("refreshIndicator")->isVisible());
}

// While the first list loads the skeleton's blocks and bars are white at the pulse's opacity
// (0.35 .. 0.75) over the dark page: plainly light grey, not a shade off the background.
void TstHomeViews::skeletonPulsesWhite()
{
    HomeRig r;
    auto pending = r.catalogue.listReply.nextDeferred();
    QVERIFY(r.show(720, 1280));
    QQuickItem *block = nullptr;
    QTRY_VERIFY((block = r.item("skeletonBlock")) && block->isVisible());
    QQuickItem *bar = r.item("skeletonBar");
    QVERIFY(bar);
    const QImage image = r.shot(QStringLiteral("skeleton_720"));
    for (QQuickItem *item : {block, bar}) {
        const QPoint centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        const int grey = qGray(image.pixel(centre));
        // #0B0F14 under white at 0.35 .. 0.75.
        QVERIFY2(grey >= 90 && grey <= 200,
                 qPrintable(QStringLiteral("%1 at %2").arg(grey).arg(item->objectName())));
    }
    pending->resolve(Titles::success(titles(9)));
    QTRY_VERIFY(!r.item("skeletonBlock") || !r.item("skeletonBlock")->isVisible());
}

// Mirrored rows keep their start inset on the right, at every window width the page is shown or
// resized to: the first continue card with its caption, the first category tab, and the clear
// chip with the first filter chip after it, all inside the window and clear of its right edge.
void TstHomeViews::rowsKeepTheirStartInset_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("720 x 1280") << 720 << 1280;
    QTest::newRow("1080 x 1920") << 1080 << 1920;
    QTest::newRow("540 x 960") << 540 << 960;
}

void TstHomeViews::rowsKeepTheirStartInset()
{
    QFETCH(int, width);
    QFETCH(int, height);
    HomeRig r;
    startDetached(r.history.addHistory(VodModel(QStringLiteral("5"), QStringLiteral("ئۈزۈلگەن سىگنال"), {}),
                                       2, QStringLiteral("第3集"), 0.4, 1000));
    QVERIFY(r.show(width, height));
    HomeScreenState *s = r.state();
    QTRY_COMPARE(s->grid()->videos()->count(), 9);
    QTRY_VERIFY(r.item("continueCard0"));
    r.settleFrames();
    const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    const qreal right = width;
    for (const char *name : {"continueCard0", "category0", "clearFilters"}) {
        QQuickItem *item = r.item(name);
        QVERIFY2(item && item->isVisible(), name);
        const QRectF box = sceneRect(item);
        QVERIFY2(box.right() <= right - 10 && box.left() >= 0,
                 qPrintable(QStringLiteral("%1 at %2 .. %3 of %4")
                                .arg(QLatin1String(name))
                                .arg(box.left())
                                .arg(box.right())
                                .arg(right)));
    }
    // The clear chip comes first (at the right), the first filter chip after it.
    QVERIFY(sceneRect(r.item("filterChip_area")).right() < sceneRect(r.item("clearFilters")).left());
    r.shot(QStringLiteral("insets_%1").arg(width));
}

// At 720 × 1280 the grid is wheeled down a little, then a filter, the sort or the source gives it
// a new first page of fewer titles: the list rests within reach of its end and the next page is
// asked for with no further scroll. The wheel alone bringing it within reach asks too.
void TstHomeViews::pagingAfterAChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("filter: year 2023") << "filter";
    QTest::newRow("sort") << "sort";
    QTest::newRow("source chosen again") << "source";
    QTest::newRow("wheel only") << "wheel";
}

void TstHomeViews::pagingAfterAChange()
{
    QFETCH(QString, change);
    HomeRig r;
    r.catalogue.listReply.next(Titles::success({titles(18), 3}));
    r.catalogue.listReply.always(Titles::success({titles(9), 3}));
    QVERIFY(r.show(720, 1280));
    HomeScreenState *s = r.state();
    QTRY_COMPARE(s->grid()->videos()->count(), 18);
    QQuickItem *content = r.item("homeContent");
    QVERIFY(content);
    const auto prop = [content](const char *name) { return content->property(name).toReal(); };
    const auto below
        = [&] { return prop("contentHeight") - (prop("contentY") - prop("originY")) - content->height(); };
    const auto lists = [&r] { return int(r.catalogue.calls.filter(QStringLiteral("getList")).size()); };
    const QPointF at = content->mapToScene(QPointF(content->width() / 2, content->height() / 2));
    // A wheel notch as a mouse gives it; the list takes none without a later time stamp.
    QElapsedTimer sinceStart;
    sinceStart.start();
    const auto wheel = [&] {
        QWheelEvent event(at, at, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        event.setTimestamp(ulong(1000 + sinceStart.elapsed()));
        QGuiApplication::sendEvent(r.f.window.get(), &event);
        QTest::qWait(250); // notches a hand's pace apart: the list's wheel speed reads their times
    };
    if (change == QLatin1String("wheel")) {
        // Notch by notch towards the end: the list asks once it rests within reach.
        for (int i = 0; i < 60 && s->grid()->page() == 1; ++i)
            wheel();
        QTRY_COMPARE(s->grid()->page(), 2);
        QCOMPARE(lists(), 2);
        return;
    }
    // A little: three rows of titles still below.
    for (int i = 0; i < 40 && below() > 900; ++i)
        wheel();
    QTRY_VERIFY(!content->property("moving").toBool());
    r.settleFrames();
    QCOMPARE(s->grid()->page(), 1);
    QVERIFY2(below() >= 200, qPrintable(QString::number(below())));
    if (change == QLatin1String("filter"))
        s->grid()->chooseFilter(QStringLiteral("year"), QStringLiteral("2023"));
    else if (change == QLatin1String("sort"))
        s->grid()->chooseSort(QStringLiteral("vod_time"));
    else
        s->grid()->loadData();
    QTRY_COMPARE(s->grid()->videos()->count(), 9);
    QTRY_VERIFY2_WITH_TIMEOUT(s->grid()->page() == 2,
                              qPrintable(QStringLiteral("page %1 of %2, %3 below, foot %4")
                                             .arg(s->grid()->page())
                                             .arg(s->grid()->pageCount())
                                             .arg(below())
                                             .arg(s->grid()->property("footText").toString())),
                              3000);
    QCOMPARE(s->grid()->videos()->count(), 18);
    r.shot(QStringLiteral("paged_after_%1").arg(change));
}

// A first page that fits its window leaves nothing to scroll: the next pages are asked for at
// once, one after the other, until the list fills its view, with no scroll or wheel at all;
// then nothing more is asked. The same in both layouts, for a catalogue and a script source.
void TstHomeViews::firstPageThatFitsAsksForMore_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("sourceType");
    QTest::newRow("portrait, catalogue source") << 1080 << 1900 << 1;
    // At 720 × 1280 one page of four already reaches past the view: a taller window.
    QTest::newRow("portrait, script source") << 720 << 1600 << SourceModel::kScriptType;
    QTest::newRow("landscape, catalogue source") << 1920 << 1080 << 1;
    QTest::newRow("landscape, script source") << 1920 << 1080 << SourceModel::kScriptType;
}

void TstHomeViews::firstPageThatFitsAsksForMore()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, sourceType);
    const bool landscape = width > height;
    HomeRig r;
    r.sources = std::make_unique<SourceProviderKit>(*r.settings, r.f.clock);
    SourceModel source;
    source.key = QStringLiteral("only");
    source.name = QStringLiteral("Demo مەنبە");
    source.api = QStringLiteral("http://127.0.0.1:9/api.php");
    source.type = sourceType;
    QVERIFY(r.sources->load({source}));
    r.f.context.sources = &r.sources->provider();
    r.catalogue.listReply.always(Titles::success({titles(4), 8}));
    QVERIFY(r.show(width, height));
    HomeScreenState *s = r.state();
    QTRY_VERIFY(!s->grid()->loading());
    if (landscape) {
        QTRY_VERIFY(r.item("zdMore"));
        s->grid()->onCategoryTap(0); // the first category's full grid
    }
    QQuickItem *list = r.item(landscape ? "zdGrid" : "homeContent");
    QVERIFY(list);
    const auto scrollable = [list] { return list->property("contentHeight").toReal() > list->height() + 1; };
    QTRY_VERIFY_WITH_TIMEOUT(s->grid()->page() >= 2, 5000);
    QTRY_VERIFY2_WITH_TIMEOUT(!s->grid()->loading()
                                  && (scrollable() || s->grid()->page() == s->grid()->pageCount()),
                              qPrintable(QStringLiteral("page %1 of %2, content %3 in %4")
                                             .arg(s->grid()->page())
                                             .arg(s->grid()->pageCount())
                                             .arg(list->property("contentHeight").toReal())
                                             .arg(list->height())),
                              10000);
    r.settleFrames();
    const qsizetype asked = r.catalogue.calls.filter(QStringLiteral("getList")).size();
    r.settleFrames();
    QCOMPARE(r.catalogue.calls.filter(QStringLiteral("getList")).size(), asked);
    QVERIFY2(scrollable(), "eight pages of four titles fill the view");
    QVERIFY(s->grid()->page() < s->grid()->pageCount());
    QCOMPARE(s->grid()->videos()->count(), s->grid()->page() * 4);
    r.shot(QStringLiteral("fills_%1x%2_%3").arg(width).arg(height).arg(sourceType));
}

// The Mine tab is the account page inline, on the home's own route: its sign-in dialog opens
// over the home, its quick grid pushes the library pages through the page table. The home is
// started as the client starts it (the splash replaces itself with it), in the shape it opens in
// or one the window took during the splash, and pushed alone.
void TstHomeViews::mineTabIsTheAccountPage_data()
{
    QTest::addColumn<bool>("afterSplash");
    QTest::addColumn<QSize>("start");
    QTest::addColumn<QSize>("during");
    QTest::newRow("after the splash, 720x1280 from the start")
        << true << QSize(720, 1280) << QSize(720, 1280);
    QTest::newRow("after the splash, 1080x1920 set during it")
        << true << QSize(1280, 720) << QSize(1080, 1920);
    QTest::newRow("pushed alone") << false << QSize(540, 960) << QSize(540, 960);
}

void TstHomeViews::mineTabIsTheAccountPage()
{
    QFETCH(bool, afterSplash);
    QFETCH(QSize, start);
    QFETCH(QSize, during);
    HomeRig r;
    r.f.context.pages.insert(ScreenPage::Favorites, kitQml("PlainPage.qml"));
    QVERIFY(afterSplash ? r.showAfterSplash(start, during) : r.show(start.width(), start.height()));
    QQuickItem *mine = r.item("mineTab");
    QVERIFY(mine);
    QVERIFY(!mine->isVisible());
    r.state()->selectTab(1);
    QTRY_VERIFY(mine->isVisible());
    QQuickItem *profile = findItem(mine, QStringLiteral("profileScreen"));
    QVERIFY(profile);
    QVERIFY(findItem(mine, QStringLiteral("profileMerav")));
    auto *state = profile->property("state").value<ProfileScreenState *>();
    QVERIFY(state);
    Route *home = r.f.navigator.topRoute();
    QCOMPARE(state->route(), home);
    QVERIFY(state->isShown());
    r.shot(QStringLiteral("mine_tab_%1x%2").arg(during.width()).arg(during.height()));

    state->showLoginDialog();
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("login"));
    r.f.navigator.close(r.f.navigator.topRoute());
    QTRY_COMPARE(r.f.navigator.topRoute(), home);

    QQuickItem *quick = findItem(mine, QStringLiteral("quick_favorites"));
    QVERIFY(quick);
    const QPointF centre = quick->mapToScene(QPointF(quick->width() / 2, quick->height() / 2));
    QTest::mouseClick(r.f.window.get(), Qt::LeftButton, {}, centre.toPoint());
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("favorites"));
}

QTEST_MAIN(TstHomeViews)
#include "tst_home_views.moc"
