/*
 * Formats the player page's plain numbers as labels and icon names, keeping nothing between calls.
 */
#include "screens/fullscreen_player_page/fullscreen_texts.h"

#include "screens/shared/time_text.h"

#include <cstdlib>

namespace vorlu {

QString levelText(double value)
{
    // Rounds to the nearest whole percent and does not clamp: 0.574 gives 57%, 1.2 would give
    // 120%.
    return QString::number(qRound(value * 100)) + QLatin1Char('%');
}

QString volumeIconName(double volume)
{
    if (volume <= 0.0)
        return QStringLiteral("volume_off");
    return volume < 0.5 ? QStringLiteral("volume_down") : QStringLiteral("volume_up");
}

QString brightnessIconName(double brightness)
{
    if (brightness < 0.3)
        return QStringLiteral("brightness_low");
    return brightness < 0.7 ? QStringLiteral("brightness_medium") : QStringLiteral("brightness_high");
}

QString seekStepText(int seconds)
{
    // The sign is written apart from the magnitude, so that zero gets a plus too.
    return (seconds < 0 ? QStringLiteral("-") : QStringLiteral("+")) + QString::number(std::abs(seconds))
           + QStringLiteral(" سېكۇنت");
}

QString videoSizeLabel(const QString &sizeText)
{
    QString text = sizeText;
    return text.replace(QLatin1Char('x'), QChar(0x00D7));
}

QString endTimeTextAt(const QDateTime &now, Micros duration, Micros position)
{
    // A 90 min file at minute 30 has 60 min left, so the text is `now` plus one hour.
    const Micros remaining = duration - position;
    if (duration < Micros(1'000'000) || remaining <= Micros(0))
        return {};
    return clockTimeText(
        now.addMSecs(std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count()));
}

} // namespace vorlu
