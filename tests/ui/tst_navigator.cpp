// The root navigator and the key router through a real (offscreen) window.
#include "quick_fixture.h"

using namespace vorlu;
using namespace vorlu::test;

class TstNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void dialogOverFullyRegisteredPage();
    void editableFieldMakesRouterInert();
    void backPopsThenHintThenQuit();
    void topRouteFollowsDuringTransitions();
    void dialogResultAndOwnClose();
    void routeGoneBeforeItsClose();
    void pageAboveClosedNamesThePage();
    void pageBelowHearsAfterTheClose_data();
    void pageBelowHearsAfterTheClose();
    void nonDismissibleRouteStays();
};

void TstNavigator::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

struct Calls
{
    QStringList log;
    RemoteHandlers all()
    {
        RemoteHandlers h;
        auto rec = [this](const char *n) { return [this, n] { log << QLatin1String(n); }; };
        h.onUp = rec("up");
        h.onDown = rec("down");
        h.onLeft = rec("left");
        h.onRight = rec("right");
        h.onOk = rec("ok");
        h.onBack = rec("back");
        h.onPlayPause = rec("play");
        h.onSeekFwd = rec("fwd");
        h.onSeekBack = rec("rew");
        return h;
    }
};

// A dialog over a page that registered all nine: the dialog gets arrows and OK; Back closes it.
void TstNavigator::dialogOverFullyRegisteredPage()
{
    UiFixture f;
    QVERIFY(f.show());
    QVERIFY(f.navigator.host());
    Route *page = f.navigator.push(uiQml("TestPage.qml"));
    QVERIFY(page);
    Calls calls;
    f.router.registerHandlers(page, calls.all());
    Route *dialog = f.navigator.open(uiQml("TestDialog.qml"));
    QVERIFY(dialog);
    QObject *popup = dialog->view();
    QVERIFY(f.navigator.isModalOnTop());
    QTRY_COMPARE(f.focusedName(), QStringLiteral("first"));

    for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right})
        f.click(k);
    f.click(Qt::Key_Return);
    QCOMPARE(popup->property("log").toString(), QStringLiteral("UDLR"));
    QCOMPARE(popup->property("okCount").toInt(), 1);
    QVERIFY(calls.log.isEmpty());

    f.click(Qt::Key_Escape);
    QVERIFY(calls.log.isEmpty());
    QCOMPARE(f.navigator.topRoute(), page);
    QVERIFY(!f.navigator.isModalOnTop());
    QTRY_VERIFY(!popup->property("visible").toBool());
    // The page's keys are back, and the focus is on the page again.
    f.click(Qt::Key_Up);
    f.click(Qt::Key_Escape);
    QCOMPARE(calls.log, (QStringList{"up", "back"}));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("button"));
}

// Editing text leaves the keys to the field; a read-only field does not.
void TstNavigator::editableFieldMakesRouterInert()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *page = f.navigator.push(uiQml("TestPage.qml"));
    Calls calls;
    f.router.registerHandlers(page, calls.all());
    auto *item = qobject_cast<QQuickItem *>(page->view());
    auto *edit = item->findChild<QQuickItem *>(QStringLiteral("edit"));
    auto *readOnly = item->findChild<QQuickItem *>(QStringLiteral("readonly"));
    edit->forceActiveFocus();
    QVERIFY(edit->hasActiveFocus());
    f.click(Qt::Key_Return);
    f.click(Qt::Key_Backspace);
    QVERIFY(calls.log.isEmpty());
    QCOMPARE(edit->property("text").toString(), QStringLiteral("ab"));

    readOnly->forceActiveFocus();
    f.click(Qt::Key_Return);
    f.click(Qt::Key_Backspace);
    QCOMPARE(calls.log, (QStringList{"ok", "back"}));
}

void TstNavigator::backPopsThenHintThenQuit()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(uiQml("TestPage.qml"), {{"label", "home"}});
    f.navigator.push(uiQml("TestPage.qml"), {{"label", "second"}});
    QCOMPARE(f.navigator.depth(), 2);
    f.click(Qt::Key_Escape);
    QCOMPARE(f.navigator.depth(), 1);
    QCOMPARE(f.navigator.topRoute(), home);
    QVERIFY(!f.snackBars.isShown());

    f.click(Qt::Key_Escape);
    QVERIFY(f.snackBars.isShown());
    QCOMPARE(f.snackBars.text(), QStringLiteral("چېكىنىش ئۈچۈن يەنە بىر قېتىم بېسىڭ"));
    auto *bar = f.host()->findChild<QQuickItem *>(QStringLiteral("snackBar"));
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(f.quits, 0);
    f.nowUs += 1'500'000;
    f.click(Qt::Key_Back);
    QCOMPARE(f.quits, 1);
    // The hint goes after its 2 s.
    f.clock.advance(2000);
    QVERIFY(!f.snackBars.isShown());
}

// topRoute and isModalOnTop change when an operation starts, also mid-transition.
void TstNavigator::topRouteFollowsDuringTransitions()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(uiQml("TestPage.qml"), {{"label", "home"}});
    QPointer<QObject> homeItem = home->view();
    Route *second = f.navigator.push(uiQml("TestPage.qml"), {{"label", "second"}});
    QPointer<QObject> secondItem = second->view();
    QCOMPARE(f.navigator.topRoute(), second);
    QVERIFY(f.host()->property("busy").toBool()); // the push transition runs
    f.navigator.pop();
    QCOMPARE(f.navigator.topRoute(), home);
    QVERIFY(!f.navigator.isModalOnTop());
    Route *dialog = f.navigator.open(uiQml("TestDialog.qml"));
    QCOMPARE(f.navigator.topRoute(), dialog);
    QVERIFY(f.navigator.isModalOnTop());
    f.navigator.pop();
    QCOMPARE(f.navigator.topRoute(), home);
    QVERIFY(!f.navigator.isModalOnTop());

    Route *replacement = f.navigator.replace(uiQml("TestPage.qml"), {{"label", "replacement"}});
    QCOMPARE(f.navigator.topRoute(), replacement);
    QCOMPARE(f.navigator.depth(), 1);
    QVERIFY(!f.navigator.isModalOnTop());
    QTRY_VERIFY(!f.host()->property("busy").toBool());
    QTRY_VERIFY(secondItem.isNull());
    QTRY_VERIFY(homeItem.isNull());
    QCOMPARE(f.host()->property("stackView").value<QObject *>()->property("depth").toInt(), 1);
    QTRY_COMPARE(f.focusedName(), QStringLiteral("button"));
}

