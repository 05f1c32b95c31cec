// Resume dialog, next-episode hand-over, full-screen and cast hand-offs, and the Zandu preview.
#include "screens/detail/detail_screen.h"

#include "device/brightness.h"
#include "device/device_info.h"
#include "navigation/navigator.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "utils/clock.h"
#include "utils/logging.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace vorlu {

namespace {

constexpr qint64 kOtherSourcesDelayMs = 260;
constexpr qint64 kVolumeAgainMs = 500;

// The full-screen page's refresh: the current episode resolved again (clamped into the list);
// a failed resolution throws its text.
QCoro::Task<std::optional<CatalogueApi::JsPlayResult>> refreshOf(QPointer<DetailScreenState> self)
{
    if (!self)
        co_return std::nullopt;
    const int count = int(self->episodeUrls().size());
    const int index = count == 0 ? 0 : std::clamp(self->currentEpisode(), 0, count - 1);
    CatalogueApi::JsPlayResult resolved = co_await self->resolveEpisodeUrl(index);
    co_return resolved;
}

} // namespace

void DetailScreenState::runNextEpisodeRules(qint64 positionSeconds)
{
    Q_UNUSED(positionSeconds)
}

void DetailScreenState::cancelAutoNextCountdown()
{
    if (!m_autoNextCounting && m_autoNextSeconds == -1)
        return;
    m_autoNextCounting = false;
    m_autoNextSeconds = -1;
    emitChanged();
}

void DetailScreenState::showResumeDialog(const PlayHistoryItem &item)
{
    Q_UNUSED(item)
}

void DetailScreenState::autoPlayNextEpisode()
{
    if (m_autoNextArmed || startingEpisode() || currentEpisode() >= int(episodeUrls().size()) - 1)
        return;
    m_autoNextArmed = true;
    consoleLine(lcDetail(), QStringLiteral("自动跳转下一集: ") + QString::number(currentEpisode() + 1));
    startDetached(playEpisode(currentEpisode() + 1));
}

QCoro::Task<void> DetailScreenState::enterFullscreen()
{
    if (!player() || !playerReady() || m_inFullscreen || !isShown())
        co_return;
    ScreenContext &ctx = *context();
    const std::shared_ptr<AppPlayer> shared = player();
    const bool zandu = isZanduNow();
    const LifetimeGuard alive = guard();
    if (zandu) {
        try {
            co_await shared->setVolume(1);
        } catch (...) {
        }
        if (!alive)
            co_return;
    }
    if (!(ctx.device && ctx.device->isTv()) && item() && item()->window()) {
        if (QQuickItem *focused = item()->window()->activeFocusItem())
            focused->setFocus(false);
    }
    if (ctx.keyboard)
        ctx.keyboard->hide();
    m_inFullscreen = true;
    emitChanged();

    FullscreenPlayerPage page;
    page.player = shared;
    page.titleNotifier = titleSource();
    const int count = int(episodeUrls().size());
    if (count > 0)
        page.url = episodeUrls().at(std::clamp(currentEpisode(), 0, count - 1));
    const QPointer<DetailScreenState> self(this);
    page.onAutoNext = [self] {
        if (self)
            self->autoPlayNextEpisode();
    };
    page.onRefresh = [self] { return refreshOf(self); };
    auto fullscreen = std::make_shared<QPointer<Route>>();
    page.onSearchOtherSources = [self, fullscreen] {
        if (!self || !self->isShown())
            return;
        ScreenContext *c = self->context();
        if (*fullscreen && c->navigator)
            c->navigator->close(fullscreen->data());
        c->clock->callAfter(kOtherSourcesDelayMs, self.data(), [self] {
            if (self && self->isShown())
                startDetached(self->promptOtherSources());
        });
    };
    Route *route = openFullscreenPlayerPage(ctx, std::move(page));
    *fullscreen = route;
    if (route) {
        try {
            co_await route->result();
        } catch (...) {
        }
    }
    if (!alive)
        co_return;
    m_inFullscreen = false;
    emitChanged();
    if (zandu) {
        co_await ctx.clock->sleep(kVolumeAgainMs);
        if (alive && isShown() && isZanduNow() && player() && !player()->isDisposed())
            startDetached(player()->setVolume(1));
    }
}

QCoro::Task<void> DetailScreenState::castToTv()
{
    co_return;
}

} // namespace vorlu
