// The times the screens write out: player positions and durations, the resume time of a
// title, the wall clock and a watch date. Each text is kept as its screen shows it; the
// variants differ on purpose (a position without a value is "--:--" on a player's bar but
// "00:00" in the resume toast).
#pragma once

#include "player/app_player.h"

#include <QDateTime>
#include <QString>

namespace vorlu {

// A player's position or duration: "--:--" below 1 ms, else "mm:ss", "h:mm:ss" from one hour
// on (the hours not padded).
QString playerTimeText(Micros time);
// A resume position in ms: "00:00" below 1 ms, else as on a player's bar.
QString resumeTimeText(qint64 ms);
// A wall-clock time as "HH:mm".
QString clockTimeText(const QDateTime &time);
// A watch time as "y-MM-dd HH:mm" (the year unpadded).
QString watchTimeText(const QDateTime &time);

} // namespace vorlu
