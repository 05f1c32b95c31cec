/*
 * Lets go of a live page's player, keeper and screen orientation without making the closing page
 * wait.
 */
#include "screens/shared/live_players.h"

#include "device/device_info.h"
#include "player/live_player.h"
#include "screens/shared/live_playback_keeper.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

QCoro::Task<void> disposeLivePlayer(std::shared_ptr<LivePlayer> player)
{
    if (player && !player->isDisposed())
        co_await player->dispose();
}

void releaseLivePage(ScreenContext *context, LivePlaybackKeeper *keeper, std::shared_ptr<LivePlayer> player)
{
    // Comes first, so that the wake lock is released at once and no signal sent during the dispose
    // reaches the keeper.
    if (keeper)
        keeper->setPlayer(nullptr);
    if (player)
        startDetached(disposeLivePlayer(std::move(player)));
    if (context && context->device)
        startDetached(context->device->restoreOrientations());
}

} // namespace vorlu
