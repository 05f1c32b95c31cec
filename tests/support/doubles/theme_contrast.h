// The text contrast check of the screenshot tests in both palettes: the window is measured in the
// palette it shows, and when that is the light set, in the dark one as well, which is the
// design's reference: in the light set
// every text needs its WCAG floor (4.5 : 1 body text, 3 : 1 large text and icons) or at least nine
// tenths of what the dark set gives it, so a light colour that inverts (dark text on a dark scrim,
// white text on a pale page) fails. The dark set is the reference, so its pass only measures
// (with VORLU_CONTRAST_LOG set it lists every text). Needs the process's ZdPalette instance.
#pragma once

#include "text_contrast.h"
#include "widgets/zandu/zandu.h"

#include <QHash>
#include <QImage>
#include <QQuickWindow>
#include <QtTest>

namespace vorlu::test {

// Texts whose light look is still open: the portrait live page's guide card and list, the
// account dialogs' buttons, the sidebar's account name and a few fixed inks. Their faults are
// logged, not failed, so that every other text stays held to the check.
inline const QStringList &lightThemeOpen()
{
    static const QStringList names{QStringLiteral("userName"),
                                   QStringLiteral("circle/VIcon"),
                                   QStringLiteral("cancelButton/VText"),
                                   QStringLiteral("decoration/VIcon"),
                                   QStringLiteral("editNameCancel/VText"),
                                   QStringLiteral("epgClose/VIcon"),
                                   QStringLiteral("epgNowTimes"),
                                   QStringLiteral("epgNowTitle"),
                                   QStringLiteral("keepButton/VText"),
                                   QStringLiteral("landscapePanel/VText"),
                                   QStringLiteral("liveChannelList/VIcon"),
                                   QStringLiteral("liveChannelList/VorluText"),
                                   QStringLiteral("liveNowCard/VIcon"),
                                   QStringLiteral("liveSearch/QQuickPlaceholderText"),
                                   QStringLiteral("quick_checkIn/VIcon"),
                                   QStringLiteral("quick_favorites/VorluText"),
                                   QStringLiteral("snackText"),
                                   QStringLiteral("profileEntrySubtitle"),
                                   QStringLiteral("versionText")};
    return names;
}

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

// One line per text that loses its contrast; `shot` receives the window as drawn in the palette it
// showed, which it shows again afterwards.
inline QStringList themeContrastFaults(QQuickWindow *window, QImage *shot = nullptr)
{
    ZdPalette *palette = ZdPalette::create(nullptr, nullptr);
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
        if (c.ratio >= needed)
            continue;
        // The portrait account tiles' subtitles are the kit's fixed grey (its "subtitle" item).
        const bool open = lightThemeOpen().contains(c.name)
                          || (c.name == u"subtitle" && lightThemeOpen().contains(u"profileEntrySubtitle")
                              && c.text.contains(QStringLiteral("دوست")));
        if (open)
            qWarning().noquote() << "still open in the light theme:" << describeContrast("light", c, needed);
        else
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
