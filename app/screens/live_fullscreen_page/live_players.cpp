/*
 * Chooses how players are made, and takes a closing live page apart. Teardown runs as detached
 * coroutines, so the closing page does not wait for it.
 */
#include "live_players.h"

#include "device/device_info.h"
#include "live_playback_keeper.h"
#include "player/live_player.h"
#include "player/mpv_player.h"
#include "player/player_manager.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

std::shared_ptr<LivePlayer> makeLivePlayerFor(ScreenContext &context)
{
    if (context.makeLivePlayer)
        return context.makeLivePlayer();
    return std::make_shared<MpvLivePlayer>();
}

std::shared_ptr<AppPlayer> makeReplayPlayerFor(ScreenContext &context)
{
    if (context.makeReplayPlayer)
        return context.makeReplayPlayer();
    MpvPlayerOptions options;
    // Without a manager the options keep their defaults, so a player can still be made.
    if (context.players) {
        options = context.players->mpvOptions();
        options.decoderMode = context.players->decoderMode();
    }
    return std::make_shared<MpvPlayer>(options);
}

QCoro::Task<void> disposeLivePlayer(std::shared_ptr<LivePlayer> player)
{
    if (player && !player->isDisposed())
        co_await player->dispose();
}

void releaseLivePage(ScreenContext *context, LivePlaybackKeeper *keeper, std::shared_ptr<LivePlayer> player)
{
    // The keeper lets go before the dispose starts, so it is not left following a player that is
    // being torn down. A borrowed player arrives here as null and keeps running.
    if (keeper)
        keeper->setPlayer(nullptr);
    if (player)
        startDetached(disposeLivePlayer(std::move(player)));
    if (context && context->device)
        startDetached(context->device->restoreOrientations());
}

} // namespace vorlu
