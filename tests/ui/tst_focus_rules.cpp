// The focus rules every route gets from the navigation layer, on a right-to-left page that
// focuses nothing itself: the first arrow enters from its edge; a lost control hands the
// focus to the nearest control of its group, else to the page's first control; a page shown
// again gets its focus back; a switch into the landscape layout focuses the first control;
// rows scroll the focused item in by the least movement and a short row rests at the right.
#include "quick_fixture.h"

using namespace vorlu;
using namespace vorlu::test;

namespace {

QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

struct RulesPage
{
    UiFixture f;
    QQuickItem *page = nullptr;

    bool open()
    {
        if (!f.show())
            return false;
        f.palette.setViewSize(QSizeF(1280, 720));
        Route *route = f.navigator.push(uiQml("FocusRulesPage.qml"));
        page = route ? qobject_cast<QQuickItem *>(route->view()) : nullptr;
        return page && f.waitForNavigation() && waitForFrames(f.window.get(), 2);
    }
    QQuickItem *item(const char *name) const { return findItem(page, QLatin1String(name)); }
    // Lets the focus keeper's step after the next frame run.
    void settle() { QVERIFY(waitForFrames(f.window.get(), 2)); }
};

} // namespace

class TstFocusRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void firstArrowEntersFromItsEdge_data();
    void firstArrowEntersFromItsEdge();
    void lostControlHandsTheFocusOn_data();
    void lostControlHandsTheFocusOn();
    void focusMovedOnPurposeIsLeftAlone();
    void pageShownAgainGetsItsFocusBack();
    void layoutSwitchFocusesTheFirstControl();
    void shortRowRestsAtTheRight();
    void longRowScrollsByTheLeastMovement();
};

void TstFocusRules::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

// Nothing is focused at open; the first arrow takes the first control on the side it comes
// from: Down the top row's reading start, Up the bottom, Left the right edge's top control,
// Right the left-most shown control (the long row's fifth: the sixth is scrolled out of sight).
void TstFocusRules::firstArrowEntersFromItsEdge_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("down: top row, right-most") << int(Qt::Key_Down) << "top0";
    QTest::newRow("up: the bottom frame") << int(Qt::Key_Up) << "bottom";
    QTest::newRow("left: right edge, top-most") << int(Qt::Key_Left) << "top0";
    QTest::newRow("right: left-most shown") << int(Qt::Key_Right) << "long4";
}

void TstFocusRules::firstArrowEntersFromItsEdge()
{
    QFETCH(int, key);
    QFETCH(QString, expected);
    RulesPage p;
    QVERIFY(p.open());
    QVERIFY(!p.f.focused() || !p.f.focused()->activeFocusOnTab());
    p.f.click(key);
    QCOMPARE(p.f.focusedName(), expected);
    // The next arrow moves on from there as usual.
    p.f.click(Qt::Key_Down);
    QVERIFY(p.f.focused() && p.f.focused()->activeFocusOnTab());
}

// What takes the focus when the focused control goes.
void TstFocusRules::lostControlHandsTheFocusOn_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("expected");
    // The next row slides into the removed one's place and takes the focus.
    QTest::newRow("row item removed") << "long1"
                                      << "remove 1"
                                      << "long1";
    QTest::newRow("last row item removed") << "long0"
                                           << "clear"
                                           << "top0";
    QTest::newRow("frame hidden: the other of its panel") << "panelB"
                                                          << "hide B"
                                                          << "panelA";
    QTest::newRow("panel closed: the page's first") << "panelA"
                                                    << "hide panel"
                                                    << "top0";
}

void TstFocusRules::lostControlHandsTheFocusOn()
{
    QFETCH(QString, focus);
    QFETCH(QString, change);
    QFETCH(QString, expected);
    RulesPage p;
    QVERIFY(p.open());
    QQuickItem *start = p.item(focus.toLatin1().constData());
    QVERIFY(start);
    start->forceActiveFocus();
    QCOMPARE(p.f.focusedName(), focus);
    auto *rows = p.page->property("rows").value<QObject *>();
    if (change == u"remove 1")
        QMetaObject::invokeMethod(rows, "remove", Q_ARG(int, 1));
    else if (change == u"clear")
        QMetaObject::invokeMethod(rows, "clear");
    else if (change == u"hide B")
        p.page->setProperty("bShown", false);
    else if (change == u"hide panel")
        p.page->setProperty("panelShown", false);
    QTRY_COMPARE(p.f.focusedName(), expected);
    QVERIFY(p.f.focused()->isVisible());
}