void TstNavigator::dialogResultAndOwnClose()
{
    UiFixture f;
    QVERIFY(f.show());
    f.navigator.push(uiQml("TestPage.qml"));
    Route *dialog = f.navigator.open(uiQml("TestDialog.qml"));
    QVariant result;
    bool done = false;
    auto wait = [](Route *r, QVariant &out, bool &flag) -> QCoro::Task<void> {
        out = co_await r->result();
        flag = true;
    };
    auto task = wait(dialog, result, done);
    // The popup closes itself (as a barrier tap or its own button would): the route leaves at once.
    QMetaObject::invokeMethod(dialog->view(), "close");
    QVERIFY(!f.navigator.isModalOnTop());
    QTRY_VERIFY(done);
    QVERIFY(!result.isValid());

    Route *second = f.navigator.open(uiQml("TestDialog.qml"));
    bool done2 = false;
    QVariant result2;
    auto task2 = wait(second, result2, done2);
    QVERIFY(f.navigator.close(second->view(), 42));
    QTRY_VERIFY(done2);
    QCOMPARE(result2.toInt(), 42);
}

// A route deleted unclosed (its navigator went first) must not leave its awaiter suspended
// for ever: it goes on, later, with no result.
void TstNavigator::routeGoneBeforeItsClose()
{
    auto *route = new Route(Route::Kind::Page, QStringLiteral("gone"));
    QVariant result = 1;
    bool done = false;
    auto wait = [](Route *r, QVariant &out, bool &flag) -> QCoro::Task<void> {
        out = co_await r->result();
        flag = true;
    };
    auto task = wait(route, result, done);
    delete route;
    QVERIFY(!done);
    QTRY_VERIFY(done);
    QVERIFY(!result.isValid());
}

void TstNavigator::pageAboveClosedNamesThePage()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *home = f.navigator.push(uiQml("TestPage.qml"), {}, {{"name", "home"}});
    QSignalSpy shownAgain(f.navigator.routeObserver(), &RouteObserver::didPopNext);
    f.navigator.push(uiQml("TestPage.qml"), {}, {{"name", "detail"}});
    f.navigator.open(uiQml("TestDialog.qml"));
    f.navigator.pop(); // a dialog closing is not a page closing
    QCOMPARE(shownAgain.count(), 0);
    f.navigator.pop();
    QCOMPARE(shownAgain.count(), 1);
    QCOMPARE(shownAgain.at(0).at(0).value<Route *>(), home);
    QCOMPARE(shownAgain.at(0).at(1).toString(), QStringLiteral("detail"));
}

// The page below hears of a closed page only after that page has closed (and so has stored
// what it keeps as it goes), by Back and when a page is replaced from under the pages above.
void TstNavigator::pageBelowHearsAfterTheClose_data()
{
    QTest::addColumn<bool>("replaced");
    QTest::newRow("popped") << false;
    QTest::newRow("closed by a replace below it") << true;
}

void TstNavigator::pageBelowHearsAfterTheClose()
{
    QFETCH(bool, replaced);
    UiFixture f;
    QVERIFY(f.show());
    f.navigator.push(uiQml("TestPage.qml"), {}, {{"name", "home"}});
    Route *middle = f.navigator.push(uiQml("TestPage.qml"), {}, {{"name", "middle"}});
    Route *top = f.navigator.push(uiQml("TestPage.qml"), {}, {{"name", "top"}});
    QStringList order;
    connect(top, &Route::finished, this, [&] { order << QStringLiteral("closed"); });
    connect(f.navigator.routeObserver(), &RouteObserver::didPopNext, this,
            [&](Route *route) { order << QStringLiteral("told ") + route->name(); });
    if (replaced)
        QVERIFY(f.navigator.replacePage(middle, uiQml("TestPage.qml"), {}, {.name = "other"}));
    else
        f.navigator.pop();
    QCOMPARE(order.value(0), QStringLiteral("closed"));
    QCOMPARE(order.value(1), QStringLiteral("told middle"));
}

// A route that may not be dismissed stays on Back and Escape; its own close still works.
void TstNavigator::nonDismissibleRouteStays()
{
    UiFixture f;
    QVERIFY(f.show());
    f.navigator.push(uiQml("TestPage.qml"));
    Route *dialog = f.navigator.open(uiQml("TestDialog.qml"), {}, {{"dismissible", false}});
    QTRY_COMPARE(f.focusedName(), QStringLiteral("first"));
    f.click(Qt::Key_Escape);
    f.click(Qt::Key_Back);
    QCOMPARE(f.navigator.topRoute(), dialog);
    QVERIFY(f.navigator.isModalOnTop());
    QVERIFY(dialog->view()->property("visible").toBool());
    QVERIFY(f.navigator.close(dialog, true));
    QVERIFY(!f.navigator.isModalOnTop());
}

QTEST_MAIN(TstNavigator)
#include "tst_navigator.moc"
