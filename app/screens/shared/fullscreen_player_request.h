// How a screen (the detail page, catch-up) opens the full-screen player page: the request
// (widgets/kit/fullscreen_request.h), the fade of the live full-screen pushes, and the opener,
// which goes through the context's openFullscreenPlayer (the root gives the page's own push).
// GUI-thread only.
#pragma once

#include "widgets/kit/fullscreen_request.h"

namespace vorlu {

class Route;
class ScreenContext;

// Fade of the live full-screen page, which the detail page's full-screen push shares.
inline constexpr int kLiveFullscreenFadeMs = 300;

// Opens the full-screen player page over `page.player` through the context's
// openFullscreenPlayer, fading in and out over `fadeMs` when above 0: the page's route, none
// when the context has no such opener (logged) or the opener made no route.
Route *openFullscreenPlayerPage(ScreenContext &context, FullscreenPlayerPage page, int fadeMs = 0);

} // namespace vorlu
