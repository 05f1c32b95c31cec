// The home screen's landscape layout under a real display, real state on fakes: screenshots of
// the home view, the category view, the filter panel and the failed state at 1920×1080 and of
// the hero at 1280×360 (build/screenshots); the grid's columns beside the sidebar; the focus at
// open and after "تېخىمۇ كۆپ"; focus paging; the filter panel staying open across choices; the
// failed state's retry by Return and the focus after it; Back from the scrolled grid, then the
// leave prompt.
#include "fake_services.h"
#include "home_settle.h"
#include "quick_fixture.h"
#include "screens/home/home_screen.h"
#include "screens/shared/screen_pages.h"
#include "screenshot.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "widgets/kit/app_fonts.h"

#include <QDir>

Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

using Titles = CatalogueResult<ListPage>;
using Categories = CatalogueResult<QList<CategoryModel>>;

QList<VodModel> titles(int count)
{
    QList<VodModel> list;
    for (int i = 0; i < count; ++i) {
        VodModel v(QString::number(i), QStringLiteral("فىلىم %1").arg(i + 1), {});
        v.year = i % 2 ? QStringLiteral("2023") : QString();
        v.area = QStringLiteral("大陆");
        v.remarks = QStringLiteral("HD");
        list.append(v);
    }
    return list;
}

struct ZanduRig
{
    KitFixture f;
    FakeCatalogueApi catalogue;
    FakeBackendApi backend;
    TempSettings settings;
    HistoryService history{*settings, f.clock};
    int exits = 0;

    ZanduRig()
    {
        f.context.catalogue = &catalogue;
        f.context.backend = &backend;
        f.context.getNotice = [this] { return backend.getNotice(); };
        f.context.history = &history;
        f.router.setExitHintHook([this] { ++exits; });
        catalogue.categoriesReply.always(
            Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")},
                                 CategoryModel{QStringLiteral("2"), QStringLiteral("电视剧")},
                                 CategoryModel{QStringLiteral("3"), QStringLiteral("动漫")}}));
        catalogue.listReply.always(Titles::success(titles(40)));
        catalogue.filters.insert(
            QStringLiteral("1"),
            {FilterGroup{QStringLiteral("area"),
                         QStringLiteral("地区"),
                         {FilterValue{QStringLiteral("全部"), QString()},
                          FilterValue{QStringLiteral("大陆"), QStringLiteral("大陆")},
                          FilterValue{QStringLiteral("香港"), QStringLiteral("香港")}}},
             FilterGroup{QStringLiteral("year"),
                         QStringLiteral("年份"),
                         {FilterValue{QStringLiteral("全部"), QString()},
                          FilterValue{QStringLiteral("2023"), QStringLiteral("2023")}}}});
        backend.homeAdReply.always({Banner{{}, "长城往事", true}, Banner{{}, "b", false}});
        backend.noticeReply.always({Notice{"يېڭى فىلىملار قوشۇلدى", {}}});
    }

    bool show(int w, int h)
    {
        if (!f.show())
            return false;
        f.window->resize(w, h);
        f.palette.setViewSize(QSizeF(w, h));
        // The page opens in the layout of the window's new shape.
        if (!QTest::qWaitFor([this, w, h] { return f.window->size() == QSize(w, h); }))
            return false;
        settle();
        f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomeScreen.qml")), {},
                         {{QStringLiteral("name"), QStringLiteral("home")}});
        if (!QTest::qWaitFor([this] { return state() != nullptr; }))
            return false;
        settle();
        return true;
    }
    HomeScreenState *state() const
    {
        QQuickItem *page = findItem(f.window->contentItem(), QStringLiteral("homeScreen"));
        return page ? page->property("state").value<HomeScreenState *>() : nullptr;
    }
    QQuickItem *item(const QString &name) const { return findItem(f.window->contentItem(), name); }
    void settle() { settleHomeWindow(f.window.get()); }
    int lists() const { return int(catalogue.calls.filter(QStringLiteral("getList")).size()); }
    QImage shot(const QString &name)
    {
        return SCREENSHOT(f.window.get(), QStringLiteral("home_zandu_") + name);
    }
};

} // namespace

