// The kit in a real (offscreen) window: the frame scheduler, keys owned by a state across a
// layout switch and a replace, how QML reaches its screen context, and the navigator seam's
// rules on the real Navigator and on the fake.
#include "fake_navigator.h"
#include "log_capture.h"
#include "quick_fixture.h"
#include "utils/logging.h"
#include "widgets/kit/screen_state.h"
#include "widgets/zandu/zandu.h"

#include <QPointer>
#include <QQmlContext>
#include <QQmlListReference>

using namespace vorlu;
using namespace vorlu::test;

// The state of KitPage.qml: its OK key counts, registered once the page is being built.
class KeysState : public ScreenState
{
    Q_OBJECT
    Q_PROPERTY(QString name MEMBER name FINAL)
    Q_PROPERTY(int okCount MEMBER okCount FINAL)
public:
    using ScreenState::ScreenState;
    QString name;
    int okCount = 0;
    bool hadContextAtReady = false;

protected:
    void ready() override
    {
        hadContextAtReady = context() != nullptr && route() != nullptr;
        registerRemote({.onOk = [this] { ++okCount; }});
    }
};

class TstScreenViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void afterNextFrameRunsOnceAfterAFrame();
    void afterNextFrameDroppedWithItsContext();
    void afterNextFrameWaitsForAWindow();
    void keysSurviveALayoutSwitchAndGoAtClose();
    void replacingAPageKeepsTheNewPagesKeys();
    void closingPageTakesNoFocus();
    void sizelessItemKeepsTheWindowsLayout();
    void focusedCardGrowsInPlaceAfterItsPageSlidesIn();
    void qmlReachesThePagesContext();
    void itemOutsideAnyReadsNull();
    void seamRules_data();
    void seamRules();
    void overlayEntries();
};

void TstScreenViews::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    qmlRegisterType<KeysState>("VorluKitTest", 1, 0, "KeysState");
}

namespace {

void deliver()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

QQuickItem *pageItem(Route *route)
{
    return route ? qobject_cast<QQuickItem *>(route->view()) : nullptr;
}

KeysState *stateOf(Route *route)
{
    QQuickItem *page = pageItem(route);
    return page ? page->findChild<KeysState *>(QStringLiteral("state")) : nullptr;
}

} // namespace

void TstScreenViews::afterNextFrameRunsOnceAfterAFrame()
{
    KitFixture f;
    QVERIFY(f.show());
    int runs = 0;
    afterNextFrame(f.window->contentItem(), [&] { ++runs; });
    QCOMPARE(runs, 0); // never inside the call
    QTRY_COMPARE(runs, 1);
    // Later frames do not run it again.
    WAIT_FRAMES(f.window.get(), 3);
    QCOMPARE(runs, 1);
}

void TstScreenViews::afterNextFrameDroppedWithItsContext()
{
    KitFixture f;
    QVERIFY(f.show());
    int runs = 0;
    auto *item = new QQuickItem(f.window->contentItem());
    afterNextFrame(item, [&] { ++runs; });
    delete item;
    // A frame that would have run it, and a step asked after it that marks that frame.
    bool later = false;
    afterNextFrame(f.window->contentItem(), [&] { later = true; });
    QTRY_VERIFY(later);
    WAIT_FRAMES(f.window.get(), 2);
    QCOMPARE(runs, 0);
}

// Asked for before its item has a window (a state's constructor), the step runs after that
// window's first frame once the item joins it.
void TstScreenViews::afterNextFrameWaitsForAWindow()
{
    KitFixture f;
    QVERIFY(f.show());
    int runs = 0;
    auto *item = new QQuickItem;
    afterNextFrame(item, [&] { ++runs; });
    WAIT_FRAMES(f.window.get(), 3); // frames of a window the item is not in
    QCOMPARE(runs, 0);
    item->setParentItem(f.window->contentItem());
    QTRY_COMPARE(runs, 1);
    WAIT_FRAMES(f.window.get(), 2);
    QCOMPARE(runs, 1);
    delete item;
}

