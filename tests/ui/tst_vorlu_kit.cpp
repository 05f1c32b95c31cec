// The Vorlu kit without a display: enabled and disabled looks, fills, badges, tiles, the
// skeleton's width, the sheet's close button, the animations' lifetime and that keys never
// reach a kit control.
#include "qml_text_window.h"
#include "quick_fixture.h"

#include <QJSValue>
#include <QSignalSpy>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// A bare right-to-left window holding controls made from QML text.
struct Bench
{
    // Members die in reverse order: the window goes first, then the engine its QML objects belong
    // to, and the palette last, because its address has been handed out by setInstance. Keep this
    // order when adding members.
    ZDPalette palette{nullptr};
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;

    // The flag is pasted into the window's QML text as true or false, and childrenInherit passes
    // the mirroring down to the controls placed in the window later. The left-to-right rows of the
    // tests pass false.
    explicit Bench(bool mirrored = true)
    {
        // The palette is registered before the window's QML is loaded, so no control is ever
        // created without it.
        ZDPalette::setInstance(&palette);
        engine.addImportPath(QStringLiteral("qrc:/"));
        window = makeTextWindow(engine, QByteArrayLiteral("Window { width: 540; height: 400; visible: true; "
                                                          "color: \"#0D1015\"; LayoutMirroring.enabled: ")
                                            + (mirrored ? "true" : "false")
                                            + "; LayoutMirroring.childrenInherit: true }");
    }

    // Puts the imports in front of the body, so a test writes just the control. The body is joined
    // as raw bytes, which means non-Latin text must already be UTF-8. The tests check the result
    // for null before they use it.
    QQuickItem *make(const QByteArray &body)
    {
        return makeTextItem(engine, *window,
                            "import QtQuick\nimport QtQuick.Layouts\nimport Vorlu.Widgets\n" + body,
                            QUrl(QStringLiteral("file:///kit.qml")));
    }

    // Runs the event loop until the window is on screen, or returns false after Qt's timeout. Call
    // it after make() and before reading visibility or clicking.
    bool exposed() { return QTest::qWaitForWindowExposed(window.get()); }

    // The click goes to the window at the item's centre, not to the item itself, so normal
    // delivery decides who gets it. An item of 200 x 48 at 20, 20 is hit at 120, 44. Anything
    // lying over that point would take the click instead.
    void click(QQuickItem *item)
    {
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }
};

QQuickItem *part(QQuickItem *control, const char *name)
{
    return findItem(control, QLatin1String(name));
}

QColor colorOf(QQuickItem *item, const char *property = "color")
{
    // A missing item gives an invalid colour, so a lost part shows up as a failed comparison with
    // the expected colour and not as a crash.
    return item ? item->property(property).value<QColor>() : QColor();
}

QColor borderOf(QQuickItem *item)
{
    // A border is a grouped property: the item holds an object, and the colour is read from that
    // object in a second step.
    QObject *group = item ? item->property("border").value<QObject *>() : nullptr;
    return group ? group->property("color").value<QColor>() : QColor();
}

// Rectangle.gradient reads back as a script value.
QObject *gradientOf(QQuickItem *item)
{
    // A value that wraps no object turns into a null pointer, so the tests tell whether a gradient
    // is set by comparing the result with nullptr.
    return item ? item->property("gradient").value<QJSValue>().toQObject() : nullptr;
}

// The from / to / duration of a ping-pong animation's two halves.
QList<QVariantList> halves(QObject *animation)
{
    QList<QVariantList> out;
    // Direct children come in the order they were added, which keeps the two halves in playing
    // order. Objects nested deeper are left out.
    const auto children = animation->findChildren<QObject *>(QString(), Qt::FindDirectChildrenOnly);
    for (QObject *a : children) {
        // An unknown property reads as an invalid QVariant, so children that are not timed are
        // skipped.
        if (a->property("duration").isValid())
            out << QVariantList{a->property("from"), a->property("to"), a->property("duration")};
    }
    return out;
}

} // namespace

// Tests of single controls build a Bench of their own, so nothing carries over between rows. Those
// that need routes, or a whole gallery page to move the focus in, use UiFixture instead.
class TstVorluKit : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void primaryButtonFollowsItsAction();
    void cardFill_data();
    void cardFill();
    void badgeFill_data();
    void badgeFill();
    void tileSubtitleAndChevron_data();
    void tileSubtitleAndChevron();
    void skeletonWidth();
    void sheetCloseAsksTheNavigator();
    void sheetBodyShrinksToTheSpaceLeft();
    void sheetPaddingsAreAbsolute_data();
    void sheetPaddingsAreAbsolute();
    void keysNeverReachKitControls();
    void animationsRunOnlyWhileShown();
};

