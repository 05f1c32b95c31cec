// The favourites and watch-history pages under a real display on the real stores: screenshots
// of both pages in both layouts, with entries and empty (build/screenshots); the Zandu long
// press asks to delete one entry, an outside tap changes nothing, "جەزملەش" deletes it.
#include "fake_account_backends.h"
#include "quick_fixture.h"
#include "screens/shared/screen_pages.h"
#include "screenshot.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "widgets/kit/app_fonts.h"

// Opens the two library pages from their compiled-in QML in a real window and checks what they
// show and how they answer a pointer or a remote. Each test builds its own rig, so stores, clock
// and navigation start afresh. Entries go into the stores before the page is pushed, then the test
// finds items by object name and sends keys, clicks or direct signal calls. Page loads, dialogs
// and deletions finish later, so most outcomes are polled instead of read once.
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Joins the window fixture to real stores on temporary settings. Member order matters: the
// services are built from the fixture's clock and the settings, so both must come before them, and
// they are destroyed after them.
struct LibraryRig
{
    KitFixture f;
    TempSettings settings;
    FakeFavoriteBackend favoriteBackend{f.clock};
    FavoriteService favorites{*settings, favoriteBackend, f.clock};
    HistoryService history{*settings, f.clock};

    // The context keeps the addresses of this rig's own members, so it is filled in here, before
    // show() pushes a page that reads it.
    LibraryRig()
    {
        f.context.favorites = &favorites;
        f.context.history = &history;
    }
    // Puts the same five titles in both stores, so one test body can serve either page. Entry i
    // gets id i and episode index i with a label one higher: i = 0 is labelled 第1集, i = 4 is 第5集.
    void fill()
    {
        static const char *const names[]
            = {"星际旅途", "长城往事", "Qeshqer Hikayisi", "海边的夏天", "小小探险家"};
        for (int i = 0; i < 5; ++i) {
            VodModel v(QString::number(i), QString::fromUtf8(names[i]), {});
            v.sourceName = QStringLiteral("Demo");
            startDetached(favorites.addFavorite(v));
            startDetached(history.addHistory(v, i, QStringLiteral("第%1集").arg(i + 1), 0.3));
            // Moves the fake time on between entries so that no two are added at the same moment.
            f.clock.advance(60'000);
        }
        // The adds were started detached; delivering the queued calls lets their queued steps run
        // before a page is opened.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
    // Sizes the window first and pushes the page second, so the page is created at its final size
    // and layout. Returns false when the window does not show, does not reach the size or the
    // navigation does not finish; callers wrap it in QVERIFY.
    bool show(const char *page, int w, int h)
    {
        if (!f.show())
            return false;
        f.window->resize(w, h);
        f.palette.setViewSize(QSizeF(w, h));
        // A real window system applies a resize later, so the content item has to report exactly
        // the wanted size before going on.
        if (!QTest::qWaitFor([&] { return f.window->contentItem()->size() == QSizeF(w, h); }))
            return false;
        f.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/") + QLatin1String(page)));
        return f.waitForNavigation();
    }
    // Searches again on each call, so a polling check can catch an item that is created later.
    QQuickItem *item(const QString &name) const { return findItem(f.window->contentItem(), name); }
    void shot(const QString &name) { SCREENSHOT(f.window.get(), QStringLiteral("library_") + name); }
};

} // namespace

class TstLibraryViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void pages_data();
    void pages();
    void zanduLongPressDeletesOne();
    void zanduKeyWalk_data();
    void zanduKeyWalk();
    void zanduTopBarOpensTheAccountPage_data();
    void zanduTopBarOpensTheAccountPage();
};

void TstLibraryViews::initTestCase()
{
    // A failure here makes Qt Test skip all the test functions.
    QVERIFY(useApplicationLook());
}