void TstScreenViews::keysSurviveALayoutSwitchAndGoAtClose()
{
    KitFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(kitQml("KitPage.qml"), {{"label", "home"}});
    Route *a = f.navigator.push(kitQml("KitPage.qml"), {{"label", "a"}});
    QVERIFY(home && a);
    KeysState *state = stateOf(a);
    QVERIFY(state);
    QVERIFY(state->hadContextAtReady);
    QCOMPARE(f.router.registrationCount(), 2);
    f.click(Qt::Key_Return);
    QCOMPARE(state->okCount, 1);

    // The window turns portrait: the host builds the other view; the state's keys stay.
    QQuickItem *page = pageItem(a);
    QVERIFY(findItem(page, QStringLiteral("zanduView")));
    page->setProperty("zandu", false);
    QTRY_VERIFY(findItem(page, QStringLiteral("meravView")));
    QVERIFY(!findItem(page, QStringLiteral("zanduView")));
    QCOMPARE(f.router.registrationCount(), 2);
    f.click(Qt::Key_Return);
    QCOMPARE(state->okCount, 2);
    QCOMPARE(stateOf(home)->okCount, 0);

    f.navigator.pop();
    QCOMPARE(f.router.registrationCount(), 1);
    f.click(Qt::Key_Return);
    QCOMPARE(stateOf(home)->okCount, 1);
}

// A page the stack lets go of builds its other view as its size goes (an autofocus in it):
// the page below keeps the focus all the same.
void TstScreenViews::closingPageTakesNoFocus()
{
    KitFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(kitQml("KitPage.qml"), {{"label", "home"}});
    Route *a = f.navigator.push(kitQml("KitPage.qml"), {{"label", "a"}});
    QVERIFY(home && a);
    QQuickItem *below = pageItem(home);
    const QPointer<QQuickItem> closing = pageItem(a);
    f.navigator.pop();
    QTRY_VERIFY(below->hasActiveFocus());
    // Still there while it goes (deleted later).
    QVERIFY(closing);
    QQuickItem *inside = findItem(closing, QStringLiteral("deep"));
    QVERIFY(inside);
    inside->forceActiveFocus();
    QTRY_VERIFY(below->hasActiveFocus());
    QVERIFY(!inside->hasActiveFocus());
}

// An item with no size yet or any more (a page leaving the stack) gets the window's layout,
// not the one its empty shape would pick.
void TstScreenViews::sizelessItemKeepsTheWindowsLayout()
{
    ZDPalette palette{nullptr};
    palette.setViewSize({1280, 720});
    QVERIFY(palette.zanduMode());
    QVERIFY(palette.isZanduModeFor(0, 720));
    QVERIFY(palette.isZanduModeFor(0, 0));
    QVERIFY(!palette.isZanduModeFor(720, 1280));
    palette.setViewSize({720, 1280});
    QVERIFY(!palette.isZanduModeFor(0, 0));
    QVERIFY(palette.isZanduModeFor(1280, 720));
}

// A page takes the focus back while the stack view still holds it off the window, then slides
// it in: the focused card grows from its corner inside its clipping panel, where it sits.
void TstScreenViews::focusedCardGrowsInPlaceAfterItsPageSlidesIn()
{
    KitFixture f;
    QVERIFY(f.show());
    QQmlComponent c(&f.engine);
    c.setData(R"(
import QtQuick
import Vorlu.Widgets
FocusScope {
    x: 1280; width: 1280; height: 720
    Item {
        objectName: "panel"; clip: true; x: 100; y: 40; width: 600; height: 300
        ZDCardFocus { objectName: "card"; width: 280; height: 110 }
    }
})",
              QUrl());
    std::unique_ptr<QQuickItem> page(qobject_cast<QQuickItem *>(c.create()));
    QVERIFY2(page, qPrintable(c.errorString()));
    page->setParentItem(f.window->contentItem());
    QQuickItem *panel = findItem(page.get(), QStringLiteral("panel"));
    QQuickItem *card = findItem(page.get(), QStringLiteral("card"));
    QVERIFY(panel && card);
    QQuickItem *grown = nullptr; // the card's part that carries the growth
    for (QQuickItem *child : card->childItems()) {
        if (QQmlListReference(child, "transform").count() > 0)
            grown = child;
    }
    QVERIFY(grown);
    card->forceActiveFocus();
    QTRY_VERIFY(card->hasActiveFocus());
    WAIT_FRAMES(page->window(), 2); // the growth has begun where the page stood
    page->setX(0);
    QVERIFY(waitForStill(page->window())); // and has ended
    const QRectF drawn = grown->mapRectToScene(QRectF(0, 0, grown->width(), grown->height()));
    const QRectF room = panel->mapRectToScene(QRectF(0, 0, panel->width(), panel->height()));
    QVERIFY2(drawn.width() > grown->width() + 5, "grown");
    QVERIFY2(qAbs(drawn.left() - room.left()) < 1.5 && qAbs(drawn.top() - room.top()) < 1.5,
             qPrintable(QStringLiteral("drawn at %1,%2").arg(drawn.left()).arg(drawn.top())));
}

