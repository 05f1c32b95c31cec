// The Zandu focus frames: their activation rules, their looks in both palettes, and the focus
// ring that tells a focused selected or filled control from the same control at rest.
#include "find_item.h"
#include "frames_window_rig.h"
#include "navigation/navigator.h"
#include "wait_frames.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/zandu/zandu.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <algorithm>
#include <cstdlib>

// Shows one window of named QML frames to its tests. initTestCase opens the window, then each test
// moves the focus or sends key events, waits for the drawing to settle and reads item properties
// or grabbed pixels. The window and palette outlive each test, so the tests that look at colours
// set the palette first and then move the focus themselves. Both looks tests write pictures to
// SCREENSHOT_DIR.
Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The largest gap in a single channel, 0 to 255, with alpha left out. #3EC6E8 against white has
// gaps of 193, 57 and 23, so the distance is 193.
int distance(QColor a, QColor b)
{
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

} // namespace

// moc needs QObject as the first base, so the rig comes second.
class TstZanduFrames : public QObject, FramesWindowRig
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void activation();
    void statesAndScreenshots_data();
    void statesAndScreenshots();
    void focusedFilledDiffersFromResting_data();
    void focusedFilledDiffersFromResting();

private:
    QQuickWindow *open();
    QQuickItem *item(const char *name) { return findItem(m_window->contentItem(), QLatin1String(name)); }
    // sendEvent returns after the handlers have run, so a counter can be read on the next line. A
    // press brings no release with it; a test sends that itself.
    void key(int k, bool repeat = false, QEvent::Type type = QEvent::KeyPress)
    {
        QKeyEvent e(type, k, Qt::NoModifier, QString(), repeat);
        QGuiApplication::sendEvent(m_window.get(), &e);
    }
    // A missing item yields an invalid QColor, whose alpha is 255, so it cannot pass for the
    // transparent border that some checks expect.
    QColor border(const char *frame)
    {
        QQuickItem *p = findItem(item(frame), QStringLiteral("border"));
        QObject *group = p ? p->property("border").value<QObject *>() : nullptr;
        return group ? group->property("color").value<QColor>() : QColor();
    }
    // The control's own rectangle as drawn (the device pixels of its scene rectangle).
    QImage grabOf(QQuickItem *control)
    {
        const QImage window = m_window->grabWindow();
        const qreal dpr = window.devicePixelRatio();
        const QRectF r = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
        // The grab is in device pixels while scene coordinates are logical: at a ratio of 2, a 100
        // x 40 control at (10, 20) is cut out as 200 x 80 at (20, 40). toAlignedRect rounds
        // outwards, so partly covered edge pixels are kept.
        return window.copy(QRectF(r.topLeft() * dpr, r.size() * dpr).toAlignedRect());
    }
    // The colour drawn at the middle of the top edge of the control's focus ring, on its line.
    QColor ringPixel(QQuickItem *ring)
    {
        const QImage window = m_window->grabWindow();
        const qreal dpr = window.devicePixelRatio();
        const QPointF p = ring->mapToScene(QPointF(ring->width() / 2, 1));
        return window.pixelColor((p * dpr).toPoint());
    }
    QColor color(const char *frame, const char *part, const char *property)
    {
        QQuickItem *p = findItem(item(frame), QLatin1String(part));
        return p ? p->property(property).value<QColor>() : QColor();
    }
    // -1 lies outside the range of an opacity, so a missing part fails a comparison with 0 as well
    // as one with 1.
    qreal opacity(const char *frame, const char *part)
    {
        QQuickItem *p = findItem(item(frame), QLatin1String(part));
        return p ? p->opacity() : -1;
    }
};

void TstZanduFrames::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, which use m_window without checking
    // it.
    const QString problem = openFramesWindow();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Enter or Select activates on the key-down only; a frame without an action still swallows it.
