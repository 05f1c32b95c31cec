// Catch-up playback of a past programme, and the fade of the three full-screen pushes.
#pragma once

#include "guide/epg_service.h"
#include "navigation/navigator.h"
#include "screens/shared/fullscreen_player_request.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <qcorotask.h>

namespace vorlu {

class LivePlayer;
class ScreenContext;

// Fade of catch-up (the live full-screen page's is kLiveFullscreenFadeMs).
inline constexpr int kReplayFadeMs = 240;

// Push options of a page that fades in and out over `ms`.
RouteOptions fadeOptions(int ms, const QString &name = {});

// The catch-up page's title: "<channel> · <programme>", or the programme alone.
QString replayTitle(const QString &channelName, const EpgProgram &program);

// Plays the programme's recording in the full-screen player page on a libmpv player of its
// own (the address unchanged: no proxy, no headers) and disposes that player once the page
// has closed. Only an http(s) recording address is played; any other is none (nothing is
// shown). `mutedWhileOpen`, a live player that goes on under catch-up, is muted before the
// page opens and unmuted when this ends, also after a failed start, if it still exists.
QCoro::Task<void> openEpgReplay(ScreenContext &context, QString channelName, EpgProgram program,
                                QPointer<LivePlayer> mutedWhileOpen = {});

} // namespace vorlu