// A focus taken from a control that stays shown is no loss: the keeper does not give it back.
void TstFocusRules::focusMovedOnPurposeIsLeftAlone()
{
    RulesPage p;
    QVERIFY(p.open());
    p.item("top1")->forceActiveFocus();
    p.item("top1")->setFocus(false);
    p.settle();
    QVERIFY(p.f.focused() == p.page || !p.f.focused()->activeFocusOnTab());
}

void TstFocusRules::pageShownAgainGetsItsFocusBack()
{
    RulesPage p;
    QVERIFY(p.open());
    p.f.click(Qt::Key_Down); // top0
    p.f.click(Qt::Key_Down); // the long row
    p.f.click(Qt::Key_Left);
    const QString before = p.f.focusedName();
    QVERIFY(before.startsWith(u"long"));
    p.f.navigator.push(uiQml("TestPage.qml"));
    QTRY_COMPARE(p.f.focusedName(), QStringLiteral("button"));
    p.f.click(Qt::Key_Escape);
    QTRY_COMPARE(p.f.focusedName(), before);
}

void TstFocusRules::layoutSwitchFocusesTheFirstControl()
{
    RulesPage p;
    QVERIFY(p.open());
    // Into portrait: the focused control goes with its layout; the new one's first takes it.
    p.item("top1")->forceActiveFocus();
    p.page->setProperty("wide", false);
    p.f.palette.setViewSize(QSizeF(720, 1280));
    QTRY_COMPARE(p.f.focusedName(), QStringLiteral("narrowFirst"));
    // Nothing focused there, then back to landscape: the first control takes the focus.
    p.page->forceActiveFocus();
    p.settle();
    p.page->setProperty("wide", true);
    p.f.palette.setViewSize(QSizeF(1280, 720));
    QTRY_COMPARE(p.f.focusedName(), QStringLiteral("top0"));
}

void TstFocusRules::shortRowRestsAtTheRight()
{
    RulesPage p;
    QVERIFY(p.open());
    QQuickItem *row = p.item("shortRow");
    const qreal restX = row->property("contentX").toReal();
    p.item("long0")->forceActiveFocus();
    p.f.click(Qt::Key_Down);
    QCOMPARE(p.f.focusedName(), QStringLiteral("short0"));
    QCOMPARE(row->property("contentX").toReal(), restX);
    QCOMPARE(sceneRect(p.item("short0")).right(), sceneRect(row).right());
    p.f.click(Qt::Key_Left);
    QCOMPARE(p.f.focusedName(), QStringLiteral("short1"));
    QCOMPARE(row->property("contentX").toReal(), restX);
}

// Moving along a row: an item in sight is focused without a scroll; one out of sight is
// brought in just past the edge it comes from (8 px), never further.
void TstFocusRules::longRowScrollsByTheLeastMovement()
{
    RulesPage p;
    QVERIFY(p.open());
    QQuickItem *row = p.item("longRow");
    const QRectF view = sceneRect(row);
    p.item("long0")->forceActiveFocus();
    for (int i = 1; i <= 8; ++i) {
        const qreal before = row->property("contentX").toReal();
        const QQuickItem *next = p.item(qPrintable(QStringLiteral("long%1").arg(i)));
        const bool wasWhole = next && view.contains(sceneRect(next));
        p.f.click(Qt::Key_Left);
        QCOMPARE(p.f.focusedName(), QStringLiteral("long%1").arg(i));
        const QRectF r = sceneRect(p.f.focused());
        QVERIFY2(view.contains(r), qPrintable(QString::number(i)));
        if (wasWhole)
            QCOMPARE(row->property("contentX").toReal(), before);
        else
            QCOMPARE(r.left(), view.left() + 8);
    }
    for (int i = 7; i >= 0; --i) {
        const qreal before = row->property("contentX").toReal();
        const QQuickItem *next = p.item(qPrintable(QStringLiteral("long%1").arg(i)));
        const bool wasWhole = next && view.contains(sceneRect(next));
        p.f.click(Qt::Key_Right);
        QCOMPARE(p.f.focusedName(), QStringLiteral("long%1").arg(i));
        const QRectF r = sceneRect(p.f.focused());
        QVERIFY(view.contains(r));
        if (wasWhole)
            QCOMPARE(row->property("contentX").toReal(), before);
        else
            QVERIFY(qAbs(r.right() - (view.right() - 8)) < 0.5 || i == 0);
    }
}

QTEST_MAIN(TstFocusRules)
#include "tst_focus_rules.moc"
