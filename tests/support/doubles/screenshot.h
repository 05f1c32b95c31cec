// Screenshots of window tests, for a person to look at: screenshot() waits until the window has
// settled (no image still loading, no animation drawing), checks its texts' contrast in both
// palettes and saves what the window drew as <name>.png (<name>_light.png in the light pass)
// under the build's screenshots folder. Needs SCREENSHOT_DIR and the process's ZDPalette.
#pragma once

#include "text_contrast.h"
#include "theme_contrast.h"
#include "wait_frames.h"

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>
#include <tuple>

#ifndef SCREENSHOT_DIR
#error "screenshot.h needs SCREENSHOT_DIR, the folder the screenshots go to"
#endif

namespace vorlu::test {

// The shown images (Image, AnimatedImage, BorderImage) at or under `root` still loading.
inline int imagesLoading(QQuickItem *root)
{
    if (!root || !root->isVisible())
        return 0;
    constexpr int kLoading = 2; // QQuickImageBase::Loading
    int n = root->inherits("QQuickImageBase") && root->property("status").toInt() == kLoading ? 1 : 0;
    for (QQuickItem *child : root->childItems())
        n += imagesLoading(child);
    return n;
}

// Waits until no shown image at or under `root` is loading; false after `timeoutMs`.
[[nodiscard]] inline bool waitForImages(QQuickItem *root, int timeoutMs = 5000)
{
    return QTest::qWaitFor([root] { return imagesLoading(root) == 0; }, timeoutMs);
}

// Saves `image` as `name` in the screenshots folder; answers its path, empty when it failed.
inline QString saveScreenshot(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    const QString path = screenshotPath(dir, name);
    return image.save(path) ? path : QString();
}

// Settles, checks and saves the window (see above), recording a failure for a poster that never
// loads, a contrast fault or a file not written. Answers the picture the window drew.
inline QImage screenshot(QQuickWindow *window, const QString &name, const char *file, int line)
{
    const QByteArray what = QByteArrayLiteral("screenshot ") + name.toUtf8();
    QTest::qVerify(waitForImages(window->contentItem()), what.constData(), "an image is still loading", file,
                   line);
    // A spinner runs for ever: the window is then taken as it is.
    std::ignore = waitForStill(window);
    QImage image;
    const QStringList faults = themeContrastFaults(window, &image);
    QTest::qVerify(faults.isEmpty(), what.constData(), qPrintable(faults.join(QLatin1Char('\n'))), file,
                   line);
    QTest::qVerify(!saveScreenshot(image, name).isEmpty(), what.constData(), "the file was not written", file,
                   line);
    return image;
}

} // namespace vorlu::test

// Takes the window's screenshot `name` (a QString), failing the test at this line on a fault.
#define SCREENSHOT(window, name) vorlu::test::screenshot((window), (name), __FILE__, __LINE__)
