// The bundled font and the order of mixed right-to-left strings, rendered on a real display.
#include "widgets/kit/app_fonts.h"
#include "widgets/kit/text_support.h"
#include "widgets/zandu/zandu.h"

#include "screenshot.h"
#include "text_layout_probe.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextLayout>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using vorlu::test::LaidOutText;
using vorlu::test::layOutLine;

namespace {

// A VText of the widgets module with `properties` written in QML and `content` given, over the
// palette and the bundled fonts; the error text when it cannot be made.
struct VTextMaker
{
    ZDPalette palette{nullptr};
    QQmlEngine engine;
    QString error;

    VTextMaker()
    {
        ZDPalette::setInstance(&palette);
        loadApplicationFonts(bundledFontDir());
        engine.addImportPath(QStringLiteral("qrc:/"));
    }
    std::unique_ptr<QObject> make(const QByteArray &properties, const QString &content)
    {
        QQmlComponent c(&engine);
        c.setData("import QtQuick\nimport Vorlu.Widgets\nVText { " + properties + " }", QUrl());
        std::unique_ptr<QObject> text(c.createWithInitialProperties({{QStringLiteral("content"), content}}));
        error = c.errorString();
        return text;
    }
};

} // namespace

class TstTextLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bidiMarks_data();
    void bidiMarks();
    void isolateMarks_data();
    void isolateMarks();
    void outsideTextKeepsItsEnds_data();
    void outsideTextKeepsItsEnds();
    void proseMarks_data();
    void proseMarks();
    void proseKeepsSentenceEnds_data();
    void proseKeepsSentenceEnds();
    void wrappedProseKeepsSentenceEnds();
    void fontFamilyResolves();
    void mixedStringsScreenshot();
};

// The paragraph marks go at the start of every line; islands are isolated.
void TstTextLook::bidiMarks_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("rtl");
    QTest::newRow("empty") << QString() << QStringLiteral("\u200F");
    QTest::newRow("latin first") << QStringLiteral("TV ئەپ") << QStringLiteral("\u200FTV ئەپ");
    QTest::newRow("two lines") << QStringLiteral("a\nb") << QStringLiteral("\u200Fa\n\u200Fb");
}

void TstTextLook::bidiMarks()
{
    QFETCH(QString, in);
    QFETCH(QString, rtl);
    QCOMPARE(Bidi::rtl(in), rtl);
    QCOMPARE(Bidi::ltrIsolate(QStringLiteral("12 MB")), QStringLiteral("\u206612 MB\u2069"));
    QCOMPARE(Bidi::pixelSize(15, 0.6666), 10);
    QCOMPARE(Bidi::pixelSize(24, 1.0), 24);
    QCOMPARE(Bidi::pixelSize(0.2, 1.0), 1);
}

// Outside text becomes one first-strong isolate per paragraph; marks inside it are balanced so
// it cannot close the isolate early or leave one open.
void TstTextLook::isolateMarks_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("isolated");
    QTest::addColumn<QString>("rtlIsolated");
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("\u200F");
    QTest::newRow("latin") << QStringLiteral("Night.") << QStringLiteral("\u2068Night.\u2069")
                           << QStringLiteral("\u200F\u2068Night.\u2069");
    QTest::newRow("two paragraphs, one empty")
        << QStringLiteral("a.\n\nب") << QStringLiteral("\u2068a.\u2069\n\n\u2068ب\u2069")
        << QStringLiteral("\u200F\u2068a.\u2069\n\u200F\n\u200F\u2068ب\u2069");
    QTest::newRow("a stray close is dropped")
        << QStringLiteral("a\u2069b") << QStringLiteral("\u2068ab\u2069")
        << QStringLiteral("\u200F\u2068ab\u2069");
    QTest::newRow("an open isolate is closed at the paragraph end")
        << QStringLiteral("a\u2067b\nc") << QStringLiteral("\u2068a\u2067b\u2069\u2069\n\u2068c\u2069")
        << QStringLiteral("\u200F\u2068a\u2067b\u2069\u2069\n\u200F\u2068c\u2069");
    QTest::newRow("a balanced inner isolate stays")
        << QStringLiteral("x \u20661.2\u2069 y") << QStringLiteral("\u2068x \u20661.2\u2069 y\u2069")
        << QStringLiteral("\u200F\u2068x \u20661.2\u2069 y\u2069");
}

void TstTextLook::isolateMarks()
{
    QFETCH(QString, in);
    QFETCH(QString, isolated);
    QFETCH(QString, rtlIsolated);
    QCOMPARE(Bidi::isolate(in), isolated);
    QCOMPARE(Bidi::rtlIsolated(in), rtlIsolated);
}

