// Resume dialog, next-episode hand-over, full-screen, cast and download hand-offs.
#include "screens/detail/detail_screen.h"

#include "screens/detail/detail_failure_ladder.h"
#include "screens/detail/detail_rules.h"
#include "screens/shared/fullscreen_player_request.h"
#include "screens/shared/screen_pages.h"

#include "device/brightness.h"
#include "device/device_info.h"
#include "device/download_channel.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "providers/accent_color.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/widget_files.h"
#include "widgets/sheets/cast_sheet.h"
#include "widgets/shell/snack_bar_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>

namespace vorlu {

namespace {

// Time from asking the full-screen page to close until the other-source step may open its prompt.
constexpr qint64 kOtherSourcesDelayMs = 260;
// Wait after the full-screen page has closed before the volume is set to 1 once more.
constexpr qint64 kVolumeAgainMs = 500;
constexpr int kAutoNextLead = 5; // seconds before the end that arm the hand-over
constexpr int kCastRefusedMs = 2000;

// One button of a dialog. Its place in the "actions" list is the number the dialog is read back
// with, so reordering the entries changes what answer 1 means in runResumeDialog. The colour goes
// through fromRgba because QColor's plain QRgb constructor drops the alpha: 0xB3FFFFFF stays white
// at 179/255, about 70 %.
QVariantMap action(const QString &label, QRgb color, bool bold)
{
    return {{QStringLiteral("label"), label},
            {QStringLiteral("color"), QColor::fromRgba(color)},
            {QStringLiteral("bold"), bold}};
}

// A snack bar of one colour with white text.
SnackBarStyle coloured(QRgb background)
{
    // The alpha byte counts here too, so a colour given without one (0x00RRGGBB) would be fully
    // transparent.
    SnackBarStyle style;
    style.background = QColor::fromRgba(background);
    style.textColor = Qt::white;
    return style;
}

// The full-screen page's refresh: the current episode resolved again (clamped into the list);
// a failed resolution throws its text.
QCoro::Task<std::optional<CatalogueApi::JsPlayResult>> refreshOf(QPointer<DetailScreenState> self)
{
    // The page can go while the full-screen page still holds this callback; an empty optional then
    // says there is nothing to refresh.
    if (!self)
        co_return std::nullopt;
    // With 10 episodes and a current index of 12 this asks for 9. An empty list asks for 0, which
    // resolveEpisodeUrl answers with an empty result.
    const int count = int(self->playback().episodeUrls().size());
    const int index = count == 0 ? 0 : std::clamp(self->playback().currentEpisode(), 0, count - 1);
    CatalogueApi::JsPlayResult resolved = co_await self->playback().resolveEpisodeUrl(index);
    co_return resolved;
}

} // namespace

// --- resume ---------------------------------------------------------------------------

void DetailScreenState::showResumeDialog(const PlayHistoryItem &item)
{
    // The coroutine takes its own copy of the item, so the caller's reference need not outlive
    // this call.
    startDetached(runResumeDialog(item));
}

// Asks whether to go on from the stored position and, on yes, hands the item to resumeFromHistory.
// Without a navigator or a shown page nothing is asked.
QCoro::Task<void> DetailScreenState::runResumeDialog(PlayHistoryItem item)
{
    ScreenContext *ctx = context();
    if (!ctx || !ctx->navigator || !isShown())
        co_return;
    QVariantMap properties;
    properties.insert(QStringLiteral("heading"), QStringLiteral("داۋاملاشتۇرۇش"));
    properties.insert(QStringLiteral("body"), detail::resumePromptText(item));
    properties.insert(QStringLiteral("actions"),
                      QVariantList{action(QStringLiteral("بىشىدىن"), 0xB3FFFFFF, false),
                                   action(QStringLiteral("داۋاملاشتۇرۇش"), kAccentRgb, true)});
    // The main action holds the selection, so OK continues.
    properties.insert(QStringLiteral("initialIndex"), 1);
    const RouteOptions options{.kind = Route::Kind::Dialog, .name = QStringLiteral("resume"), .context = ctx};
    const QUrl dialog = widgetFile(WidgetFile::TvAlertDialog);
    // The page may be destroyed while the dialog is open, so the guard is taken before the wait
    // and tested before any member is touched.
    const LifetimeGuard alive = guard();
    const QVariant answer = co_await ctx->navigator->openForResult(dialog, properties, options);
    if (!alive || !isShown())
        co_return;
    // Back, a tap outside and "بىشىدىن" leave the first episode as the set-up opened it.
    if (answer.isValid() && answer.toInt() == 1)
        co_await resumeFromHistory(item);
}

// Starts the stored episode through playEpisode, then seeks once its duration is known. The two
// steps can't be swapped: opening a file sets position and duration back to 0.
QCoro::Task<void> DetailScreenState::resumeFromHistory(PlayHistoryItem item)
{
    // The index comes from an earlier visit, and the line loaded now may have fewer episodes.
    if (item.episodeIndex < 0 || item.episodeIndex >= m_playback->episodeUrls().size() || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    co_await playEpisode(item.episodeIndex);
    // A stored position of 0 needs no seek; the episode just plays from its start.
    if (!alive || !m_playback->player() || item.positionMs <= 0)
        co_return;
    // The wait gives false if another start takes over meanwhile, so this target does not land in
    // a different episode.
    if (co_await m_playback->waitForDuration(kSeekPolls, false) && alive)
        co_await m_playback->seekPlayer(item.positionMs, DetailPlayback::SeekError::Log);
}

// --- next episode ---------------------------------------------------------------------

void DetailScreenState::runNextEpisodeRules(qint64 p)
{
    // Works in whole seconds, as does p; d is 0 while the duration is unknown. For a file of 1500
    // s the hand-over arms at p = 1495, and a report of p = 1200 or p = 2 disarms it again.
    const qint64 d = m_playback->durationMs() / 1000;
    const int n = int(m_playback->episodeUrls().size());
    // Only once the hand-over's start is done: the new file's first report (position 0) comes
    // while it starts, and reports of the old file may still follow it; disarming on those
    // would let one more request start the episode after the next.
    if (m_autoNextArmed && !m_playback->startingEpisode() && (p <= 2 || (d > 0 && p < d - kAutoNextLead)))
        m_autoNextArmed = false;
    // The last episode has nothing to hand over to: of 12 episodes, index 11 fails the test
    // against n - 1. The armed flag keeps the reports that follow from starting the count again.
    if (d > 0 && !m_autoNextArmed && !m_playback->startingEpisode() && m_playback->currentEpisode() < n - 1
        && p >= d - kAutoNextLead) {
        m_autoNextArmed = true;
        startAutoNextCountdown();
    }
    if (!m_autoNextCounting)
        return;
    // Seconds left, with d = 1500: p = 1495 gives 5, the value the count began with, so nothing is
    // signalled; p = 1496 gives 4 and updates the banner; p = 1499 gives 1 and starts the next
    // episode.
    const qint64 r = d - p;
    if (r <= 1) {
        // Ends the count but leaves m_autoNextArmed set, so late reports of the old file can't
        // begin a second hand-over.
        cancelAutoNextCountdown();
        startDetached(playEpisode(m_playback->currentEpisode() + 1));
    } else if (r > kAutoNextLead) {
        // A jump back during the count, say to p = 1400 of 1500, drops the banner; disarming lets
        // the count run again when the end comes near once more.
        cancelAutoNextCountdown();
        m_autoNextArmed = false;
    } else if (r != m_autoNextSeconds) {
        // The player may report several times a second; the signal goes out once for each new
        // number.
        m_autoNextSeconds = int(r);
        Q_EMIT changed();
    }
}

// Fills in the count's state and signals it before the banner is inserted, so the banner finds its
// values ready. A banner still in place is kept, not doubled.
void DetailScreenState::startAutoNextCountdown()
{
    m_autoNextCounting = true;
    m_autoNextSeconds = kAutoNextLead;
    m_autoNextLabel = detail::autoNextLabelOf(m_playback->episodeNames(), m_playback->currentEpisode());
    Q_EMIT changed();
    ScreenContext *ctx = context();
    if (!ctx || !ctx->navigator || m_autoNextEntry)
        return;
    // The banner follows this state's title, label and seconds; without an overlay the count
    // runs without it.
    const QVariantMap properties{{QStringLiteral("detail"), QVariant::fromValue<QObject *>(this)}};
    // The id is kept because cancelAutoNextCountdown needs it to remove the banner; 0 stands for
    // no banner.
    m_autoNextEntry = ctx->navigator->insertOverlay(screenFile(ScreenFile::AutoNextBanner), properties);
}

// Takes the banner away and returns the count to idle. It may be called with no count running.
void DetailScreenState::cancelAutoNextCountdown()
{
    // The id is cleared before the removal, so a call that comes in during it finds nothing left
    // to remove.
    if (const qint64 entry = std::exchange(m_autoNextEntry, 0)) {
        if (ScreenContext *ctx = context(); ctx && ctx->navigator)
            ctx->navigator->removeOverlay(entry);
    }
    // -1 is the idle value of the seconds. When already idle no change is signalled.
    if (!m_autoNextCounting && m_autoNextSeconds == -1)
        return;
    m_autoNextCounting = false;
    m_autoNextSeconds = -1;
    m_autoNextLabel.clear();
    Q_EMIT changed();
}

// The full-screen page's request for the next episode. It shares m_autoNextArmed with the
// countdown: whichever comes first sets it, and the other then does nothing.
void DetailScreenState::autoPlayNextEpisode()
{
    if (m_autoNextArmed || m_playback->startingEpisode()
        || m_playback->currentEpisode() >= int(m_playback->episodeUrls().size()) - 1)
        return;
    // Set before the start, so that position reports arriving while it runs don't begin a
    // countdown as well.
    m_autoNextArmed = true;
    consoleLine(lcDetail(),
                QStringLiteral("自动跳转下一集: ") + QString::number(m_playback->currentEpisode() + 1));
    startDetached(playEpisode(m_playback->currentEpisode() + 1));
}

// Lends the page's own player to a full-screen page and waits until that page closes, so this
// coroutine lives as long as full screen does. Nothing is opened again: both pages draw from the
// same player.
QCoro::Task<void> DetailScreenState::enterFullscreen()
{
    if (!m_playback->player() || !m_playback->playerReady() || m_inFullscreen || !isShown())
        co_return;
    ScreenContext &ctx = *context();
    // An own share keeps the player object alive across the waits, even if disposePlayer empties
    // the member.
    const std::shared_ptr<AppPlayer> shared = m_playback->player();
    const bool zandu = isZanduNow();
    const LifetimeGuard alive = guard();
    if (zandu) {
        // A failed volume change must not keep the full-screen page from opening.
        try {
            co_await shared->setVolume(1);
        } catch (...) {
        }
        if (!alive)
            co_return;
    }
    // On a TV the focus stays where it is. Elsewhere, which includes a context without device
    // information, the focused item loses it before the keyboard is hidden.
    if (!(ctx.device && ctx.device->isTv()) && item() && item()->window()) {
        if (QQuickItem *focused = item()->window()->activeFocusItem())
            focused->setFocus(false);
    }
    if (ctx.keyboard)
        ctx.keyboard->hide();
    // From here a further call returns at the first check, until the page has closed.
    m_inFullscreen = true;
    Q_EMIT changed();

    FullscreenPlayerPage page;
    page.player = shared;
    page.titleNotifier = titleSource();
    const int count = int(m_playback->episodeUrls().size());
    if (count > 0)
        page.url = m_playback->episodeUrls().at(std::clamp(m_playback->currentEpisode(), 0, count - 1));
    // The callbacks belong to the full-screen page and may be called after this state is gone, so
    // they hold a pointer that turns null with it.
    const QPointer<DetailScreenState> self(this);
    page.onAutoNext = [self] {
        if (self)
            self->autoPlayNextEpisode();
    };
    page.onRefresh = [self] { return refreshOf(self); };
    // The callback below needs the route, which exists only after the page is opened. This shared
    // slot is filled in afterwards and turns null by itself when the route is destroyed.
    auto fullscreen = std::make_shared<QPointer<Route>>();
    page.onSearchOtherSources = [self, fullscreen] {
        if (!self || !self->isShown())
            return;
        ScreenContext *c = self->context();
        if (*fullscreen && c->navigator)
            c->navigator->close(fullscreen->data());
        // Both tests are made again after the delay, since the detail page may have closed in
        // those 260 ms.
        c->clock->callAfter(kOtherSourcesDelayMs, self.data(), [self] {
            if (self && self->isShown())
                startDetached(self->ladder().promptOtherSources());
        });
    };
    // The same fade as the live full-screen page; the navigator drops it where transitions are
    // off (a TV, the low memory tier).
    Route *route = openFullscreenPlayerPage(ctx, std::move(page), kLiveFullscreenFadeMs);
    *fullscreen = route;
    if (route) {
        // At once with the close, before anything else of this turn reaches the page.
        const QPointer<QObject> view = route->view();
        connect(route, &Route::finished, this, [this, view] { holdBackWhileClosing(view); });
        // Whichever way the route ends, even by an exception, control must reach the lines that
        // clear m_inFullscreen.
        try {
            co_await route->result();
        } catch (...) {
        }
    }
    if (!alive || !isShown())
        co_return;
    m_inFullscreen = false;
    Q_EMIT changed();
    // The page, its visibility and isZanduNow() can change during this wait, so each is tested
    // again afterwards.
    co_await ctx.clock->sleep(kVolumeAgainMs);
    if (!alive || !isShown() || !isZanduNow())
        co_return;
    if (m_playback->player() && !m_playback->player()->isDisposed())
        startDetached(m_playback->player()->setVolume(1));
}

// Puts a back handler that does nothing in place until closingView is destroyed; fullscreenClosing
// is true for the same time.
void DetailScreenState::holdBackWhileClosing(QObject *closingView)
{
    if (!closingView)
        return;
    // A second back of the same burst (a double tap, a repeated key) would otherwise close
    // this page, and its player, while the closing page still draws from that player.
    m_closingFullscreen = closingView;
    // A handler left from an earlier close that hasn't finished is used again, so one registration
    // is held at most.
    if (!m_closingFullscreenBack) {
        RemoteHandlers swallow;
        swallow.onBack = [] {};
        m_closingFullscreenBack = registerRemote(std::move(swallow));
    }
    // Qt clears QPointers before it emits destroyed. A pointer that is still set here therefore
    // means a newer view is closing, and the handler must stay for that one.
    connect(closingView, &QObject::destroyed, this, [this] {
        if (m_closingFullscreen)
            return;
        unregisterRemote(std::exchange(m_closingFullscreenBack, 0));
    });
}

QString DetailScreenState::autoNextCaption() const
{
    return m_autoNextCounting ? detail::autoNextCaption(m_vod.vodName, m_autoNextLabel) : QString();
}

// Needs no reset by hand: the pointer turns null when the view is destroyed.
bool DetailScreenState::fullscreenClosing() const
{
    return !m_closingFullscreen.isNull();
}

// --- cast and download -----------------------------------------------------------------

QCoro::Task<void> DetailScreenState::castToTv()
{
    // Casts the address as resolved, without the playlist proxy that the page's own player goes
    // through.
    const int count = int(m_playback->episodeUrls().size());
    if (count == 0 || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    JsPlayResult resolved;
    try {
        resolved
            = co_await m_playback->resolveEpisodeUrl(std::clamp(m_playback->currentEpisode(), 0, count - 1));
    } catch (...) {
        co_return; // a failed resolution casts nothing
    }
    if (!alive || !isShown() || resolved.url.isEmpty())
        co_return;
    ScreenContext &ctx = *context();
    // A loopback address means the device that opens it. A TV given one would look on itself
    // rather than here, so it is refused.
    if (resolved.url.contains(QLatin1String("://127.0.0.1"))
        || resolved.url.contains(QLatin1String("://localhost"))) {
        if (ctx.snackBars) {
            // Clears waiting bars first, so that the refusal is not queued behind them.
            ctx.snackBars->clearAll();
            ctx.snackBars->show(QStringLiteral("بۇ مەنبە يۆتكەپ قويۇشنى قوللىمايدۇ"),
                                SnackBarStyle::floatingBar(), kCastRefusedMs);
        }
        co_return;
    }
    co_await showCastSheet(ctx, vod().vodName, resolved.url);
}

void DetailScreenState::onDownloadTap()
{
    startDetached(showDownloadDialog());
}

// The sheet reads the episodes from this state and answers with an index. An invalid answer means
// that none was chosen.
QCoro::Task<void> DetailScreenState::showDownloadDialog()
{
    ScreenContext *ctx = context();
    if (m_playback->episodeUrls().isEmpty() || m_playback->episodeNames().isEmpty() || !ctx || !ctx->navigator
        || !isShown())
        co_return;
    const QVariantMap properties{{QStringLiteral("detail"), QVariant::fromValue<QObject *>(this)}};
    const RouteOptions options{
        .kind = Route::Kind::Sheet, .name = QStringLiteral("download"), .context = ctx};
    const QUrl sheet = screenFile(ScreenFile::DetailDownloadSheet);
    const LifetimeGuard alive = guard();
    const QVariant chosen = co_await ctx->navigator->openForResult(sheet, properties, options);
    if (!alive || !isShown() || !chosen.isValid())
        co_return;
    co_await downloadEpisode(chosen.toInt());
}

// Resolves the episode and hands its address to the download channel. If resolving throws or gives
// an empty address, the one listed in the play line is used.
QCoro::Task<void> DetailScreenState::downloadEpisode(int index)
{
    if (index < 0 || index >= m_playback->episodeUrls().size() || !isShown())
        co_return;
    QString address = m_playback->episodeUrls().at(index);
    const LifetimeGuard alive = guard();
    try {
        const JsPlayResult resolved = co_await m_playback->resolveEpisodeUrl(index);
        if (!resolved.url.isEmpty())
            address = resolved.url;
    } catch (...) {
        consoleLine(lcDetail(), QStringLiteral("下载地址解析失败: ")
                                    + cutAddresses(exceptionText(std::current_exception())));
    }
    if (!alive || !isShown())
        co_return;
    ScreenContext &ctx = *context();
    const QUrl url(address);
    const QString scheme = url.scheme();
    // A listed address may be no web address at all: "abc123" has no scheme and "magnet:?xt=1" has
    // the wrong one. Both end here and don't reach the channel.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        if (ctx.snackBars)
            ctx.snackBars->show(QStringLiteral("بۇ مەنبەدە چۈشۈرۈش ئادرېسى يوق، باشقا مەنبەنى تاللاڭ"),
                                coloured(SnackColor::orange));
        co_return;
    }
    // The name list may be shorter than the address list; such an episode goes without a name.
    const QString name
        = index < m_playback->episodeNames().size() ? m_playback->episodeNames().at(index) : QString();
    const QVariantMap arguments{{QStringLiteral("url"), address},
                                {QStringLiteral("title"), vod().vodName + QLatin1Char(' ') + name}};
    if (!ctx.downloads) {
        ScreenContext::warnUnset("downloads");
        co_return;
    }
    const DownloadCallResult result
        = co_await ctx.downloads->invoke(QString::fromLatin1(downloadMethod), arguments);
    // Success shows nothing here. A failure is logged even when the page has gone; the snack bar
    // needs the page.
    if (result.ok)
        co_return;
    // The channel's own text is for the log; the user reads why in Uyghur.
    consoleLine(lcDetail(), QStringLiteral("下载失败: ") + cutAddresses(result.error));
    if (!alive || !isShown())
        co_return;
    if (ctx.snackBars)
        ctx.snackBars->show(QStringLiteral("چۈشۈرۈش مەغلۇپ بولدى: ")
                                + detail::downloadFailureText(result.unavailable),
                            coloured(SnackColor::red));
}

} // namespace vorlu
