// The text contrast check that every screenshot test runs: the ratio itself, then texts drawn
// in a real window over what lies under them (a scrim, a light page, a parent's opacity, a text
// covered by another item), and the video card's caption in both palettes.
#include "find_item.h"
#include "qml_text_window.h"
#include "theme_contrast.h"
#include "wait_frames.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using namespace vorlu::test;

class TstTextContrast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void ratio_data();
    void ratio();
    void textOverWhatLiesUnder_data();
    void textOverWhatLiesUnder();
    void cardCaptionInBothPalettes();
    void lightColourThatInverts_data();
    void lightColourThatInverts();

private:
    QList<TextContrast> measure(const QByteArray &content, const QByteArray &imports = {});

    ZDPalette m_palette{nullptr};
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window;
};

void TstTextContrast::initTestCase()
{
    QVERIFY(loadApplicationFonts(bundledFontDir()));
    ZDPalette::setInstance(&m_palette);
    m_engine.addImportPath(QStringLiteral("qrc:/"));
}

// WCAG's ratio of two colours, written out by hand.
void TstTextContrast::ratio_data()
{
    QTest::addColumn<QColor>("a");
    QTest::addColumn<QColor>("b");
    QTest::addColumn<double>("expected");
    QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
    QTest::newRow("same colour") << QColor(0x808080) << QColor(0x808080) << 1.0;
    QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(0x777777) << 4.48;
    QTest::newRow("dark primary text on the light page") << QColor(0x1A1A1A) << QColor(0xF2F2F2) << 15.55;
    QTest::newRow("dark primary text on the scrim") << QColor(0x1A1A1A) << QColor(0x1A1A1A) << 1.0;
}

void TstTextContrast::ratio()
{
    QFETCH(QColor, a);
    QFETCH(QColor, b);
    QFETCH(double, expected);
    QVERIFY2(qAbs(contrastRatio(a, b) - expected) < 0.01, qPrintable(QString::number(contrastRatio(a, b))));
}

QList<TextContrast> TstTextContrast::measure(const QByteArray &content, const QByteArray &imports)
{
    m_window = makeTextWindow(
        m_engine,
        imports + "Window { width: 400; height: 200; visible: true; color: \"#F2F2F2\"\n" + content + "\n}");
    if (!m_window || !QTest::qWaitForWindowExposed(m_window.get())
        || !vorlu::test::waitForFrames(m_window.get()))
        return {};
    return measureTextContrast(m_window.get());
}

// Each row draws one text named "t" over something; the check measures it (or leaves it out when
// nothing of it is seen) and asks 4.5 : 1 of body text, 3 : 1 of large text.
void TstTextContrast::textOverWhatLiesUnder_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("measured");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<double>("needed");
    const QByteArray scrim = "Rectangle { width: 400; height: 200; color: \"#E6000000\" }\n";
    QTest::newRow("dark caption on the card's scrim")
        << scrim
               + "Text { objectName: \"t\"; x: 20; y: 20; text: \"caption\"; font.pixelSize: 16; color: "
                 "\"#1A1A1A\" }"
        << true << 1.0 << 1.3 << 4.5;
    QTest::newRow("light caption on the card's scrim")
        << scrim
               + "Text { objectName: \"t\"; x: 20; y: 20; text: \"caption\"; font.pixelSize: 16; color: "
                 "\"#E8EDF2\" }"
        << true << 14.0 << 21.0 << 4.5;
    QTest::newRow("white at 70 % on the light page")
        << QByteArray("Text { objectName: \"t\"; x: 20; y: 20; text: \"nothing\"; font.pixelSize: 15; color: "
                      "\"#B3FFFFFF\" }")
        << true << 1.0 << 1.2 << 4.5;
    QTest::newRow("white at 35 % on the scrim")
        << scrim
               + "Text { objectName: \"t\"; x: 20; y: 20; text: \"faint\"; font.pixelSize: 16; color: "
                 "\"#59FFFFFF\" }"
        << true << 2.5 << 3.5 << 4.5;
    QTest::newRow("under a translucent layer") << QByteArray(
        "Text { objectName: \"t\"; x: 20; y: 20; text: \"behind\"; font.pixelSize: 16; color: \"#1A1A1A\" }\n"
        "Rectangle { width: 400; height: 200; color: \"#40000000\" }")
                                               << true << 8.0 << 13.0 << 4.5;
    QTest::newRow("faded to a fifth by its parent: not read now")
        << scrim
               + "Item { opacity: 0.2; Text { objectName: \"t\"; x: 20; y: 20; text: \"faded\"; "
                 "font.pixelSize: 16; color: \"white\" } }"
        << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("large text needs 3 : 1") << QByteArray(
        "Text { objectName: \"t\"; x: 20; y: 20; text: \"large\"; font.pixelSize: 30; color: \"#888888\" }")
                                            << true << 3.0 << 3.6 << 3.0;
    QTest::newRow("bold text from 18.66 px is large") << QByteArray(
        "Text { objectName: \"t\"; x: 20; y: 20; text: \"bold\"; font.pixelSize: 20; font.bold: true; "
        "color: \"#888888\" }") << true << 3.0 << 3.6 << 3.0;
    QTest::newRow("covered by a panel above it") << QByteArray(
        "Text { objectName: \"t\"; x: 20; y: 20; text: \"hidden\"; font.pixelSize: 16; color: \"#F0F0F0\" }\n"
        "Rectangle { width: 400; height: 200; color: \"#202020\" }")
                                                 << false << 0.0 << 0.0 << 0.0;
    QTest::newRow("clipped away by its parent")
        << QByteArray("Item { width: 10; height: 10; clip: true; Text { objectName: \"t\"; x: 40; y: 40; "
                      "text: \"gone\"; font.pixelSize: 16; color: \"#F0F0F0\" } }")
        << false << 0.0 << 0.0 << 0.0;
}