class TstHomeZandu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void homeAndCategoryViews();
    void filterPanelStaysOpen();
    void failedStateRetries();
    void heroAtALowWindow();
    void localRowsStayShown();
    void slowFirstLoadShowsItsRing();
    void continueCaptionsClearOfTheBorder();
    void continueLineFollowsItsEntry();
    void localRowsOverAnEmptyOrFailedCatalogue_data();
    void localRowsOverAnEmptyOrFailedCatalogue();
    void layoutSwitchKeepsListPlaces();
    void sidebarUserOpensTheAccountPage_data();
    void sidebarUserOpensTheAccountPage();
};

void TstHomeZandu::initTestCase()
{
    QVERIFY(useApplicationLook());
}

void TstHomeZandu::homeAndCategoryViews()
{
    ZanduRig r;
    startDetached(
        r.history.addHistory(VodModel(QStringLiteral("9"), QStringLiteral("长城往事"), {}), 1, {}, 0.375));
    QVERIFY(r.show(1920, 1080));
    HomeScreenState *s = r.state();
    QTRY_COMPARE(s->grid()->videos()->count(), 40);
    r.settle();
    QCOMPARE(s->grid()->columns(), 7); // 1730 px beside the 190-unit sidebar
    r.shot(QStringLiteral("home_1920"));
    QVERIFY(r.item(QStringLiteral("zdHomeTab"))->hasActiveFocus());
    QVERIFY(r.item(QStringLiteral("zdHero"))->isVisible());
    QTRY_VERIFY(r.item(QStringLiteral("heroPanel0")) && r.item(QStringLiteral("heroPanel0"))->isVisible());
    QVERIFY(!s->feeds()->banners()->get(1, QStringLiteral("tappable")).toBool()); // its page draws no panel
    QVERIFY(r.item(QStringLiteral("zdRowCard6")));
    QVERIFY(!r.item(QStringLiteral("zdRowCard7"))); // one row of `columns` cards

    // "تېخىمۇ كۆپ": the first category's full grid, the first category tab focused.
    QQuickItem *more = r.item(QStringLiteral("zdMore"));
    QMetaObject::invokeMethod(more, "tap");
    r.settle();
    QVERIFY(!s->grid()->homeView());
    QTRY_VERIFY(r.item(QStringLiteral("zdCategory0"))->hasActiveFocus());

    // Focus paging: card 25 of 40 at 7 columns asks nothing, 26 asks page 2 once.
    r.catalogue.listReply.next(Titles::success({titles(40), 3}));
    s->grid()->loadCategory(1);
    QTRY_VERIFY(!s->grid()->loading());
    s->grid()->loadCategory(0);
    QTRY_VERIFY(!s->grid()->loading());
    QCOMPARE(s->grid()->pageCount(), 3);
    const int before = r.lists();
    QTRY_VERIFY(r.item(QStringLiteral("zdCard25")));
    r.item(QStringLiteral("zdCard25"))->forceActiveFocus();
    QCOMPARE(r.lists(), before);
    auto page2 = r.catalogue.listReply.nextDeferred();
    QTRY_VERIFY(r.item(QStringLiteral("zdCard26")));
    r.item(QStringLiteral("zdCard26"))->forceActiveFocus();
    QCOMPARE(r.lists(), before + 1);
    QTRY_VERIFY(r.item(QStringLiteral("zdCard27")));
    r.item(QStringLiteral("zdCard27"))->forceActiveFocus();
    QCOMPARE(r.lists(), before + 1); // loading
    page2->resolve(Titles::success(titles(40)));
    QTRY_COMPARE(s->grid()->videos()->count(), 80);
    r.shot(QStringLiteral("category_1920"));

    // Back from the scrolled grid: up and Home; the next Back asks to leave.
    QTRY_VERIFY(s->place()->gridOffset() > 50);
    s->onRemoteBack();
    QTRY_COMPARE(s->place()->gridOffset(), 0.0);
    QTRY_VERIFY(r.item(QStringLiteral("zdHomeTab"))->hasActiveFocus());
    QVERIFY(s->place()->topRowHasFocus());
    QCOMPARE(r.exits, 0);
    s->onRemoteBack();
    QCOMPARE(r.exits, 1);
}

