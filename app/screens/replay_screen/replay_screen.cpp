#include "replay_screen.h"

#include "navigation/navigator.h"
#include "player/app_player.h"
#include "player/live_player.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "utils/http_client.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReplay, "vorlu.screens.replay")

namespace vorlu {

RouteOptions fadeOptions(int ms, const QString &name)
{
    return {.name = name, .fadeMs = ms};
}

QString replayTitle(const QString &channelName, const EpgProgram &program)
{
    if (channelName.isEmpty())
        return program.title();
    return channelName + QStringLiteral(" · ") + program.title();
}

namespace {

QCoro::Task<void> setMuted(QPointer<LivePlayer> player, bool muted)
{
    if (player && !player->isDisposed())
        co_await player->setMuted(muted);
}

QCoro::Task<void> disposePlayer(std::shared_ptr<AppPlayer> player)
{
    if (player && !player->isDisposed())
        co_await player->dispose();
}

} // namespace

QCoro::Task<void> openEpgReplay(ScreenContext &context, QString channelName, EpgProgram program,
                                QPointer<LivePlayer> mutedWhileOpen)
{
    // The guide's recording address is outside data: file:, edl: or lavfi: would steer the
    // player to local files or generators.
    const QString url = program.catchUpText();
    if (!isHttpAddress(url))
        co_return;
    ScreenNavigator *navigator = context.navigator;
    if (!navigator)
        co_return;
    if (!context.makeReplayPlayer) {
        ScreenContext::warnUnset("makeReplayPlayer");
        co_return;
    }

    // Two sounds never play at once: the live channel goes on, muted.
    co_await setMuted(mutedWhileOpen, true);

    std::shared_ptr<AppPlayer> player = context.makeReplayPlayer();
    bool started = false;
    try {
        // With a picture the load waits for the page's view; a dead recording then shows the
        // page's error view.
        co_await player->open(url);
        co_await player->play();
        started = true;
    } catch (const std::exception &e) {
        consoleLine(lcReplay(), QStringLiteral("回看播放失败: ") + cutAddresses(QString::fromUtf8(e.what())));
    }
    if (started) {
        // The title and the address only: no title source, no callbacks (its refresh then
        // reopens the recording's address).
        FullscreenPlayerPage page;
        page.player = player;
        page.titleText = replayTitle(channelName, program);
        page.url = url;
        if (Route *route = openFullscreenPlayerPage(context, std::move(page), kReplayFadeMs))
            co_await route->result();
    }
    co_await disposePlayer(std::move(player));
    co_await setMuted(mutedWhileOpen, false);
}

} // namespace vorlu