void TstTextContrast::textOverWhatLiesUnder()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, measured);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(double, needed);
    const QList<TextContrast> all = measure(content);
    QVERIFY(m_window);
    const auto it
        = std::find_if(all.begin(), all.end(), [](const TextContrast &c) { return c.name == u"t"; });
    QCOMPARE(it != all.end(), measured);
    if (!measured)
        return;
    QVERIFY2(it->ratio >= low && it->ratio <= high, qPrintable(QString::number(it->ratio)));
    QCOMPARE(it->needed, needed);
    // A fault is reported exactly when the ratio is below what the text needs.
    QCOMPARE(textContrastFaults(m_window.get()).isEmpty(), it->ratio >= needed);
}

// The grid card's caption and end tag lie on its dark scrim in both palettes, so they stay light;
// a caption drawn in the light palette's primary text would be dark on dark. (At the smallest
// scale the caption is body text.)
void TstTextContrast::cardCaptionInBothPalettes()
{
    for (bool dark : {true, false}) {
        m_palette.setDark(dark);
        const QList<TextContrast> all
            = measure("Rectangle { width: 400; height: 200; color: ZD.bg\n"
                      "ZDScaled { anchors.fill: parent\n"
                      "ZDVideoCard { x: 20; y: 10; width: 150; height: 180; title: \"مۇھەببەت\"; "
                      "startTag: \"2024\"; endTag: \"HD\" } } }",
                      "import Vorlu.Widgets\n");
        QVERIFY(m_window);
        QStringList names;
        for (const TextContrast &c : all)
            names.append(c.name);
        QVERIFY2(names.contains(u"title") && names.count(u"tagText") == 2, qPrintable(names.join(u' ')));
        const QStringList faults = textContrastFaults(m_window.get());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));

        // The same caption in the light palette's primary text fails the check.
        QQuickItem *title = findItem(m_window->contentItem(), QStringLiteral("title"));
        title->setProperty("color", QColor(0xFF1A1A1Au));
        WAIT_FRAMES(m_window.get(), 1);
        const QStringList dark0 = textContrastFaults(m_window.get());
        QVERIFY2(dark0.size() == 1 && dark0.first().startsWith(u"title"), qPrintable(dark0.join(u'\n')));
    }
    m_palette.setDark(true);
}

// The check in both palettes: a caption on a dark scrim bound to the primary text (dark in the
// light set) fails in the light set, measured against the dark set; bound to the text-on-scrim role it
// passes; an empty list's heading bound to a fixed white fails on the light page, and so does a
// title whose gradient effect paints it in the pale accent.
void TstTextContrast::lightColourThatInverts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("fails");
    const QByteArray scrim = "Rectangle { width: 400; height: 200; color: \"#E6000000\" }\n";
    QTest::newRow("caption in primary text on the scrim")
        << scrim
               + "Text { objectName: \"t\"; x: 20; y: 20; text: \"caption\"; font.pixelSize: 16; color: "
                 "ZD.white }"
        << true;
    QTest::newRow("caption in text on scrim")
        << scrim
               + "Text { objectName: \"t\"; x: 20; y: 20; text: \"caption\"; font.pixelSize: 16; color: "
                 "ZD.textOnScrim }"
        << false;
    QTest::newRow("fixed white heading on the page") << QByteArray(
        "Rectangle { width: 400; height: 200; color: ZD.bg; Text { objectName: \"t\"; x: 20; y: 20; "
        "text: \"nothing\"; font.pixelSize: 15; color: \"#B3FFFFFF\" } }")
                                                     << true;
    QTest::newRow("muted heading on the page") << QByteArray(
        "Rectangle { width: 400; height: 200; color: ZD.bg; Text { objectName: \"t\"; x: 20; y: 20; "
        "text: \"nothing\"; font.pixelSize: 15; color: ZD.textMuted } }")
                                               << false;
    // A title painted by a gradient effect, whose own colour is never drawn.
    const auto title = [](const char *from, const char *to) {
        return QByteArray(
                   "Rectangle { width: 400; height: 200; color: ZD.bg; Text { objectName: \"t\"; x: 20; "
                   "y: 20; text: \"title\"; font.pixelSize: 28; font.bold: true; color: ZD.accent; "
                   "layer.enabled: true; layer.effect: LinearGradient { start: Qt.point(0, 0); "
                   "end: Qt.point(width, height); gradient: Gradient { GradientStop { position: 0; "
                   "color: ")
               + from + " } GradientStop { position: 1; color: " + to + " } } } } }";
    };
    QTest::newRow("title in the accent gradient on the page")
        << title("ZD.accent", "ZD.accentAt(0.7)") << true;
    QTest::newRow("title in the accent ink gradient")
        << title("ZD.accentInk", "ZD.accentInkAt(0.7)") << false;
}

void TstTextContrast::lightColourThatInverts()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, fails);
    for (bool dark : {true, false}) {
        m_palette.setDark(dark);
        measure(content, "import Vorlu.Widgets\nimport Qt5Compat.GraphicalEffects\n");
        QVERIFY(m_window);
        const QStringList faults = themeContrastFaults(m_window.get());
        QCOMPARE(m_palette.isDark(), dark); // shown again in the palette it had
        // The dark set is the reference: only the light set fails.
        QVERIFY2(faults.isEmpty() != (fails && !dark), qPrintable(faults.join(u'\n')));
        if (fails && !dark)
            QVERIFY2(faults.size() == 1 && faults.first().startsWith(u"light: t "),
                     qPrintable(faults.first()));
    }
    m_palette.setDark(true);
}

QTEST_MAIN(TstTextContrast)
#include "tst_text_contrast.moc"