// Titles, names and descriptions from outside, shown by the project's text as outside text and
// laid out as Qt lays out that item's text and font: the characters at the two ends of the
// right-to-left line are the ones the text's own direction puts there (a Latin title's full
// stop at its right end, not at the left end of the line).
void TstTextLook::outsideTextKeepsItsEnds_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QChar>("leftEnd");
    QTest::addColumn<QChar>("rightEnd");
    QTest::newRow("latin, trailing full stop")
        << "Night shifts in a harbour city." << QChar(u'N') << QChar(u'.');
    QTest::newRow("chinese") << "城市之光 第二季" << QChar(u'城') << QChar(u'季');
    QTest::newRow("chinese, trailing full stop") << "小小探险家。" << QChar(u'小') << QChar(u'。');
    QTest::newRow("latin with guillemets") << "«Bahar» Kéchisi!" << QChar(u'«') << QChar(u'!');
    QTest::newRow("chinese in guillemets") << "«城市之光»" << QChar(u'«') << QChar(u'»');
    QTest::newRow("mixed, english first")
        << "The film قەشقەر was shot in 2022." << QChar(u'T') << QChar(u'.');
    QTest::newRow("mixed, uyghur first") << "قەشقەر ھېكايىسى, season one." << QChar(u'.') << QChar(u'ق');
    QTest::newRow("uyghur in guillemets") << "«قەشقەر»" << QChar(u'»') << QChar(u'«');
}

void TstTextLook::outsideTextKeepsItsEnds()
{
    QFETCH(QString, content);
    QFETCH(QChar, leftEnd);
    QFETCH(QChar, rightEnd);
    VTextMaker maker;
    std::unique_ptr<QObject> text = maker.make("width: 900; size: 20; isolate: true", content);
    QVERIFY2(text, qPrintable(maker.error));
    const LaidOutText laid
        = layOutLine(text->property("text").toString(), text->property("font").value<QFont>());
    QCOMPARE(laid.leftChar(), leftEnd);
    QCOMPARE(laid.rightChar(), rightEnd);
}

// Outside prose: every paragraph right to left, each left-to-right sentence an isolate of its
// own (spaces between sentences outside it), right-to-left sentences untouched, the text's own
// direction controls dropped.
void TstTextLook::proseMarks_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("empty") << QString() << QStringLiteral("\u200F");
    QTest::newRow("uyghur only") << QStringLiteral("بىر فىلىم. ياخشى!")
                                 << QStringLiteral("\u200Fبىر فىلىم. ياخشى!");
    QTest::newRow("english sentence inside")
        << QStringLiteral("بىر فىلىم. A family saga. ئۈچ ئەۋلاد.")
        << QStringLiteral("\u200Fبىر فىلىم. \u2066A family saga.\u2069 ئۈچ ئەۋلاد.");
    QTest::newRow("two paragraphs") << QStringLiteral("ھېكايە.\nA saga, in 24 episodes.")
                                    << QStringLiteral(
                                           "\u200Fھېكايە.\n\u200F\u2066A saga, in 24 episodes.\u2069");
    QTest::newRow("a sentence opening with digits")
        << QStringLiteral("ئۇ. 24 episodes. ") << QStringLiteral("\u200Fئۇ. \u206624 episodes.\u2069 ");
    QTest::newRow("latin words in a uyghur sentence")
        << QStringLiteral("مەن Netflix دا كۆردۈم.") << QStringLiteral("\u200Fمەن Netflix دا كۆردۈم.");
    QTest::newRow("a decimal stays inside its sentence")
        << QStringLiteral("Version 2.5 is out. ياخشى")
        << QStringLiteral("\u200F\u2066Version 2.5 is out.\u2069 ياخشى");
    QTest::newRow("stops and a closing quote")
        << QStringLiteral("\"Really?!\" دېدى.") << QStringLiteral("\u200F\u2066\"Really?!\"\u2069 دېدى.");
    QTest::newRow("chinese stops need no space")
        << QStringLiteral("很好看。第二句！ئاخىرى")
        << QStringLiteral("\u200F\u2066很好看。\u2069\u2066第二句！\u2069ئاخىرى");
    QTest::newRow("uyghur question mark")
        << QStringLiteral("نېمە؟ Why? بىلمەيمەن") << QStringLiteral("\u200Fنېمە؟ \u2066Why?\u2069 بىلمەيمەن");
    QTest::newRow("own direction controls dropped")
        << QStringLiteral("\u2069\u202Eab.\u2067 ج") << QStringLiteral("\u200F\u2066ab.\u2069 ج");
}

void TstTextLook::proseMarks()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(Bidi::rtlProse(in), out);
}

// A description laid out as the description card lays it out: the full stop of an English
// sentence inside a Uyghur paragraph lands at the right end of that sentence (right of its first
// letter), not at its left ("." + "A family saga").
void TstTextLook::proseKeepsSentenceEnds_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("sentence");
    QTest::newRow("english in the middle")
        << QStringLiteral("بىر ئائىلە ھېكايىسى. A family saga by the river. ئۈچ ئەۋلاد.")
        << QStringLiteral("A family saga by the river.");
    QTest::newRow("english at the end, with digits")
        << QStringLiteral("بىر ئائىلە ھېكايىسى. A family saga, in 24 episodes.")
        << QStringLiteral("A family saga, in 24 episodes.");
    QTest::newRow("a sentence opening with digits")
        << QStringLiteral("ھېكايە. 24 episodes. ئاخىرى.") << QStringLiteral("24 episodes.");
}

