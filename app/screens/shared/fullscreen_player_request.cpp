/*
 * Hands the request to the context's opener callback, moving the page into it; an unset opener is
 * reported and yields nullptr.
 */
#include "screens/shared/fullscreen_player_request.h"

#include "widgets/kit/screen_context.h"

namespace vorlu {

Route *openFullscreenPlayerPage(ScreenContext &context, FullscreenPlayerPage page, int fadeMs)
{
    if (!context.openFullscreenPlayer) {
        ScreenContext::warnUnset("openFullscreenPlayer");
        return nullptr;
    }
    return context.openFullscreenPlayer(std::move(page), fadeMs);
}

} // namespace vorlu
