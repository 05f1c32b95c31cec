/*
 * Hands out one shared services object, built on first use.
 */
#include "screen_services.h"

namespace vorlu {

ScreenServices &ScreenServices::current()
{
    static ScreenServices services;
    return services;
}

} // namespace vorlu