// Two pages, filled or empty, at three sizes give twelve rows. The test takes the layout from the
// size alone: w > h means landscape.
void TstLibraryViews::pages_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("filled");
    for (const char *page : {"FavoriteScreen.qml", "HistoryScreen.qml"}) {
        for (bool filled : {true, false}) {
            QTest::addRow("%s portrait %s", page, filled ? "filled" : "empty")
                << page << 720 << 1280 << filled;
            QTest::addRow("%s landscape %s", page, filled ? "filled" : "empty")
                << page << 1920 << 1080 << filled;
            QTest::addRow("%s landscape 1280 %s", page, filled ? "filled" : "empty")
                << page << 1280 << 720 << filled;
        }
    }
}

void TstLibraryViews::pages()
{
    QFETCH(QString, page);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, filled);
    LibraryRig r;
    if (filled)
        r.fill();
    QVERIFY(r.show(page.toLatin1().constData(), w, h));
    // Waits for the item to exist, as the next line dereferences it. It exists with entries too;
    // only its visibility changes.
    QTRY_VERIFY(r.item(QStringLiteral("libraryEmpty")));
    QTRY_COMPARE(r.item(QStringLiteral("libraryEmpty"))->isVisible(), !filled);
    QCOMPARE(r.item(QStringLiteral("libraryClear"))->isVisible(), filled);
    if (filled && w > h) {
        // The clear button keeps apart from the clock, also focused (grown).
        QQuickItem *clear = r.item(QStringLiteral("libraryClear"));
        clear->forceActiveFocus();
        QVERIFY(waitForStill(r.f.window.get())); // grown
        // Joins the button's rectangle with those of its direct children, which may reach beyond
        // it. Mapping to the scene includes the scale of a grown button and makes the result
        // comparable with the clock's rectangle.
        QRectF drawn = clear->mapRectToScene(QRectF(0, 0, clear->width(), clear->height()));
        for (QQuickItem *child : clear->childItems())
            drawn |= child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        // Looks for the clock inside the trailing group only. A missing group leaves the pointer
        // null, which the next check reports instead of crashing.
        QQuickItem *trailing = findItem(r.f.window->contentItem(), QStringLiteral("topTrailing"));
        QQuickItem *clock = trailing ? findItem(trailing, QStringLiteral("clock")) : nullptr;
        QVERIFY(clock);
        const QRectF time = clock->mapRectToScene(QRectF(0, 0, clock->width(), clock->height()));
        // Widens the button by 6 on the left and right only. With its right edge at 300, a clock
        // starting at 305 fails and one starting at 306 passes, since touching edges do not
        // intersect.
        QVERIFY2(!drawn.adjusted(-6, 0, 6, 0).intersects(time),
                 qPrintable(QDebug::toString(drawn) + QDebug::toString(time)));
    }
    if (filled && w > h && page == u"HistoryScreen.qml") {
        // The episode label (第1集) stands over the card's title line, never on it.
        for (int i = 0; i < 5; ++i) {
            QQuickItem *card = r.item(QStringLiteral("libraryCard%1").arg(i));
            QVERIFY(card);
            // The episode label is searched from the card's parent, the title from the card
            // itself.
            QQuickItem *cell = card->parentItem();
            QQuickItem *label = findItem(cell, QStringLiteral("libraryEpisode"));
            QQuickItem *title = findItem(card, QStringLiteral("title"));
            QVERIFY(label && title && label->isVisible());
            const QRectF l = label->mapRectToScene(QRectF(0, 0, label->width(), label->height()));
            const QRectF t = title->mapRectToScene(QRectF(0, 0, title->width(), title->height()));
            // Half a pixel is allowed for rounding: with the title's top at 200, a label ending at
            // 200.4 passes and one at 200.6 fails.
            QVERIFY2(l.bottom() <= t.top() + 0.5, qPrintable(QDebug::toString(l) + QDebug::toString(t)));
        }
    }
    // Gives names such as HistoryScreen_zandu_items_1920. The width keeps the two landscape sizes
    // from overwriting each other's picture.
    r.shot(QStringLiteral("%1_%2_%3_%4")
               .arg(page.chopped(4), w > h ? "zandu" : "merav", filled ? "items" : "empty")
               .arg(w));
}