void TstZanduFrames::activation()
{
    item("card")->forceActiveFocus();
    key(Qt::Key_Return);
    for (int i = 0; i < 3; ++i)
        key(Qt::Key_Return, true);
    key(Qt::Key_Return, false, QEvent::KeyRelease);
    // One press, three auto-repeats and a release add up to a single tap. The count is absolute,
    // which holds because no other test here sends keys.
    QCOMPARE(m_window->property("cardTaps").toInt(), 1);
    key(Qt::Key_Select);
    QCOMPARE(m_window->property("cardTaps").toInt(), 2);

    // Qt Quick hands a key that an item does not accept to its parent, so this count rises when a
    // frame lets a key through.
    const int before = m_window->property("parentKeys").toInt();
    item("button")->forceActiveFocus();
    key(Qt::Key_Return);
    key(Qt::Key_Select);
    item("card2")->forceActiveFocus();
    key(Qt::Key_Return);
    QCOMPARE(m_window->property("parentKeys").toInt(), before); // consumed, nothing else ran
    key(Qt::Key_Up);                                            // any other key is left to others
    QCOMPARE(m_window->property("parentKeys").toInt(), before + 1);
}

void TstZanduFrames::statesAndScreenshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("dark") << true;
    QTest::newRow("light") << false;
}

void TstZanduFrames::statesAndScreenshots()
{
    QFETCH(bool, dark);
    m_palette.setDark(dark);
    const QColor accent(0xFF3EC6E8u);
    // The order matters to the checks: "tab" comes just before "tabSelected", so that branch also
    // sees the focused fill leave "tab". "tab" has no branch of its own and only adds a picture.
    const QList<const char *> focusOrder = {"card", "button", "tab", "tabSelected", "sideHome", "sideLive"};
    // The image starts uninitialised, and the six states fill its 2 x 3 cells exactly. A seventh
    // state needs another row.
    QImage sheet(m_window->width() * 2, m_window->height() * 3, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int i = 0; i < focusOrder.size(); ++i) {
        item(focusOrder[i])->forceActiveFocus();
        QVERIFY(vorlu::test::waitForStill(m_window.get())); // the 120 / 150 ms animations have ended
        const char *name = focusOrder[i];
        if (qstrcmp(name, "card") == 0) {
            QTRY_COMPARE(color("card", "fill", "color"), QColor::fromRgba(0x333EC6E8u));
            QTRY_COMPARE(color("card2", "fill", "color"), m_palette.cardNormal());
        } else if (qstrcmp(name, "button") == 0) {
            QTRY_COMPARE(border("button"), accent);
            QTRY_COMPARE(border("button2").alpha(), 0);
        } else if (qstrcmp(name, "tabSelected") == 0) {
            // Selected and focused looks exactly like focused: the focused fill alone.
            QTRY_COMPARE(opacity("tabSelected", "fill"), 1.0);
            QTRY_COMPARE(opacity("tabSelected", "selectedFill"), 0.0);
            // Compared as 8-bit rgba because QColor keeps 16 bits a channel, where an alpha
            // computed from 0.85 need not equal one built from 0xD9.
            QCOMPARE(color("tabSelected", "fill", "from").rgba(), 0xD93EC6E8u); // the accent at 0.85
            QTRY_COMPARE(opacity("tab", "fill"), 0.0);
            QCOMPARE(opacity("tab", "selectedFill"), 0.0);
            QTRY_COMPARE(color("tab", "label", "color"), m_palette.textSecondary());
            QTRY_COMPARE(color("tabSelected", "label", "color"), m_palette.white());
        } else if (qstrcmp(name, "sideHome") == 0) {
            // Selected and focused: the gradient, the strong glow, no border.
            QTRY_COMPARE(opacity("sideHome", "fill"), 1.0);
            QCOMPARE(color("sideHome", "fill", "from"), accent);
            // No retry is needed: "sideLive" comes later in the order and has not had the focus
            // during this pass.
            QCOMPARE(opacity("sideLive", "fill"), 0.0);
            QTRY_COMPARE(border("sideHome").alpha(), 0);
            QTRY_COMPARE(color("sideHome", "label", "color"), QColor(0xFF06222Bu));
        } else if (qstrcmp(name, "sideLive") == 0) {
            QTRY_COMPARE(border("sideLive").rgba(), 0xCC3EC6E8u); // the accent at 0.8
            QTRY_COMPARE(color("sideLive", "label", "color"), m_palette.white());
        }
        // Two pictures to a row: i = 3 lands in column 1, row 1.
        painter.drawImage((i % 2) * m_window->width(), (i / 2) * m_window->height(), m_window->grabWindow());
    }
    painter.end();
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    // save() does not create missing folders, so the folder has to exist first.
    QDir().mkpath(dir);
    QVERIFY(
        sheet.save(dir + (dark ? QStringLiteral("/frames_dark.png") : QStringLiteral("/frames_light.png"))));
}

