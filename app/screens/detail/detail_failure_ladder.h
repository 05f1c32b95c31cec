// The detail page's failure ladder (the rest of DetailScreenState, in
// detail_failure_ladder.cpp): what a start that fails climbs to, and the cut of addresses out
// of error texts before they are logged or passed on.
#pragma once

#include <QString>

namespace vorlu {

// `text` with every address in it cut to its scheme and host ("http://host:port"): media and
// proxy addresses carry request headers and tokens in their path and query.
QString cutAddresses(const QString &text);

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
