// What the full-screen page writes out and which icons it picks, as pure functions of its
// values, so that the state only hands them its fields.
#pragma once

#include "player/app_player.h"

#include <QDateTime>
#include <QString>

namespace vorlu {

// A level of 0..1 in whole percent: "57%".
QString levelText(double value);
// "volume_off" at 0, "volume_down" below a half, else "volume_up".
QString volumeIconName(double volume);
// "brightness_low" below 0.3, "brightness_medium" below 0.7, else "brightness_high".
QString brightnessIconName(double brightness);
// The seek overlay's step: "+10 سېكۇنت", "-30 سېكۇنت", "+0 سېكۇنت".
QString seekStepText(int seconds);
// "1920x1080" written with a multiplication sign.
QString videoSizeLabel(const QString &sizeText);
// The wall-clock time the file ends at, seen from `now`; empty below a second of duration or
// with nothing left.
QString endTimeTextAt(const QDateTime &now, Micros duration, Micros position);

} // namespace vorlu
