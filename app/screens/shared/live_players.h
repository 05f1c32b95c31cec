// How the live pages let go of the live players they made through the context's factory.
#pragma once

#include <memory>

#include <qcorotask.h>

namespace vorlu {

class LivePlaybackKeeper;
class LivePlayer;
class ScreenContext;

// Disposes `player`, keeping it alive until its dispose has finished.
QCoro::Task<void> disposeLivePlayer(std::shared_ptr<LivePlayer> player);

// What a live page lets go of when it closes: its keeper stops following the player, the
// player the page made (none when it borrowed one) is disposed in the background, and the
// screen may turn again.
void releaseLivePage(ScreenContext *context, LivePlaybackKeeper *keeper, std::shared_ptr<LivePlayer> player);

} // namespace vorlu