void TstVorluKit::initTestCase()
{
    // Qt Quick Controls picks its style when it is first loaded, so the style has to be set before
    // any test creates an engine.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    // This holds for the whole application, also during the left-to-right rows; those differ just
    // in the mirroring of their window.
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    loadApplicationFonts(bundledFontDir());
}

// Without an action: 45 % opacity, no glow, taps ignored; given one, full opacity and the glow.
void TstVorluKit::primaryButtonFollowsItsAction()
{
    Bench b;
    QQuickItem *button
        = b.make("VorluPrimaryButton { x: 20; y: 20; width: 200; height: 48; label: \"قويۇش\"; "
                 "icon: \"play_arrow\" }");
    QVERIFY(button && b.exposed());
    // The item is known here as a plain QQuickItem, which has no tapped member, so the spy has to
    // find the signal by its text signature.
    QSignalSpy taps(button, SIGNAL(tapped()));
    QCOMPARE(button->opacity(), 0.45);
    QVERIFY(!part(button, "glow")->isVisible());
    b.click(button);
    // QTest::mouseClick handles pending events before it returns, so the count can be read at
    // once, even when zero is expected.
    QCOMPARE(taps.size(), 0);

    // Changes the living button instead of making a new one. The next two checks do not wait, so
    // opacity and glow must follow in the same step; a fade on either would make them fail.
    button->setProperty("tappable", true);
    QCOMPARE(button->opacity(), 1.0);
    QVERIFY(part(button, "glow")->isVisible());
    b.click(button);
    QCOMPARE(taps.size(), 1);
}

void TstVorluKit::cardFill_data()
{
    // The fields are pasted in front of the closing brace of the card, so a non-empty value has to
    // end with a separator, either a semicolon or a line break.
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QString>("fill");   // which fill shows: default, color or gradient
    QTest::addColumn<QColor>("painted"); // the plain colour painted
    // The line break at the end lets another property follow, as the row with both fills does by
    // appending a colour.
    const QByteArray gradient = "gradient: Gradient { GradientStop { position: 0; color: \"red\" } "
                                "GradientStop { position: 1; color: \"blue\" } }\n";
    // The test does not compare the painted colour in the default case, so it stays invalid here.
    QTest::newRow("neither: the default gradient") << QByteArray() << "default" << QColor();
    QTest::newRow("colour") << QByteArray("color: \"#FF223344\"; ") << "color" << QColor(0xFF223344u);
    QTest::newRow("gradient") << gradient << "gradient" << QColor(Qt::transparent);
    QTest::newRow("both: the gradient, the colour unpainted") << gradient + "color: \"#FF223344\"; "
                                                              << "gradient" << QColor(Qt::transparent);
}

// Fill: gradient over colour over the default gradient; an ink only with an action.
void TstVorluKit::cardFill()
{
    QFETCH(QByteArray, fields);
    QFETCH(QString, fill);
    QFETCH(QColor, painted);
    Bench b;
    QQuickItem *card = b.make("VorluCard { x: 20; y: 20; width: 300; height: 120; " + fields + "}");
    // The two cards cover y 20 to 140 and y 200 to 320. They must not overlap, since the clicks at
    // their centres, 170, 80 and 170, 260, have to reach one card each.
    QQuickItem *tappable
        = b.make("VorluCard { x: 20; y: 200; width: 300; height: 120; tappable: true; " + fields + "}");
    QVERIFY(card && tappable && b.exposed());
    // The card's own name for its fill is checked first, then the parts that are really shown, so
    // the two cannot drift apart.
    QCOMPARE(card->property("fill").toString(), fill);
    // The default fill and the given fill are separate parts, and exactly one of them is visible
    // in any row.
    QCOMPARE(part(card, "defaultFill")->isVisible(), fill == QLatin1String("default"));
    QCOMPARE(part(card, "fill")->isVisible(), fill != QLatin1String("default"));
    if (fill == QLatin1String("default")) {
        QCOMPARE(colorOf(part(card, "defaultFill"), "from"), QColor(0xFF19212Du));
        QCOMPARE(colorOf(part(card, "defaultFill"), "to"), QColor(0xFF11161Eu));
    } else {
        // In the colour row the gradient has to be null. With a gradient the colour beneath has to
        // be transparent, even if one was given.
        QCOMPARE(gradientOf(part(card, "fill")) != nullptr, fill == QLatin1String("gradient"));
        QCOMPARE(colorOf(part(card, "fill")), painted);
    }
    // The outline is a part of its own, so it looks the same whichever fill is shown.
    QCOMPARE(borderOf(part(card, "border")), QColor(0xFF232A38u));

    QSignalSpy plainTaps(card, SIGNAL(tapped()));
    QSignalSpy taps(tappable, SIGNAL(tapped()));
    QVERIFY(!part(card, "ink")->isVisible());
    // Clicking the card without an action shows that it swallows nothing into a signal; the same
    // click on the other card must give exactly one tap.
    b.click(card);
    QCOMPARE(plainTaps.size(), 0);
    QVERIFY(part(tappable, "ink")->isVisible());
    b.click(tappable);
    QCOMPARE(taps.size(), 1);
}