void TstHomeZandu::filterPanelStaysOpen()
{
    ZanduRig r;
    QVERIFY(r.show(1920, 1080));
    HomeScreenState *s = r.state();
    QTRY_VERIFY(!s->grid()->loading());
    s->grid()->onCategoryTap(0); // leaves the home view
    s->grid()->onCategoryTap(0); // the selected tab: the filter panel
    QTRY_VERIFY(r.f.navigator.isModalOnTop());
    QQuickItem *first = r.item(QStringLiteral("zdChip_area_"));
    QTRY_VERIFY(first && first->hasActiveFocus());
    const int before = r.lists();
    QMetaObject::invokeMethod(r.item(QStringLiteral("zdChip_area_大陆")), "tap");
    QMetaObject::invokeMethod(r.item(QStringLiteral("zdChip_year_2023")), "tap");
    r.settle();
    QCOMPARE(r.lists(), before + 2);
    QVERIFY(r.f.navigator.isModalOnTop());
    QVERIFY(r.item(QStringLiteral("zdChip_area_大陆"))->property("selected").toBool());
    QVERIFY(!r.item(QStringLiteral("zdChip_area_"))->property("selected").toBool()); // exact match only
    r.shot(QStringLiteral("filter_1920"));
    QMetaObject::invokeMethod(r.item(QStringLiteral("zdFilterClose")), "tap");
    QTRY_VERIFY(!r.f.navigator.isModalOnTop());
}

