/*
 * Completes at once with no brightness value and ignores values set.
 */
#include "device/brightness.h"

namespace vorlu {

QCoro::Task<std::optional<double>> DesktopBrightness::current()
{
    co_return std::nullopt;
}

QCoro::Task<void> DesktopBrightness::set(double)
{
    co_return;
}

} // namespace vorlu
