// Directional focus in a right-to-left page and a dialog, list reveal, and held Return.
#include "quick_fixture.h"

using namespace vorlu;
using namespace vorlu::test;

class TstSpatial : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void gridHeaderAndPopup();
    void listScrollsToRevealNextRow();
    void heldReturnActivatesOnce();
    void arrowsWithNoControlReadTheText();
};

void TstSpatial::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

// Grid → header button → popup, by geometry in a mirrored layout.
void TstSpatial::gridHeaderAndPopup()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *page = f.navigator.push(uiQml("SpatialPage.qml"));
    QVERIFY(page);
    QTRY_COMPARE(f.focusedName(), QStringLiteral("cell0"));
    auto *pageItem = qobject_cast<QQuickItem *>(page->view());
    auto *cell0 = findItem(pageItem, QStringLiteral("cell0"));
    auto *cell1 = findItem(pageItem, QStringLiteral("cell1"));
    // Right to left: the first cell is the right-most one.
    QVERIFY(cell0->mapToScene({0, 0}).x() > cell1->mapToScene({0, 0}).x());

    f.click(Qt::Key_Left);
    QCOMPARE(f.focusedName(), QStringLiteral("cell1"));
    f.click(Qt::Key_Down);
    QCOMPARE(f.focusedName(), QStringLiteral("cell5"));
    f.click(Qt::Key_Right);
    QCOMPARE(f.focusedName(), QStringLiteral("cell4"));
    f.click(Qt::Key_Up);
    QCOMPARE(f.focusedName(), QStringLiteral("cell0"));
    f.click(Qt::Key_Up);
    QCOMPARE(f.focusedName(), QStringLiteral("header"));
    // Mirrored anchors put the header at the left: straight below it is the last cell.
    f.click(Qt::Key_Down);
    QCOMPARE(f.focusedName(), QStringLiteral("cell3"));
    f.click(Qt::Key_Up);
    QCOMPARE(f.focusedName(), QStringLiteral("header"));

    f.click(Qt::Key_Return);
    QCOMPARE(pageItem->property("headerActivations").toInt(), 1);
    QVERIFY(f.navigator.isModalOnTop());
    QTRY_COMPARE(f.focusedName(), QStringLiteral("popupA"));
    f.click(Qt::Key_Left);
    QCOMPARE(f.focusedName(), QStringLiteral("popupB"));
    f.click(Qt::Key_Left); // nothing further that way: the focus stays in the popup
    QCOMPARE(f.focusedName(), QStringLiteral("popupB"));
    f.click(Qt::Key_Right);
    QCOMPARE(f.focusedName(), QStringLiteral("popupA"));
    f.click(Qt::Key_Escape);
    QVERIFY(!f.navigator.isModalOnTop());
    QTRY_COMPARE(f.focusedName(), QStringLiteral("header"));
}

void TstSpatial::listScrollsToRevealNextRow()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *page = f.navigator.push(uiQml("SpatialPage.qml"));
    auto *pageItem = qobject_cast<QQuickItem *>(page->view());
    auto *list = findItem(pageItem, QStringLiteral("list"));
    auto *row0 = findItem(pageItem, QStringLiteral("row0"));
    row0->forceActiveFocus();
    for (int i = 1; i <= 12; ++i) {
        f.click(Qt::Key_Down);
        QCOMPARE(f.focusedName(), QStringLiteral("row%1").arg(i));
        // The focused row is shown whole inside the list.
        const QRectF r = f.focused()->mapRectToItem(list, QRectF(0, 0, 300, 60));
        QVERIFY2(r.top() >= -0.5 && r.bottom() <= list->height() + 0.5, qPrintable(QString::number(i)));
    }
    QVERIFY(list->property("contentY").toReal() > 0);
    for (int i = 11; i >= 0; --i) {
        f.click(Qt::Key_Up);
        QCOMPARE(f.focusedName(), QStringLiteral("row%1").arg(i));
    }
}

void TstSpatial::heldReturnActivatesOnce()
{
    UiFixture f;
    QVERIFY(f.show());
    Route *page = f.navigator.push(uiQml("TestPage.qml"));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("button"));
    f.key(Qt::Key_Return);
    for (int i = 0; i < 4; ++i)
        f.key(Qt::Key_Return, true);
    f.release(Qt::Key_Return);
    QCOMPARE(page->view()->property("activations").toInt(), 1);
    // Select activates too; numpad Enter does not unless a control asks for it.
    f.click(Qt::Key_Select);
    f.click(Qt::Key_Enter);
    QCOMPARE(page->view()->property("activations").toInt(), 2);
}

// Up and Down that reach no control scroll the dialog's text by half its view while the focus
// stays on its button; a control that way comes first, and a list of controls is no text.
void TstSpatial::arrowsWithNoControlReadTheText()
{
    UiFixture f;
    QVERIFY(f.show());
    f.navigator.push(uiQml("TestPage.qml"));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("button"));
    QVERIFY(f.navigator.open(uiQml("ReadingDialog.qml"), {},
                             {{QStringLiteral("kind"), QStringLiteral("dialog")}}));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("ok"));
    QQuickItem *text = findItem(f.window->contentItem(), QStringLiteral("text"));
    QQuickItem *rows = findItem(f.window->contentItem(), QStringLiteral("rows"));
    QVERIFY(text && rows);
    // 40 lines of 30 in a view of 300: 150 a step, 900 at the end.
    const QList<qreal> steps{150, 300, 450, 600, 750, 900, 900};
    for (qreal expected : steps) {
        f.click(Qt::Key_Down);
        QCOMPARE(text->property("contentY").toReal(), expected);
        QCOMPARE(f.focusedName(), QStringLiteral("ok"));
    }
    QCOMPARE(rows->property("contentY").toReal(), 0.0);
    f.click(Qt::Key_Up);
    QVERIFY2(f.focusedName().startsWith(u"row"), qPrintable(f.focusedName()));
    QCOMPARE(text->property("contentY").toReal(), 900.0);
}

QTEST_MAIN(TstSpatial)
#include "tst_spatial.moc"
