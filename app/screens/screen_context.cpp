#include "screens/screen_context.h"

namespace vorlu {

ScreenContext &ScreenContext::current()
{
    static ScreenContext services;
    return services;
}

} // namespace vorlu
