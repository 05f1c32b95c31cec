// The snack-bar styles under a real display: a plain bar in dark red with red text across the
// whole width, and a floating bar inset from the window's edges. The screenshots land in
// build/screenshots for a look.
#include "quick_fixture.h"

#include <QPainter>

using namespace vorlu;
using namespace vorlu::test;

class TstSnackLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void plainAndFloatingBars();
};

void TstSnackLook::initTestCase()
{
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

namespace {

// Waits until the bar has faded in and the window shows it.
QImage shownBar(KitFixture &f, QQuickItem *bar)
{
    if (!QTest::qWaitFor([bar] { return bar->opacity() == 1.0; }))
        QTest::qFail("the bar did not fade in", __FILE__, __LINE__);
    if (!waitForFrames(f.window.get(), 2))
        QTest::qFail("the window drew no frame", __FILE__, __LINE__);
    return f.window->grabWindow();
}

// Pixels of `image` inside `rect` that equal `rgb`.
int countColour(const QImage &image, const QRect &rect, QRgb rgb)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF))
                ++n;
        }
    }
    return n;
}

} // namespace

void TstSnackLook::plainAndFloatingBars()
{
    KitFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    auto *bar = findItem(f.host(), QStringLiteral("snackBar"));
    QVERIFY(bar);
    const int w = f.window->width(), h = f.window->height();

    SnackBarStyle plain;
    plain.background = QColor::fromRgba(SnackColor::darkRed);
    plain.textColor = QColor::fromRgba(SnackColor::redText);
    f.snackBars.show(QStringLiteral("تور خاتالىقى، قايتا سىناڭ"), plain);
    const QImage plainShot = shownBar(f, bar);
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    plainShot.save(dir + QStringLiteral("/snack_plain.png"));
    const QRect plainRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toAlignedRect();
    // Full width, on the bottom edge.
    QCOMPARE(plainRect.left(), 0);
    QCOMPARE(plainRect.right(), w - 1);
    QCOMPARE(plainRect.bottom(), h - 1);
    QCOMPARE(plainShot.pixel(2, h - 3) & 0xFFFFFF, SnackColor::darkRed & 0xFFFFFF);
    QCOMPARE(plainShot.pixel(w - 3, plainRect.top() + 3) & 0xFFFFFF, SnackColor::darkRed & 0xFFFFFF);
    // The glyphs' cores are drawn in the exact text colour (their edges are blended).
    QVERIFY2(countColour(plainShot, plainRect, SnackColor::redText) >= 10, "no red text pixels");
    auto *text = findItem(bar, QStringLiteral("snackText"));

    f.snackBars.clearAll();
    QTRY_COMPARE(bar->opacity(), 0.0);
    SnackBarStyle floating = SnackBarStyle::floatingBar();
    floating.background = QColor::fromRgba(SnackColor::orange);
    floating.textColor = Qt::white;
    floating.centerText = true;
    f.snackBars.show(QStringLiteral("يوللاندى"), floating);
    const QImage floatingShot = shownBar(f, bar);
    const QRect floatRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toAlignedRect();
    // Inset from the left, right and bottom edges; the window's own colour shows around it.
    QVERIFY(floatRect.left() >= 12 && floatRect.right() <= w - 13 && floatRect.bottom() <= h - 9);
    QCOMPARE(floatingShot.pixel(4, h - 4) & 0xFFFFFF, 0x0D1015u);
    QCOMPARE(floatingShot.pixel(floatRect.left() + 8, floatRect.center().y()) & 0xFFFFFF,
             SnackColor::orange & 0xFFFFFF);
    // Centred text.
    text = findItem(bar, QStringLiteral("snackText"));
    const QRectF t = text->mapRectToScene(QRectF(0, 0, text->width(), text->height()));
    QVERIFY(qAbs(t.center().x() - floatRect.center().x()) <= 2);

    QImage sheet(w, 2 * h, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    painter.drawImage(0, 0, plainShot);
    painter.drawImage(0, h, floatingShot);
    painter.end();
    QVERIFY(sheet.save(dir + QStringLiteral("/snack_bars.png")));
}

QTEST_MAIN(TstSnackLook)
#include "tst_snack_look.moc"