// The outlined row uses fromRgba because the QColor constructor for a plain number ignores the
// alpha byte and makes the colour opaque. Its three colours share 3EC6E8 and differ in alpha: 1F
// for the fill, 73 for the border and FF for the text.
void TstVorluKit::badgeFill_data()
{
    QTest::addColumn<QByteArray>("fields");
    QTest::addColumn<QColor>("fill");
    QTest::addColumn<bool>("gradient");
    // An invalid colour in this column means that no border is expected at all.
    QTest::addColumn<QColor>("border");
    QTest::addColumn<QColor>("ink");
    const QByteArray gradient = "gradient: Gradient { GradientStop { position: 0; color: \"#FF3EC6E8\" } "
                                "GradientStop { position: 1; color: \"#FF2AA9CC\" } }\n";
    QTest::newRow("filled takes its colour") << QByteArray("color: \"#FFFF4D4F\"; ") << QColor(0xFFFF4D4Fu)
                                             << false << QColor() << QColor(0xFFFFFFFFu);
    QTest::newRow("filled with a gradient")
        << gradient << QColor(0xFF3EC6E8u) << true << QColor() << QColor(0xFFFFFFFFu);
    // 12 % of 255 is 31, 45 % is 115.
    QTest::newRow("outlined ignores the gradient")
        << gradient + "outlined: true; " << QColor::fromRgba(0x1F3EC6E8u) << false
        << QColor::fromRgba(0x733EC6E8u) << QColor(0xFF3EC6E8u);
}

void TstVorluKit::badgeFill()
{
    QFETCH(QByteArray, fields);
    QFETCH(QColor, fill);
    QFETCH(bool, gradient);
    QFETCH(QColor, border);
    QFETCH(QColor, ink);
    Bench b;
    QQuickItem *badge = b.make("VorluBadge { x: 20; y: 20; text: \"HD\"; " + fields + "}");
    QVERIFY(badge && b.exposed());
    QQuickItem *box = part(badge, "fill");
    if (!gradient)
        QCOMPARE(colorOf(box), fill);
    // Checked in both directions: the outlined badge is handed a gradient and must still show
    // none.
    QCOMPARE(gradientOf(box) != nullptr, gradient);
    const int borderWidth = box->property("border").value<QObject *>()->property("width").toInt();
    // The width decides whether a border is drawn, so it is compared even where no border colour
    // is expected: 1 for the outlined row, 0 for the filled ones.
    QCOMPARE(borderWidth, border.isValid() ? 1 : 0);
    if (border.isValid())
        QCOMPARE(borderOf(box), border);
    QCOMPARE(colorOf(part(badge, "label")), ink);
}

void TstVorluKit::tileSubtitleAndChevron_data()
{
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("chevron");
    QTest::newRow("rtl, empty subtitle") << true << QString() << QStringLiteral("chevron_left");
    QTest::newRow("rtl, subtitle") << true << QStringLiteral("ئۇيغۇرچە") << QStringLiteral("chevron_left");
    QTest::newRow("ltr") << false << QString() << QStringLiteral("chevron_right");
}

