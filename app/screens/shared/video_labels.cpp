/*
 * Tests the sizes from the largest down, so the first match wins: 1920x800 is "1080P" by its
 * width, although its height is below 1080.
 */
#include "screens/shared/video_labels.h"

namespace vorlu {

QString resolutionLabelOf(int width, int height)
{
    if (height >= 2160 || width >= 3840)
        return QStringLiteral("4K");
    if (height >= 1080 || width >= 1920)
        return QStringLiteral("1080P");
    if (height >= 720 || width >= 1280)
        return QStringLiteral("720P");
    if (height >= 480)
        return QStringLiteral("480P");
    return QString::number(width) + QLatin1Char('x') + QString::number(height);
}

} // namespace vorlu
