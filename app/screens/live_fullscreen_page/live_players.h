// The players the live pages and catch-up make for themselves: the context's factories when
// set (tests), else the libmpv live player and an MpvPlayer with the player manager's base
// options and decoder mode (never handed to the manager).
#pragma once

#include <memory>

#include <qcorotask.h>

namespace vorlu {

class AppPlayer;
class LivePlaybackKeeper;
class LivePlayer;
class ScreenContext;

std::shared_ptr<LivePlayer> makeLivePlayerFor(ScreenContext &context);
std::shared_ptr<AppPlayer> makeReplayPlayerFor(ScreenContext &context);

// Disposes `player`, keeping it alive until its dispose has finished.
QCoro::Task<void> disposeLivePlayer(std::shared_ptr<LivePlayer> player);

// What a live page lets go of when it closes: its keeper stops following the player, the
// player the page made (none when it borrowed one) is disposed in the background, and the
// screen may turn again.
void releaseLivePage(ScreenContext *context, LivePlaybackKeeper *keeper, std::shared_ptr<LivePlayer> player);

} // namespace vorlu