// An empty subtitle shows the title alone; the chevron points to the end of the line.
void TstVorluKit::tileSubtitleAndChevron()
{
    QFETCH(bool, mirrored);
    QFETCH(QString, subtitle);
    QFETCH(QString, chevron);
    Bench b(mirrored);
    // The subtitle is pasted between quotes in the QML text, so a row's value must not contain a
    // quote or a backslash. It is converted to UTF-8 because the body is bytes.
    QQuickItem *tile = b.make("VorluTile { x: 0; y: 20; width: 400; icon: \"language\"; title: \"تىل\"; "
                              "subtitle: \""
                              + subtitle.toUtf8() + "\" }");
    QQuickItem *trailing
        = b.make("VorluTile { x: 0; y: 200; width: 400; icon: \"delete\"; title: \"تازىلاش\"; "
                 "trailing: Component { VorluBadge { text: \"x\" } } }");
    QVERIFY(tile && trailing && b.exposed());
    // The subtitle's part has to be hidden when empty, not merely blank, or it could still take up
    // a line.
    QCOMPARE(part(tile, "subtitle")->isVisible(), !subtitle.isEmpty());
    QQuickItem *arrow = part(tile, "chevron");
    QVERIFY(arrow->isVisible());
    // The chevron is a text item showing a character of the icon font, so the row's icon name is
    // turned into its glyph before comparing.
    QCOMPARE(arrow->property("text").toString(), Icons::glyph(chevron));
    // The chevron sits at the end of the line, the icon box at its start.
    const qreal arrowX = arrow->mapToScene(QPointF()).x();
    // Both positions are the left edges in the window, because mapping the local origin gives the
    // top left corner in mirrored layouts too. Right to left, the arrow therefore needs the
    // smaller x.
    const qreal boxX = part(tile, "iconBox")->mapToScene(QPointF()).x();
    QVERIFY(mirrored ? arrowX < boxX : arrowX > boxX);
    // A trailing component takes the chevron's place, so the tile never shows the two together.
    QVERIFY(!part(trailing, "chevron")->isVisible());
    QVERIFY(part(trailing, "trailing")->isVisible());
}

// Without a width the skeleton takes its parent's; a given width stays.
void TstVorluKit::skeletonWidth()
{
    Bench b;
    QQuickItem *holder
        = b.make("Column { width: 320; VorluSkeletonBox { objectName: \"free\"; height: 54; radius: 14 } "
                 "VorluSkeletonBox { objectName: \"fixed\"; width: 88; height: 118; radius: 14 } }");
    QVERIFY(holder && b.exposed());
    QCOMPARE(part(holder, "free")->width(), 320.0);
    QCOMPARE(part(holder, "fixed")->width(), 88.0);
    // Resizing the parent shows that the free box keeps following it and did not just copy 320
    // once. A binding updates at once, so no wait is needed.
    holder->setWidth(200);
    QCOMPARE(part(holder, "free")->width(), 200.0);
}

// The close button asks the navigator: a dismissible sheet closes, a refused one stays open.
void TstVorluKit::sheetCloseAsksTheNavigator()
{
    UiFixture f;
    QVERIFY(f.show());
    f.window->resize(540, 960);
    // A page goes underneath first, so that closing the sheet leaves an ordinary page on top and
    // isModalOnTop turns false.
    f.navigator.push(uiQml("TestPage.qml"));
    // Both passes share one navigator, so each has to end with its sheet closed; a sheet left open
    // would still be on top in the next pass.
    for (bool dismissible : {true, false}) {
        Route *sheet
            = f.navigator.open(uiQml("KitSheet.qml"), {}, {{"kind", "sheet"}, {"dismissible", dismissible}});
        QVERIFY(sheet);
        QQuickItem *shell
            = sheet->rootItem() ? findItem(sheet->rootItem(), QStringLiteral("sheetShell")) : nullptr;
        QVERIFY(shell);
        QTRY_VERIFY(shell->isVisible() && shell->height() > 0);
        QQuickItem *close = findItem(shell, QStringLiteral("close"));
        // The button moves while the sheet opens. Its position is good for a tap only when it lies
        // inside the window and the view says it is opened.
        QTRY_VERIFY(close->mapToScene(QPointF()).y() > 0 && sheet->view()->property("opened").toBool());
        // Computed after the wait, since a point taken earlier could miss the button.
        const QPointF at = close->mapToScene(QPointF(close->width() / 2, close->height() / 2));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, at.toPoint());
        if (dismissible) {
            QTRY_VERIFY(!f.navigator.isModalOnTop());
        } else {
            WAIT_FRAMES(f.window.get(), 2); // a close the tap would start has started
            // The refused sheet must be the very same route on top, and its view must still be
            // visible, so a sheet that was closed and opened again would not pass.
            QCOMPARE(f.navigator.topRoute(), sheet);
            QVERIFY(sheet->view()->property("visible").toBool());
            // Closing through the navigator still works on a sheet that refuses the button, and it
            // clears the stage before the test ends.
            QVERIFY(f.navigator.close(sheet));
            QTRY_VERIFY(!f.navigator.isModalOnTop());
        }
    }
}