void TstTextLook::proseKeepsSentenceEnds()
{
    QFETCH(QString, content);
    QFETCH(QString, sentence);
    VTextMaker maker;
    std::unique_ptr<QObject> text = maker.make("width: 1400; size: 20; prose: true", content);
    QVERIFY2(text, qPrintable(maker.error));
    const QString shown = text->property("text").toString();
    const LaidOutText laid = layOutLine(shown, text->property("font").value<QFont>());
    const qsizetype start = shown.indexOf(sentence);
    QVERIFY(start >= 0);
    const qsizetype stop = start + sentence.size() - 1;
    // Every other letter of the sentence lies left of its stop; its first character is leftmost.
    for (qsizetype i = start; i < stop; ++i) {
        if (!std::isnan(laid.centres[i]) && !shown[i].isSpace())
            QVERIFY2(laid.centres[i] < laid.centres[stop],
                     qPrintable(QStringLiteral("'%1' right of the stop").arg(shown[i])));
    }
    for (qsizetype i = start + 1; i <= stop; ++i) {
        if (!std::isnan(laid.centres[i]) && !shown[i].isSpace())
            QVERIFY(laid.centres[start] < laid.centres[i]);
    }
    // The Uyghur text before it stays at the line's right end.
    QCOMPARE(laid.rightChar(), content.at(0));
}

// The same wrapped at every width from 260 to 720: on each line that holds the English
// sentence's full stop, the stop lies right of every Latin letter and digit on that line (never
// ".24 episodes" at a line's left), and the Uyghur paragraph stays a line of its own.
void TstTextLook::wrappedProseKeepsSentenceEnds()
{
    ZDPalette palette(nullptr);
    ZDPalette::setInstance(&palette);
    loadApplicationFonts(bundledFontDir());
    QFont font(ZDPalette::fontFamily());
    font.setPixelSize(14);
    const QString text = Bidi::rtlProse(QStringLiteral(
        "يىگىرمە تۆت قىسىملىق بىر ئائىلە ھېكايىسى. A family saga by the river, in 24 episodes. ئاخىرى."));
    const qsizetype stop = text.indexOf(QStringLiteral("episodes.")) + 8;
    for (int width = 260; width <= 720; width += 20) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        option.setAlignment(Qt::AlignRight);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(width);
        layout.endLayout();
        for (int l = 0; l < layout.lineCount(); ++l) {
            const QTextLine line = layout.lineAt(l);
            if (stop < line.textStart() || stop >= line.textStart() + line.textLength())
                continue;
            const auto centre = [&](qsizetype i) {
                QRectF box;
                for (const QGlyphRun &run : line.glyphRuns(int(i), 1))
                    box |= run.boundingRect();
                return box.center().x();
            };
            const qreal stopAt = centre(stop);
            for (qsizetype i = line.textStart(); i < line.textStart() + line.textLength(); ++i) {
                const QChar c = text[i];
                if ((c.isLetter() && c.direction() == QChar::DirL) || c.isDigit())
                    QVERIFY2(
                        centre(i) < stopAt,
                        qPrintable(QStringLiteral("width %1: '%2' right of the stop").arg(width).arg(c)));
            }
        }
    }
}

void TstTextLook::fontFamilyResolves()
{
    QVERIFY(loadApplicationFonts(bundledFontDir()));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("UKIJ Tuz Basma")));
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons Round")));
    QFont bold(ZDPalette::fontFamily());
    bold.setBold(true);
    QCOMPARE(QFontInfo(bold).family(), QStringLiteral("UKIJ Tuz Basma"));
    QVERIFY(QFontInfo(bold).bold());
}

void TstTextLook::mixedStringsScreenshot()
{
    ZDPalette palette(nullptr);
    ZDPalette::setInstance(&palette);
    loadApplicationFonts(bundledFontDir());
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QQmlComponent c(&engine, QUrl::fromLocalFile(QStringLiteral(UI_QML_DIR "/MixedText.qml")));
    std::unique_ptr<QObject> root(c.create());
    QVERIFY2(root, qPrintable(c.errorString()));
    auto *window = qobject_cast<QQuickWindow *>(root.get());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    auto *first = root->findChild<QQuickItem *>(QStringLiteral("t1"));
    QVERIFY(first);
    QCOMPARE(QFontInfo(first->property("font").value<QFont>()).family(), QStringLiteral("UKIJ Tuz Basma"));
    SCREENSHOT(window, QStringLiteral("text_mixed"));
}

QTEST_MAIN(TstTextLook)
#include "tst_text_look.moc"
