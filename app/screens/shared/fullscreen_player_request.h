// What an opener gives the full-screen player page (the detail page, catch-up), the opener
// itself and the fade of the live full-screen pushes. The page is the context's
// "fullscreenPlayer" page; its state is built from the request. GUI-thread only.
#pragma once

#include "catalogue/catalogue_backends.h"
#include "player/app_player.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Route;
class ScreenContext;

// Fade of the live full-screen page, which the detail page's full-screen push shares.
inline constexpr int kLiveFullscreenFadeMs = 300;

// `titleNotifier` is any object with a notifying `text` property (the detail screen's title
// source); when given it wins over `titleText`.
struct FullscreenPlayerPage
{
    std::shared_ptr<AppPlayer> player;
    QString titleText;
    QPointer<QObject> titleNotifier;
    QString url;
    std::function<void()> onAutoNext;
    std::function<QCoro::Task<std::optional<catalogue::JsPlayResult>>()> onRefresh;
    std::function<void()> onSearchOtherSources;
};

// Pushes the context's "fullscreenPlayer" page over `page.player` on the context's navigator (a
// plain page route named "fullscreen_player", fading in and out over `fadeMs` when above 0); none
// when the context has no such page, no route was made or there is no player. The route owns the
// page's state.
Route *openFullscreenPlayerPage(ScreenContext &context, FullscreenPlayerPage page, int fadeMs = 0);

} // namespace vorlu