// As tall as its content; given less, the body takes what is left below the header.
void TstVorluKit::sheetBodyShrinksToTheSpaceLeft()
{
    Bench b;
    // Both shells lie on top of each other at 0, 0, which does no harm because the test reads
    // sizes and clicks nothing.
    QQuickItem *holder
        = b.make("Item { width: 540; height: 900\n"
                 "VorluSheetShell { objectName: \"free\"; width: 540; title: \"a\"\n"
                 "  Rectangle { Layout.fillWidth: true; Layout.fillHeight: true; implicitHeight: 400 } }\n"
                 "VorluSheetShell { objectName: \"short\"; width: 540; height: 200; title: \"b\"\n"
                 "  Rectangle { objectName: \"list\"; Layout.fillWidth: true; Layout.fillHeight: true; "
                 "implicitHeight: 400 } } }");
    QVERIFY(holder && b.exposed());
    QQuickItem *free = part(holder, "free");
    QQuickItem *shortShell = part(holder, "short");
    // The header's height depends on the font, so it is measured from the free shell and then
    // reused for the short one. The range check below catches a header that has collapsed or grown
    // far too tall.
    const qreal head = free->height() - part(free, "body")->height() - 16; // bottom padding 16
    QVERIFY(head > 40 && head < 90);
    QCOMPARE(part(free, "body")->height(), 400.0);
    QCOMPARE(free->height(), head + 400 + 16);
    // The short shell's body gets the rest: with a header of 60 that is 200 - 60 - 16 = 124.
    QCOMPARE(part(shortShell, "body")->height(), 200 - head - 16);
    // The list wants 400 but must shrink with the body. Were it to keep its own height, it would
    // run out of the shell and could not scroll to its end.
    QCOMPARE(part(shortShell, "list")->height(), 200 - head - 16);
}

// The header's paddings are left 16 and right 8 and the body's 16 on both sides, in absolute
// terms: a right-to-left window puts the icon 8 from the right edge and the close button 16
// from the left one.
void TstVorluKit::sheetPaddingsAreAbsolute_data()
{
    QTest::addColumn<bool>("mirrored");
    // The columns name the part expected at each edge. The distances are the same in both rows;
    // just the parts trade places.
    QTest::addColumn<QString>("leftItem");
    QTest::addColumn<QString>("rightItem");
    QTest::newRow("right to left") << true << "close"
                                   << "icon";
    QTest::newRow("left to right") << false << "icon"
                                   << "close";
}

void TstVorluKit::sheetPaddingsAreAbsolute()
{
    QFETCH(bool, mirrored);
    QFETCH(QString, leftItem);
    QFETCH(QString, rightItem);
    Bench b(mirrored);
    QQuickItem *shell
        = b.make("VorluSheetShell { width: 540; title: \"a\"\n"
                 "  Rectangle { objectName: \"child\"; Layout.fillWidth: true; implicitHeight: 40 } }");
    QVERIFY(shell && b.exposed());
    // Positions are taken relative to the shell, with x growing to the right in mirrored layouts
    // too, so the same numbers hold for both directions.
    const auto left
        = [&](const char *name) { return part(shell, name)->mapToItem(shell, QPointF(0, 0)).x(); };
    // The right edge is the point at the item's full width, mapped like the left one.
    const auto right = [&](const char *name) {
        QQuickItem *item = part(shell, name);
        return item->mapToItem(shell, QPointF(item->width(), 0)).x();
    };
    QCOMPARE(left(qPrintable(leftItem)), 16.0);
    QCOMPARE(right(qPrintable(rightItem)), 540.0 - 8);
    QCOMPARE(left("child"), 16.0);
    // 16 from both edges leaves the child 540 - 32 = 508 wide, from 16 to 524, in either
    // direction.
    QCOMPARE(right("child"), 540.0 - 16);
}