// B replaces A: B's state registers while B is made, before A's close; A's close removes
// A's handle only.
void TstScreenViews::replacingAPageKeepsTheNewPagesKeys()
{
    KitFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("KitPage.qml"), {{"label", "home"}});
    Route *a = f.navigator.push(kitQml("KitPage.qml"), {{"label", "a"}});
    QPointer<KeysState> stateA = stateOf(a);
    QCOMPARE(f.router.registrationCount(), 2);
    Route *b = f.navigator.replace(kitQml("KitPage.qml"), {{"label", "b"}});
    KeysState *stateB = stateOf(b);
    QVERIFY(stateB && stateB->hadContextAtReady);
    QVERIFY(!stateA || !stateA->isShown());
    QCOMPARE(f.router.registrationCount(), 2);
    f.click(Qt::Key_Return);
    QCOMPARE(stateB->okCount, 1);
    if (stateA)
        QCOMPARE(stateA->okCount, 0);
}

void TstScreenViews::qmlReachesThePagesContext()
{
    KitFixture f;
    QVERIFY(f.show());
    Route *page = f.navigator.push(kitQml("KitPage.qml"));
    QQuickItem *deep = findItem(pageItem(page), QStringLiteral("deep"));
    QVERIFY(deep);
    QCOMPARE(deep->property("ctx").value<QObject *>(), &f.context);
    QCOMPARE(ScreenContext::of(deep), &f.context);

    // A dialog opened from the page: its content lies under the popup's own item, not the page.
    Route *dialog = f.navigator.open(kitQml("KitDialog.qml"));
    QVERIFY(dialog);
    auto *inner = dialog->view()->findChild<QQuickItem *>(QStringLiteral("dialogInner"));
    QVERIFY(inner);
    QCOMPARE(inner->property("ctx").value<QObject *>(), &f.context);
    // A sheet's state knows its context and its own route while the sheet is being made.
    auto *sheetState = dialog->view()->findChild<KeysState *>(QStringLiteral("sheetState"));
    QVERIFY(sheetState);
    QVERIFY(sheetState->hadContextAtReady);
    QCOMPARE(sheetState->route(), dialog);
    QVERIFY(sheetState->isShown());
    f.navigator.pop();
    QVERIFY(!sheetState->isShown());

    // An opener's own context travels with the dialog.
    ScreenContext sheetContext;
    Route *sheet
        = f.navigator.open(kitQml("KitDialog.qml"), {},
                           {{"kind", "sheet"}, {"context", QVariant::fromValue<QObject *>(&sheetContext)}});
    inner = sheet->view()->findChild<QQuickItem *>(QStringLiteral("dialogInner"));
    QCOMPARE(inner->property("ctx").value<QObject *>(), &sheetContext);
    f.navigator.pop();
}

void TstScreenViews::itemOutsideAnyReadsNull()
{
    KitFixture f;
    QVERIFY(f.show());
    LogCapture logs;
    QQmlComponent c(&f.engine, kitQml("Outside.qml"));
    std::unique_ptr<QQuickItem> outside(qobject_cast<QQuickItem *>(c.create()));
    QVERIFY(outside);
    QCOMPARE(outside->property("ctx").value<QObject *>(), nullptr);
    QVERIFY(logs.contains(QStringLiteral("no screen context")));

    // Moved into a page, it reads the page's.
    Route *page = f.navigator.push(kitQml("KitPage.qml"));
    outside->setParentItem(pageItem(page));
    QCOMPARE(outside->property("ctx").value<QObject *>(), &f.context);
    outside->setParentItem(nullptr);
}