void TstLibraryViews::zanduLongPressDeletesOne()
{
    LibraryRig r;
    r.fill();
    QVERIFY(r.show("FavoriteScreen.qml", 1920, 1080));
    QTRY_VERIFY(r.item(QStringLiteral("libraryCard1")));
    QQuickItem *card = r.item(QStringLiteral("libraryCard1"));
    // The card's long-press handler, as the pointer gesture ends in it.
    const auto longPress = [](QQuickItem *target) {
        // A handler is a plain QObject and not a visual item, so findChild is used here. Emitting
        // its signal directly avoids holding the pointer for the real press time.
        QObject *handler = target->findChild<QObject *>(QStringLiteral("libraryLongPress"));
        QVERIFY(handler);
        QMetaObject::invokeMethod(handler, "longPressed");
    };
    longPress(card);
    QTRY_VERIFY(r.item(QStringLiteral("confirmText")));
    // Only the start and end of the question are compared, so the test does not depend on which
    // title is second in the list.
    const QString name = r.item(QStringLiteral("confirmText"))->property("content").toString();
    QVERIFY2(name.startsWith(QStringLiteral("«")) && name.endsWith(QStringLiteral("» نى ئۆچۈرەمسىز؟")),
             qPrintable(name));
    r.shot(QStringLiteral("zandu_confirm"));
    // An outside tap closes it with nothing deleted.
    QTest::mouseClick(r.f.window.get(), Qt::LeftButton, {}, QPoint(20, 1060));
    // The count is 5 before the tap as well, so the dialog must be gone and the navigation
    // finished before the count proves anything.
    QTRY_VERIFY(!r.f.navigator.isModalOnTop());
    QVERIFY(r.f.waitForNavigation());
    QTRY_COMPARE(
        findItem(r.f.window->contentItem(), QStringLiteral("libraryGrid"))->property("count").toInt(), 5);
    // Again, and "جەزملەش".
    longPress(card);
    QTRY_VERIFY(r.item(QStringLiteral("confirmOk")));
    QMetaObject::invokeMethod(r.item(QStringLiteral("confirmOk")), "activated");
    QTRY_COMPARE(
        findItem(r.f.window->contentItem(), QStringLiteral("libraryGrid"))->property("count").toInt(), 4);
}

void TstLibraryViews::zanduKeyWalk_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("favourites") << QStringLiteral("FavoriteScreen.qml");
    QTest::newRow("history") << QStringLiteral("HistoryScreen.qml");
}

