// The detail page's failure ladder (the rest of DetailScreenState, in
// detail_failure_ladder.cpp): what a start that fails climbs to. Error texts are logged and
// passed on through cutAddresses (player/live_player.h).
#pragma once

#include "player/live_player.h"

#include <QString>

namespace vorlu {

namespace ladder {
inline constexpr qint64 kWatchdogMs = 12'000;
inline constexpr qint64 kErrorDebounceMs = 3'000;
inline constexpr int kReopenPolls = 60;
inline constexpr qint64 kReopenPollMs = 100;
inline constexpr qint64 kReopenSeekMinMs = 1'000;
inline constexpr int kSoftwareBarMs = 3'000;
inline constexpr int kIncompleteBarMs = 4'000;
} // namespace ladder

} // namespace vorlu