void TstHomeZandu::failedStateRetries()
{
    ZanduRig r;
    r.catalogue.categoriesReply.always(Categories::failure(QStringLiteral("连接失败: 127.0.0.1 refused")));
    QVERIFY(r.show(1920, 1080));
    QTRY_VERIFY(r.state()->grid()->failed());
    QTRY_VERIFY(r.item(QStringLiteral("zdRetry"))->hasActiveFocus());
    r.shot(QStringLiteral("failed_1920"));
    const int before = int(r.catalogue.calls.size());
    r.f.click(Qt::Key_Return);
    r.settle();
    QVERIFY(r.catalogue.calls.size() > before);

    // The retry succeeds: the hidden retry button gives the focus back to the Home tab, so
    // the first Back asks to leave rather than only moving the focus.
    r.catalogue.categoriesReply.always(
        Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")}}));
    r.state()->retryLoad();
    QTRY_COMPARE(r.state()->grid()->videos()->count(), 40);
    QTRY_VERIFY(r.item(QStringLiteral("zdHomeTab"))->hasActiveFocus());
    QVERIFY(r.state()->place()->topRowHasFocus());
    r.state()->onRemoteBack();
    QCOMPARE(r.exits, 1);
}

void TstHomeZandu::heroAtALowWindow()
{
    ZanduRig r;
    QVERIFY(r.show(1280, 360));
    QTRY_VERIFY(!r.state()->grid()->loading());
    r.settle();
    QQuickItem *hero = r.item(QStringLiteral("zdHero"));
    QVERIFY(hero);
    QVERIFY(qAbs(hero->height() - 0.38 * 360) < 0.5);
    r.shot(QStringLiteral("hero_1280x360"));
}

// While the first page loads the hero and the continue row show already; when the catalogue
// fails the continue row (local history) stays, above the failed state.
void TstHomeZandu::localRowsStayShown()
{
    ZanduRig r;
    startDetached(
        r.history.addHistory(VodModel(QStringLiteral("9"), QStringLiteral("长城往事"), {}), 1, {}, 0.375));
    auto pending = r.catalogue.listReply.nextDeferred();
    QVERIFY(r.show(1280, 720));
    HomeScreenState *s = r.state();
    QTRY_VERIFY(r.item(QStringLiteral("zdHero")) && r.item(QStringLiteral("zdHero"))->isVisible());
    QVERIFY(s->grid()->loading());
    QTRY_VERIFY(r.item(QStringLiteral("zdContinueRow"))->isVisible());
    r.shot(QStringLiteral("loading_1280"));
    pending->resolve(Titles::failure(QStringLiteral("连接失败: 127.0.0.1 refused")));
    QTRY_VERIFY(s->grid()->failed());
    QQuickItem *row = r.item(QStringLiteral("zdContinueRow"));
    QQuickItem *empty = r.item(QStringLiteral("zdEmpty"));
    QTRY_VERIFY(empty->isVisible());
    QVERIFY(row->isVisible());
    QVERIFY(!r.item(QStringLiteral("zdHero"))->isVisible());
    QVERIFY(empty->mapToScene({0, 0}).y() >= row->mapToScene({0, row->height()}).y());
    r.shot(QStringLiteral("failed_with_continue_1280"));
}

// A source whose first call runs long (a script's home call up to its time-out), with no
// banners and no history: the page shows the loading ring and its line, not a blank page,
// until the answer comes; then the titles take its place.
void TstHomeZandu::slowFirstLoadShowsItsRing()
{
    ZanduRig r;
    r.backend.homeAdReply.always({});
    auto pending = r.catalogue.categoriesReply.nextDeferred();
    QVERIFY(r.show(1280, 720));
    HomeScreenState *s = r.state();
    QTRY_VERIFY(r.item(QStringLiteral("zdLoading")));
    QQuickItem *loading = r.item(QStringLiteral("zdLoading"));
    QVERIFY(s->grid()->loading());
    QTRY_VERIFY(loading->isVisible());
    QVERIFY(r.item(QStringLiteral("zdLoadingRing"))->property("running").toBool());
    const QRectF ring = loading->mapRectToScene(QRectF(0, 0, loading->width(), loading->height()));
    QVERIFY(QRectF(0, 0, 1280, 720).contains(ring));
    r.shot(QStringLiteral("slow_first_load_1280"));
    pending->resolve(Categories::success({CategoryModel{QStringLiteral("1"), QStringLiteral("电影")}}));
    QTRY_VERIFY(!s->grid()->loading());
    QTRY_VERIFY(!loading->isVisible());
    QTRY_VERIFY(r.item(QStringLiteral("zdRowCard0")));
}

// A continue card's name and line keep clear of the card's edges, where its focus border and
// ring lie (3 and 2 units): the first letter of a right-to-left caption is not drawn under them.
void TstHomeZandu::continueCaptionsClearOfTheBorder()
{
    ZanduRig r;
    startDetached(r.history.addHistory(VodModel(QStringLiteral("9"), QStringLiteral("ئۈزۈلگەن سىگنال"), {}),
                                       1, {}, 0.4));
    QVERIFY(r.show(1280, 720));
    QTRY_VERIFY(r.item(QStringLiteral("zdContinue0")));
    QQuickItem *card = r.item(QStringLiteral("zdContinue0"));
    const qreal s = r.f.palette.scale();
    const QRectF edge = card->mapRectToScene(QRectF(0, 0, card->width(), card->height()));
    for (const char *name : {"zdContinueName", "zdContinueLine"}) {
        QQuickItem *text = findItem(card, QLatin1String(name));
        QVERIFY2(text, name);
        const qreal left = text->property("leftPadding").toReal();
        const qreal right = text->property("rightPadding").toReal();
        const QRectF drawn
            = text->mapRectToScene(QRectF(left, 0, text->width() - left - right, text->height()));
        QVERIFY2(drawn.left() - edge.left() >= 6 * s && edge.right() - drawn.right() >= 6 * s,
                 qPrintable(QString::fromLatin1(name) + QDebug::toString(drawn) + QDebug::toString(edge)));
    }
}

// A continue card's line follows its entry when the row is read again (a title's page saved
// its progress as it closed): the line is the entry's, not the one of the first reading.
void TstHomeZandu::continueLineFollowsItsEntry()
{
    ZanduRig r;
    const VodModel title(QStringLiteral("9"), QStringLiteral("长城往事"), {});
    startDetached(r.history.addHistory(title, 1, {}, 0.0));
    QVERIFY(r.show(1280, 720));
    QTRY_VERIFY(r.item(QStringLiteral("zdContinue0")));
    QQuickItem *card = r.item(QStringLiteral("zdContinue0"));
    QTRY_COMPARE(findItem(card, QStringLiteral("zdContinueLine"))->property("content").toString(),
                 QStringLiteral("2-قىسىم · %0"));
    // A page opened over the home saves the progress and closes.
    r.f.navigator.push(kitQml("PlainPage.qml"));
    QTRY_COMPARE(r.f.navigator.depth(), 2);
    startDetached(r.history.addHistory(title, 1, {}, 1.0, 8000));
    r.f.navigator.pop();
    card = r.item(QStringLiteral("zdContinue0"));
    QTRY_COMPARE(findItem(card, QStringLiteral("zdContinueLine"))->property("content").toString(),
                 QStringLiteral("2-قىسىم · %100"));
}

// Over an empty or failed catalogue the continue row stays above the empty state, whose retry
// holds the focus; Up reaches the continue card (not the top row past it), Down comes back,
// and OK opens the title.
void TstHomeZandu::localRowsOverAnEmptyOrFailedCatalogue_data()
{
    QTest::addColumn<bool>("categoriesFail");
    QTest::addColumn<bool>("noCategories");
    QTest::addColumn<bool>("listFails");
    QTest::newRow("no categories, no titles") << false << true << false;
    QTest::newRow("categories, no titles") << false << false << false;
    QTest::newRow("categories fail") << true << false << false;
    QTest::newRow("list fails") << false << false << true;
}

void TstHomeZandu::localRowsOverAnEmptyOrFailedCatalogue()
{
    QFETCH(bool, categoriesFail);
    QFETCH(bool, noCategories);
    QFETCH(bool, listFails);
    ZanduRig r;
    r.f.context.pages.insert(ScreenPage::Detail, kitQml("PlainPage.qml"));
    startDetached(
        r.history.addHistory(VodModel(QStringLiteral("9"), QStringLiteral("长城往事"), {}), 1, {}, 0.375));
    if (categoriesFail)
        r.catalogue.categoriesReply.always(Categories::failure(QStringLiteral("连接失败")));
    else if (noCategories)
        r.catalogue.categoriesReply.always(Categories::success({}));
    r.catalogue.listReply.always(listFails ? Titles::failure(QStringLiteral("连接失败"))
                                           : Titles::success({}));
    QVERIFY(r.show(1280, 720));
    HomeScreenState *s = r.state();
    QTRY_VERIFY(!s->grid()->loading());
    QCOMPARE(s->grid()->failed(), categoriesFail || listFails);
    QQuickItem *row = r.item(QStringLiteral("zdContinueRow"));
    QTRY_VERIFY(row->isVisible());
    QVERIFY(r.item(QStringLiteral("zdEmpty"))->isVisible());
    QTRY_VERIFY(r.item(QStringLiteral("zdRetry"))->hasActiveFocus());
    r.shot(QStringLiteral("local_rows_%1")
               .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(',')));
    r.f.click(Qt::Key_Up);
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("zdContinue0"));
    r.f.click(Qt::Key_Down);
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("zdRetry"));
    r.f.click(Qt::Key_Up);
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("zdContinue0"));
    r.f.click(Qt::Key_Return);
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("detail"));
}

