// The text contrast check of the screenshot tests in both palettes: the window is measured in the
// palette it shows, and when that is the light set, in the dark one as well, which is the
// design's reference: in the light set
// every text needs its WCAG floor (4.5 : 1 body text, 3 : 1 large text and icons) or at least nine
// tenths of what the dark set gives it, so a light colour that inverts (dark text on a dark scrim,
// white text on a pale page) fails. The dark set is the reference, so its pass only measures
// (with VORLU_CONTRAST_LOG set it lists every text). Needs the process's ZDPalette instance.
#pragma once

#include "find_item.h"
#include "text_contrast.h"
#include "widgets/zandu/zandu.h"

#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QtTest>

namespace vorlu::test {

inline QString describeContrast(const char *theme, const TextContrast &c, double needed)
{
    return QStringLiteral("%1: %2 \"%3\" at %4,%5 %6x%7: %8 : 1, needs %9 : 1")
        .arg(QLatin1String(theme), c.name, c.text)
        .arg(c.box.x())
        .arg(c.box.y())
        .arg(c.box.width())
        .arg(c.box.height())
        .arg(c.ratio, 0, 'f', 2)
        .arg(needed, 0, 'f', 2);
}

// Waits (at most a second) for the snack bar to rest shown or hidden: it fades in real time, and
// the two palettes' measurements taken in the middle of a fade would compare different looks.
inline void waitForSnackBarAtRest(QQuickWindow *window)
{
    const QQuickItem *bar = findItem(window->contentItem(), QStringLiteral("snackBar"));
    if (bar)
        (void)QTest::qWaitFor([bar] { return bar->opacity() == 0 || bar->opacity() == 1; }, 1000);
}

// One line per text that loses its contrast; `shot` receives the window as drawn in the palette it
// showed, which it shows again afterwards.
inline QStringList themeContrastFaults(QQuickWindow *window, QImage *shot = nullptr)
{
    ZDPalette *palette = ZDPalette::create(nullptr, nullptr);
    waitForSnackBarAtRest(window);
    const QList<TextContrast> shown = measureTextContrast(window, shot);
    // The dark set alone asks for no reference; the light set is measured against it.
    QList<TextContrast> dark = shown, light;
    if (!palette->isDark()) {
        light = shown;
        palette->setDark(true);
        QTest::qWait(60); // colour animations end
        dark = measureTextContrast(window);
        palette->setDark(false);
        QTest::qWait(60);
    }

    QStringList faults;
    if (qEnvironmentVariableIsSet("VORLU_CONTRAST_LOG")) {
        for (const TextContrast &c : dark)
            qInfo().noquote() << describeContrast("dark", c, c.needed);
        for (const TextContrast &c : light)
            qInfo().noquote() << describeContrast("light", c, c.needed);
    }
    QHash<const QQuickItem *, double> darkRatio;
    for (const TextContrast &c : dark)
        darkRatio.insert(c.item, c.ratio);
    for (const TextContrast &c : light) {
        // Over a playing video the ground is whatever frame was shown: the two measurements see
        // different pictures, and the theme changes neither the text nor the picture.
        if (c.overPicture)
            continue;
        const double needed = std::min(c.needed, 0.9 * darkRatio.value(c.item, c.needed / 0.9));
        if (c.ratio < needed)
            faults.append(describeContrast("light", c, needed));
    }
    return faults;
}

// Records a failure that lists the faults (for helpers that return a value); true when none.
inline bool recordThemeContrast(QQuickWindow *window, QImage *shot, const char *file, int line)
{
    const QStringList faults = themeContrastFaults(window, shot);
    return QTest::qVerify(faults.isEmpty(), "text contrast", qPrintable(faults.join(QLatin1Char('\n'))), file,
                          line);
}

} // namespace vorlu::test

// Checks the window's texts in both palettes and leaves the window as drawn in `shot`.
#define CHECK_TEXT_CONTRAST(window, shot)                                                                    \
    vorlu::test::recordThemeContrast((window), (shot), __FILE__, __LINE__)