// Arrows, Tab and taps never give a kit control the focus.
void TstVorluKit::keysNeverReachKitControls()
{
    UiFixture f;
    QVERIFY(f.show());
    f.window->resize(540, 960);
    Route *page = f.navigator.push(uiQml("KitGallery.qml"));
    QVERIFY(page);
    QQuickItem *gallery = page->rootItem();
    QTRY_VERIFY(gallery->isVisible());
    // Focus on the gallery itself, outside it or nowhere is fine; what counts is an item somewhere
    // below the gallery.
    auto kitHasFocus = [&] {
        QQuickItem *focused = f.window->activeFocusItem();
        return focused && focused != gallery && gallery->isAncestorOf(focused);
    };
    // The keys go both ways and repeat, because the first Tab or arrow may just move the focus to
    // a place from which the next one could enter a control.
    const QList<int> keys = {Qt::Key_Tab,   Qt::Key_Tab, Qt::Key_Down,    Qt::Key_Down, Qt::Key_Left,
                             Qt::Key_Right, Qt::Key_Up,  Qt::Key_Backtab, Qt::Key_Tab,  Qt::Key_Down};
    for (int k : keys) {
        f.click(k);
        // Checked after each key, so a control that holds the focus for one step is caught, and
        // its name is printed.
        QVERIFY2(!kitHasFocus(), qPrintable(f.focusedName()));
    }
    for (const char *name : {"pillSelected", "primaryEnabled", "cardAction", "tileFull", "statFavorites"}) {
        QQuickItem *control = findItem(gallery, QLatin1String(name));
        QVERIFY(control);
        const QPointF at = control->mapToScene(QPointF(control->width() / 2, control->height() / 2));
        QTest::mouseClick(f.window.get(), Qt::LeftButton, {}, at.toPoint());
        // Proves that the tap landed on the named control. Without this, a tap that missed would
        // pass the focus check for the wrong reason.
        QCOMPARE(gallery->property("lastTapped").toString(), QLatin1String(name));
        QVERIFY2(!kitHasFocus(), qPrintable(f.focusedName()));
    }
}

// The dot and the skeleton animate only while shown: not when hidden, not under another page.
void TstVorluKit::animationsRunOnlyWhileShown()
{
    UiFixture f;
    QVERIFY(f.show());
    f.window->resize(540, 960);
    Route *page = f.navigator.push(uiQml("KitGallery.qml"));
    QQuickItem *gallery = page->rootItem();
    QQuickItem *dot = findItem(gallery, QStringLiteral("liveDot"));
    QQuickItem *skeleton = findItem(gallery, QStringLiteral("skeletonBar"));
    QVERIFY(dot && skeleton);
    // Animations are plain objects and not items, so they are looked up among the QObject children
    // by name.
    QObject *pulse = dot->findChild<QObject *>(QStringLiteral("pulse"));
    QObject *shimmer = skeleton->findChild<QObject *>(QStringLiteral("shimmer"));
    QVERIFY(pulse && shimmer);

    // A loop count of -1 is Animation.Infinite.
    QCOMPARE(pulse->property("loops").toInt(), -1);
    // The second half starts at the value where the first one ends, so the loop has no jump. A
    // full pulse takes 2200 ms and a full shimmer 2400 ms.
    QCOMPARE(halves(pulse), (QList<QVariantList>{{0.0, 1.0, 1100}, {1.0, 0.0, 1100}}));
    QCOMPARE(shimmer->property("loops").toInt(), -1);
    QCOMPARE(halves(shimmer), (QList<QVariantList>{{0.3, 0.7, 1200}, {0.7, 0.3, 1200}}));

    QTRY_VERIFY(pulse->property("running").toBool());
    QVERIFY(shimmer->property("running").toBool());
    // Hiding has to stop the animations in the same step, so the checks do not wait. An animation
    // left running would keep the window drawing frames for nothing.
    dot->setVisible(false);
    skeleton->setVisible(false);
    QVERIFY(!pulse->property("running").toBool());
    QVERIFY(!shimmer->property("running").toBool());
    dot->setVisible(true);
    skeleton->setVisible(true);
    QVERIFY(pulse->property("running").toBool());

    // Here the items' own visible flag is not touched; the page covering them has to stop the
    // animations. That may take until the page change is over, hence the wait.
    f.navigator.push(uiQml("CoverPage.qml"));
    QTRY_VERIFY(!pulse->property("running").toBool());
    QVERIFY(!shimmer->property("running").toBool());
    // Coming back has to start both again without anyone setting a property on them.
    f.navigator.pop();
    QTRY_VERIFY(pulse->property("running").toBool());
    QVERIFY(shimmer->property("running").toBool());
}

// Makes the main function with its application object and runs the slots in the order they are
// declared. The moc file has to be included after it because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TstVorluKit)
#include "tst_vorlu_kit.moc"