// Every frame in its selected or filled state: focused it wears the ring in the palette's ink
// along its edge, at rest it does not, and a grab of its own rectangle tells the two apart.
void TstZanduFrames::focusedFilledDiffersFromResting_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("dark");
    // Plain C strings, because addRow formats the label through a printf-style %s.
    const QList<std::pair<const char *, const char *>> controls{
        {"sideHome", "sidebar row, selected"},      {"tabSelected", "category tab, selected"},
        {"chipSelected", "filter chip, chosen"},    {"filledButton", "button frame on a background"},
        {"filledCard", "card frame on the accent"},
    };
    for (const auto &[name, label] : controls) {
        QTest::addRow("%s, dark", label) << QString::fromLatin1(name) << true;
        QTest::addRow("%s, light", label) << QString::fromLatin1(name) << false;
    }
}

void TstZanduFrames::focusedFilledDiffersFromResting()
{
    QFETCH(QString, control);
    QFETCH(bool, dark);
    m_palette.setDark(dark);
    QQuickItem *frame = findItem(m_window->contentItem(), control);
    QVERIFY(frame);
    QQuickItem *ring = findItem(frame, QStringLiteral("focusRing"));
    QVERIFY2(ring, "the frame has no focus ring");
    // Read after setDark, so that it belongs to this row's palette.
    const QColor ink = m_palette.white();

    // The row before may have left the focus on this same control, as its dark and light rows run
    // back to back. "card2" is not among the controls tested.
    item("card2")->forceActiveFocus(); // the focus elsewhere
    QTRY_COMPARE(ring->opacity(), 0.0);
    QVERIFY(vorlu::test::waitForStill(m_window.get())); // the other looks settle too
    QVERIFY(!frame->property("focused").toBool());
    const QImage resting = grabOf(frame);
    const QColor restingEdge = ringPixel(ring);

    frame->forceActiveFocus();
    QTRY_COMPARE(ring->opacity(), 1.0);
    QVERIFY(vorlu::test::waitForStill(m_window.get()));
    QVERIFY(frame->property("focused").toBool());
    const QImage focused = grabOf(frame);
    const QColor focusedEdge = ringPixel(ring);
    const QString shot
        = QStringLiteral(SCREENSHOT_DIR "/focus_ring_%1_%2").arg(control, dark ? "dark" : "light");
    // Saved before the colour checks, so a row that fails them still leaves both pictures to look
    // at.
    QVERIFY(resting.save(shot + QStringLiteral("_resting.png"))
            && focused.save(shot + QStringLiteral("_focused.png")));

    // The limits of 40 and 80 leave a gap, so no single colour passes both checks. With an ink of
    // 255 in each channel, the focused edge has every channel at 215 or more, and the resting edge
    // has at least one below 175.
    QVERIFY2(distance(focusedEdge, ink) <= 40,
             qPrintable(focusedEdge.name() + QStringLiteral(" is not the ink ") + ink.name()));
    QVERIFY2(distance(restingEdge, ink) > 80, qPrintable(restingEdge.name() + QStringLiteral(" at rest")));
    // One differing pixel anywhere is enough here; the edge checks above tie the difference to the
    // ring.
    QVERIFY(resting != focused);
}

QTEST_MAIN(TstZanduFrames)
#include "tst_zandu_frames.moc"
