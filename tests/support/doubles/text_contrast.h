// The contrast of every visible text of a window against what is drawn under it, as a reader
// sees it: the window is drawn as it is, without its texts, and with every text in black and in
// white. How far the white text moves a pixel from the black one is that pixel's share of the
// text (glyph coverage times every opacity and layer above it). The glyphs' bodies as drawn, taken
// to full coverage, are compared with what is drawn in the text's box where no glyph is (its own
// shadow included), both as the median luminance. Texts that draw nothing (covered, clipped away)
// or are faded to less than half (a dialog's scrim over them) are left out. GUI thread; draws the
// window four times.
#pragma once

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QQuickItem;
class QQuickWindow;
class QImage;

namespace vorlu::test {

struct TextContrast
{
    const QQuickItem *item = nullptr;
    QString name; // the item's objectName, else its type
    QString text; // the start of its text
    QRect box;    // in window pixels
    int glyphPixels = 0;
    double ratio = 0;         // of the glyphs' and the surrounding pixels' median luminance
    double needed = 0;        // 4.5 body text, 3 large text and icons
    bool overPicture = false; // drawn over a playing video, whose frames are its ground
};

// Relative luminance and the contrast ratio of two opaque colours (1 .. 21).
double relativeLuminance(const QColor &c);
double contrastRatio(const QColor &a, const QColor &b);

// Every visible text of the window with the contrast it is drawn with (icons at 3 : 1, icons
// drawn faint left out as decoration). `shot`, when given,
// receives the window as drawn.
QList<TextContrast> measureTextContrast(QQuickWindow *window, QImage *shot = nullptr);

// One line per text below its needed ratio; `dimmed` names texts (by objectName) that the design
// draws faint on purpose (hints, past rows): they need 3 : 1.
QStringList textContrastFaults(QQuickWindow *window, const QStringList &dimmed = {}, QImage *shot = nullptr);

// Whether the screen tests of this process run in the light theme (VORLU_TEST_THEME=light, set by
// the light pass of a screenshot test).
bool lightThemePass();
// A screenshot's file name in `dir`: `name`.png, with "_light" before the suffix in the light pass.
QString screenshotPath(const QString &dir, const QString &name);

} // namespace vorlu::test

// Fails the test with the list of texts a reader cannot tell from what lies under them.
#define VERIFY_TEXT_CONTRAST(window, ...)                                                                    \
    do {                                                                                                     \
        const QStringList contrastFaults_ = vorlu::test::textContrastFaults((window), ##__VA_ARGS__);        \
        QVERIFY2(contrastFaults_.isEmpty(), qPrintable(contrastFaults_.join(QLatin1Char('\n'))));            \
    } while (false)