// A window that turns portrait and back builds each layout's view again: the landscape grid
// (scrolled by keys) and the portrait list (scrolled by a drag) open where they were, each
// time. Back then scrolls the grid that is shown, and that top is the place the next switch
// keeps; a grid hidden by the Home tab is not scrolled by Back.
void TstHomeZandu::layoutSwitchKeepsListPlaces()
{
    ZanduRig r;
    QVERIFY(r.show(1280, 720));
    HomeScreenState *s = r.state();
    QTRY_COMPARE(s->grid()->videos()->count(), 40);
    s->grid()->onCategoryTap(0);
    QTRY_VERIFY(r.item(QStringLiteral("zdGrid"))->isVisible());
    QTRY_VERIFY(r.item(QStringLiteral("zdCategory0"))->hasActiveFocus());
    for (int i = 0; i < 5; ++i) {
        r.f.click(Qt::Key_Down);
        r.settle();
    }
    const qreal gridPlace = s->place()->gridOffset();
    QVERIFY(gridPlace > 300);
    auto turn = [&r](int w, int h, const char *view) {
        r.f.window->resize(w, h);
        r.f.palette.setViewSize(QSizeF(w, h));
        r.settle();
        return QTest::qWaitFor([&r, view] { return r.item(QString::fromLatin1(view)) != nullptr; });
    };
    auto placeOf = [&r](const char *list) {
        QQuickItem *item = r.item(QString::fromLatin1(list));
        return item ? item->property("contentY").toReal() - item->property("originY").toReal() : -1.0;
    };

    QVERIFY(turn(720, 1280, "homeMerav"));
    QQuickItem *content = r.item(QStringLiteral("homeContent"));
    QTRY_VERIFY(content->property("contentHeight").toReal() > 2 * content->height());
    QCOMPARE(placeOf("homeContent"), 0.0);
    // A drag up by 600 px.
    const QPoint from = content->mapToScene(QPointF(content->width() / 2, content->height() - 80)).toPoint();
    QTest::mousePress(r.f.window.get(), Qt::LeftButton, {}, from);
    for (int dy = 10; dy <= 600; dy += 10) {
        QTest::mouseMove(r.f.window.get(), from - QPoint(0, dy));
        QTest::qWait(8); // the drag's pace: the list reads its speed from the moves' times
    }
    QTest::mouseRelease(r.f.window.get(), Qt::LeftButton, {}, from - QPoint(0, 600));
    QTRY_VERIFY(!content->property("moving").toBool());
    r.settle();
    const qreal listPlace = placeOf("homeContent");
    QVERIFY(listPlace > 300);

    for (int round = 0; round < 2; ++round) {
        QVERIFY(turn(1280, 720, "homeZandu"));
        QTRY_COMPARE(placeOf("zdGrid"), gridPlace);
        QCOMPARE(s->place()->gridOffset(), gridPlace);
        QVERIFY(turn(720, 1280, "homeMerav"));
        QTRY_COMPARE(placeOf("homeContent"), listPlace);
    }

    // Back scrolls the shown grid to its top and focuses the Home tab; the next Back asks to
    // leave. The top is kept across the next switch.
    QVERIFY(turn(1280, 720, "homeZandu"));
    QTRY_COMPARE(placeOf("zdGrid"), gridPlace);
    s->onRemoteBack();
    QTRY_COMPARE(placeOf("zdGrid"), 0.0);
    QTRY_VERIFY(r.item(QStringLiteral("zdHomeTab"))->hasActiveFocus());
    QCOMPARE(r.exits, 0);
    s->onRemoteBack();
    QCOMPARE(r.exits, 1);
    QVERIFY(turn(720, 1280, "homeMerav"));
    QVERIFY(turn(1280, 720, "homeZandu"));
    r.settle();
    QCOMPARE(placeOf("zdGrid"), 0.0);

    // Scrolled again, then hidden by the Home tab and built again: Back asks to leave at once.
    s->goHome();
    QTRY_VERIFY(s->grid()->homeView());
    s->grid()->onCategoryTap(0);
    QTRY_VERIFY(r.item(QStringLiteral("zdGrid"))->isVisible());
    QTRY_VERIFY(r.item(QStringLiteral("zdCategory0"))->hasActiveFocus());
    for (int i = 0; i < 5; ++i) {
        r.f.click(Qt::Key_Down);
        r.settle();
    }
    QVERIFY(s->place()->gridOffset() > 300);
    QMetaObject::invokeMethod(r.item(QStringLiteral("zdHomeTab")), "tap");
    QTRY_VERIFY(s->grid()->homeView());
    QVERIFY(turn(720, 1280, "homeMerav"));
    QVERIFY(turn(1280, 720, "homeZandu"));
    QTRY_VERIFY(r.item(QStringLiteral("zdHomeTab"))->hasActiveFocus());
    r.settle();
    const qreal hidden = placeOf("zdGrid");
    const int asked = r.exits + r.f.quits;
    s->onRemoteBack();
    QCOMPARE(r.exits + r.f.quits, asked + 1);
    r.settle();
    QCOMPARE(placeOf("zdGrid"), hidden);
}