// The seam's rules, on the real navigator (offscreen) and on the fake.
void TstScreenViews::seamRules_data()
{
    QTest::addColumn<bool>("real");
    QTest::newRow("Navigator") << true;
    QTest::newRow("FakeNavigator") << false;
}

void TstScreenViews::seamRules()
{
    QFETCH(bool, real);
    KitFixture f;
    FakeNavigator fake;
    QQuickItem home;
    ScreenNavigator *nav = &fake;
    if (real) {
        QVERIFY(f.show());
        nav = &f.navigator;
    } else {
        fake.addPage(&home);
    }
    if (real)
        nav->push(kitQml("KitPage.qml"));

    const QUrl dialogUrl = real ? kitQml("KitDialog.qml") : QUrl(QStringLiteral("KitDialog.qml"));
    auto awaitOpen = [&](std::optional<QVariant> &out) {
        startDetached([](ScreenNavigator *n, QUrl url, std::optional<QVariant> &o) -> QCoro::Task<void> {
            o = co_await n->openForResult(url);
        }(nav, dialogUrl, out));
    };

    // Closed with a result: the awaiter has it as soon as the close starts.
    std::optional<QVariant> result;
    awaitOpen(result);
    Route *route = nav->topRoute();
    QVERIFY(route && !route->isFullPage());
    QVERIFY(!result);
    QVERIFY(nav->close(route, 42));
    // Awaiters resume through a queued call: the next turn of the event loop has it.
    deliver();
    QVERIFY(result);
    QCOMPARE(result->toInt(), 42);
    // Closing a route that is closed answers false.
    QVERIFY(!nav->close(route, 43));

    // Back closes it without a result.
    result.reset();
    awaitOpen(result);
    route = nav->topRoute();
    if (real) {
        f.click(Qt::Key_Escape);
    } else {
        QVERIFY(nav->maybePop());
    }
    deliver();
    QVERIFY(result);
    QVERIFY(!result->isValid());

    // A barrier tap closes it without a result.
    result.reset();
    awaitOpen(result);
    route = nav->topRoute();
    if (real) {
        QTRY_VERIFY(route->view()->property("opened").toBool());
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, QPoint(20, 20));
    } else {
        fake.complete(route);
    }
    QTRY_VERIFY(result.has_value());
    QVERIFY(!result->isValid());

    // No route made: none at once.
    result.reset();
    if (!real)
        fake.refused << QStringLiteral("Missing.qml");
    startDetached([](ScreenNavigator *n, QUrl url, std::optional<QVariant> &o) -> QCoro::Task<void> {
        o = co_await n->openForResult(url);
    }(nav, real ? kitQml("Missing.qml") : QUrl(QStringLiteral("Missing.qml")), result));
    deliver();
    QVERIFY(result);
    QVERIFY(!result->isValid());
}

void TstScreenViews::overlayEntries()
{
    KitFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("KitPage.qml"));
    const auto handle = f.navigator.insertOverlay(kitQml("Banner.qml"), {{"width", 320}});
    QVERIFY(handle != 0);
    QQuickItem *banner = findItem(f.host(), QStringLiteral("banner"));
    QVERIFY(banner);
    QCOMPARE(banner->width(), 320.0);
    QCOMPARE(banner->property("ctx").value<QObject *>(), &f.context);
    // Above every page: a page pushed later stays below it.
    f.navigator.push(kitQml("KitPage.qml"));
    QCOMPARE(findItem(f.host(), QStringLiteral("banner")), banner);
    QPointer<QQuickItem> gone = banner;
    f.navigator.removeOverlay(handle);
    QVERIFY(!banner->isVisible());
    f.navigator.removeOverlay(handle);
    QTRY_VERIFY(!gone);
    QCOMPARE(f.navigator.overlayCount(), 0);

    FakeNavigator fake;
    const auto h = fake.insertOverlay(QUrl(QStringLiteral("Banner.qml")));
    fake.removeOverlay(h);
    fake.removeOverlay(h);
    QCOMPARE(fake.overlayLog, (QStringList{"insert Banner.qml 1", "remove 1"}));
}

QTEST_MAIN(TstScreenViews)
#include "tst_screen_views.moc"