// The remote alone: back focused at open, Down to the first card, Enter opens its detail page,
// Back returns to a reloaded list; the clear button asks with the focus on the safe choice.
void TstLibraryViews::zanduKeyWalk()
{
    QFETCH(QString, page);
    LibraryRig r;
    // Replaces the detail page before the library page opens; the object name checked after Enter
    // belongs to this simple page.
    r.f.context.pages.insert(ScreenPage::Detail, kitQml("TitlePage.qml"));
    r.fill();
    QVERIFY(r.show(page.toLatin1().constData(), 1920, 1080));
    QQuickItem *grid = r.item(QStringLiteral("libraryGrid"));
    QTRY_COMPARE(grid->property("count").toInt(), 5);
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("topBack"));
    r.f.click(Qt::Key_Down);
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("libraryCard0"));
    // Depths are compared with this starting value, so the test does not rely on how many pages
    // the fixture opened.
    const int depth = r.f.navigator.depth();
    r.f.click(Qt::Key_Return);
    QTRY_COMPARE(r.f.navigator.depth(), depth + 1);
    QCOMPARE(r.f.navigator.topRoute()->view()->objectName(), QStringLiteral("titlePage"));
    // Meanwhile the stores change; Back returns and the page shows the reloaded list.
    VodModel added(QStringLiteral("99"), QStringLiteral("Altay Snow"), {});
    added.sourceName = QStringLiteral("Demo");
    // Adds to both stores because the row decides which page is open: either way 5 entries become
    // 6, and the grid can show the sixth only after a reload.
    startDetached(r.favorites.addFavorite(added));
    startDetached(r.history.addHistory(added, 0, QStringLiteral("第1集"), 0.1));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    r.f.click(Qt::Key_Escape);
    QTRY_COMPARE(r.f.navigator.depth(), depth);
    QTRY_COMPARE(grid->property("count").toInt(), 6);

    // To the clear button, Enter: the dialog with "بىكار قىلىش" focused; Enter keeps all.
    QQuickItem *clear = r.item(QStringLiteral("libraryClear"));
    // Up to the top bar, then along it away from back (the trailing end, leftwards here).
    QStringList walked;
    // Goes Up while a card has the focus and Left once on the bar. The limit of 8 moves turns an
    // unreachable button into a failure that lists the names walked through.
    for (int i = 0; i < 8 && r.f.focused() != clear; ++i) {
        r.f.keyMovesFocus(r.f.focusedName().startsWith(QStringLiteral("libraryCard")) ? Qt::Key_Up
                                                                                      : Qt::Key_Left);
        walked << r.f.focusedName();
    }
    QVERIFY2(r.f.focused() == clear, qPrintable(walked.join(u' ')));
    r.f.click(Qt::Key_Return);
    QTRY_VERIFY(r.f.navigator.isModalOnTop());
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("confirmCancel"));
    r.f.click(Qt::Key_Return);
    QTRY_VERIFY(!r.f.navigator.isModalOnTop());
    // The count was 6 already, so polling it would pass at once; waiting for the navigation first
    // gives a wrongful clear time to show.
    QVERIFY(r.f.waitForNavigation());
    QCOMPARE(grid->property("count").toInt(), 6);
    // Again, an arrow to "جەزملەش", Enter: the empty text, no clear button.
    QTRY_VERIFY(r.f.focused() == clear);
    r.f.click(Qt::Key_Return);
    QTRY_COMPARE(r.f.focusedName(), QStringLiteral("confirmCancel"));
    // Tries Left and then, if the focus is not yet on the confirm button, Right, so the test does
    // not fix the order of the two buttons.
    for (int i = 0; i < 2 && r.f.focusedName() != QStringLiteral("confirmOk"); ++i)
        r.f.click(i == 0 ? Qt::Key_Left : Qt::Key_Right);
    QCOMPARE(r.f.focusedName(), QStringLiteral("confirmOk"));
    r.f.click(Qt::Key_Return);
    QTRY_VERIFY(!r.f.navigator.isModalOnTop());
    QTRY_VERIFY(r.item(QStringLiteral("libraryEmpty"))->isVisible());
    QVERIFY(!clear->isVisible());
}

// The landscape top bar's mine button pushes the account page, on both pages.
void TstLibraryViews::zanduTopBarOpensTheAccountPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("favourites") << "FavoriteScreen.qml";
    QTest::newRow("history") << "HistoryScreen.qml";
}

// Runs with empty stores, as the top bar is needed and no entries are. The check reads the route's
// name, so it holds whichever QML file is registered for the account page.
void TstLibraryViews::zanduTopBarOpensTheAccountPage()
{
    QFETCH(QString, page);
    LibraryRig r;
    r.f.context.pages.insert(ScreenPage::Profile, kitQml("PlainPage.qml"));
    QVERIFY(r.show(page.toUtf8().constData(), 1920, 1080));
    QVERIFY(r.item(QStringLiteral("topMine")));
    QMetaObject::invokeMethod(r.item(QStringLiteral("topMine")), "tap");
    QTRY_COMPARE(r.f.navigator.topRoute()->name(), QStringLiteral("profile"));
}

QTEST_MAIN(TstLibraryViews)
#include "tst_library_views.moc"