// The sidebar's user item and its user card push the account page, whose own sidebar has its
// user item focused; Back returns to the home.
void TstHomeZandu::sidebarUserOpensTheAccountPage_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("user item") << "sideUser";
    QTest::newRow("user card") << "userCard";
}

void TstHomeZandu::sidebarUserOpensTheAccountPage()
{
    QFETCH(QString, entry);
    ZanduRig r;
    QVERIFY(r.show(1920, 1080));
    QQuickItem *home = r.item(QStringLiteral("homeZandu"));
    QVERIFY(home);
    QQuickItem *target = findItem(home, entry);
    QVERIFY(target);
    r.f.navigator.setTransitionsEnabled(false); // a still page for the look
    QMetaObject::invokeMethod(target, "tap");
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("profile"));
    QTRY_VERIFY(r.item(QStringLiteral("profileZandu")));
    r.settle();
    QQuickItem *own = findItem(r.item(QStringLiteral("profileZandu")), QStringLiteral("sideUser"));
    QVERIFY(own);
    QTRY_VERIFY(own->hasActiveFocus());
    if (entry == QLatin1String("sideUser"))
        r.shot(QStringLiteral("to_profile"));
    r.f.click(Qt::Key_Escape);
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("home"));
}

QTEST_MAIN(TstHomeZandu)
#include "tst_home_zandu.moc"
