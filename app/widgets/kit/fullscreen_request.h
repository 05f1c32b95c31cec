// What an opener (the detail page, catch-up) gives the full-screen player page through the
// screen context's openFullscreenPlayer: the borrowed player, the title, the address and the
// page's ways back to its opener. GUI-thread only.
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

} // namespace vorlu
