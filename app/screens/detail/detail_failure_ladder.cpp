/*
 * Answers failed playback in two steps: first one retry with software decoding, then an offer of
 * other sources. Signals of DetailPlayback arm two timers, a watchdog for a missing first frame
 * and a debounce for player errors, and both end in handlePlayFailure(), as does a failed start.
 * That runs reopenCurrentEpisode() or promptOtherSources(), and a pick there replaces the page.
 * m_handlingFailure and m_promptingOtherSources keep each step from running twice at once, and
 * m_triedSoftwareDecoding makes the retry happen once per ladder.
 */
#include "screens/detail/detail_failure_ladder.h"

#include "screens/detail/detail_playback.h"

#include "navigation/navigator.h"
#include "player/player_manager.h"
#include "providers/source_provider.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QPointer>
#include <QScopeGuard>
#include <QUrl>

namespace vorlu {

namespace {

const QString kTimeoutReason = QStringLiteral("播放超时，未出画面");

// Clears the bars already up, so the ladder's newest message does not share the screen with older
// ones.
void showFloatingBar(ScreenContext &ctx, const QString &text, int ms)
{
    if (!ctx.snackBars)
        return;
    ctx.snackBars->clearAll();
    ctx.snackBars->show(text, SnackBarStyle::floatingBar(), ms);
}

} // namespace

DetailFailureLadder::DetailFailureLadder(DetailPlayback &playback, QObject *parent)
    : QObject(parent)
    , m_playback(playback)
{
    connect(&playback, &DetailPlayback::watchdogDue, this, &DetailFailureLadder::armPlayWatchdog);
    connect(&playback, &DetailPlayback::playerError, this, &DetailFailureLadder::restartErrorDebounce);
    connect(&playback, &DetailPlayback::firstFrame, this, &DetailFailureLadder::onFirstFrame);
    // A failed start is final for that attempt, so it skips the debounce and climbs at once.
    connect(&playback, &DetailPlayback::startFailed, this,
            [this](const QString &error) { startDetached(handlePlayFailure(error)); });
}

DetailFailureLadder::~DetailFailureLadder() = default;

// The timers are only halted, not deleted; the next arming reuses them.
void DetailFailureLadder::stop()
{
    if (m_playWatchdog)
        m_playWatchdog->stop();
    if (m_errorDebounce)
        m_errorDebounce->stop();
}

// Leaves the debounce running: its handler asks firstFrameSeen() itself and then does nothing. A
// failure overlay still up is taken down, since the picture has come after all.
void DetailFailureLadder::onFirstFrame()
{
    if (m_playWatchdog)
        m_playWatchdog->stop();
    if (m_playback.playFailed() && m_playback.isShown())
        m_playback.setPlayFailed(false);
}

void DetailFailureLadder::armPlayWatchdog()
{
    // Forgotten before the early return below, so a frame of the previous attempt cannot count for
    // the new one.
    m_playback.forgetFirstFrame();
    ScreenContext *ctx = m_playback.context();
    if (!m_playback.isShown() || !ctx->clock)
        return;
    if (!m_playWatchdog) {
        m_playWatchdog = new ClockTimer(*ctx->clock, this);
        m_playWatchdog->setSingleShot(true);
        m_playWatchdog->setInterval(ladder::kWatchdogMs);
        connect(m_playWatchdog, &ClockTimer::timeout, this, [this] {
            // Either sign of life is enough to call the attempt good: a first frame, or a known
            // duration of at least 1000 microseconds. A duration of 0 with no frame is a timeout.
            if (m_playback.isShown() && !m_playback.firstFrameSeen() && m_playback.duration() < Micros(1000))
                startDetached(handlePlayFailure(kTimeoutReason));
        });
    }
    // Starting a running timer begins its wait anew, so each arming gives the attempt the full
    // time.
    m_playWatchdog->start();
}

void DetailFailureLadder::restartErrorDebounce(const QString &error)
{
    ScreenContext *ctx = m_playback.context();
    if (!m_playback.isShown() || !ctx->clock)
        return;
    // A newer error within the wait restarts it: the ladder gets a burst's last text.
    m_debouncedError = error;
    if (!m_errorDebounce) {
        m_errorDebounce = new ClockTimer(*ctx->clock, this);
        m_errorDebounce->setSingleShot(true);
        m_errorDebounce->setInterval(ladder::kErrorDebounceMs);
        // Checked when the wait ends, not when the error arrives, so playback that recovered
        // meanwhile is left alone. A player still buffering is spared too; the watchdog, if armed,
        // judges it later.
        connect(m_errorDebounce, &ClockTimer::timeout, this, [this] {
            if (m_playback.isShown() && !m_playback.firstFrameSeen() && !m_playback.isBuffering()
                && m_playback.duration() < Micros(1000))
                startDetached(handlePlayFailure(m_debouncedError));
        });
    }
    m_errorDebounce->start();
}

// Example: with hardware decoding, the first failure switches the player to software, reopens the
// episode and arms the watchdog. If that times out too, m_triedSoftwareDecoding is already true,
// so the second call marks playback failed and prompts for other sources.
QCoro::Task<void> DetailFailureLadder::handlePlayFailure(QString reason)
{
    if (!m_playback.isShown() || m_handlingFailure)
        co_return;
    // Set before the first wait, cleared on every way out: failures that fire together climb
    // the ladder once.
    m_handlingFailure = true;
    const QPointer<DetailFailureLadder> self(this);
    // The guard holds a QPointer because the coroutine can outlast the ladder; its end must not
    // write into a deleted object.
    const auto clear = qScopeGuard([self] {
        if (self)
            self->m_handlingFailure = false;
    });
    // A pending debounce belongs to the failure being handled: it must not count again against
    // the reopen that follows.
    stop();
    ScreenContext &ctx = *m_playback.context();
    const QString cut = cutAddresses(reason);
    const std::shared_ptr<AppPlayer> player = m_playback.player();
    const bool storedSoftware = ctx.players && ctx.players->decoderMode() == DecoderMode::Sw;
    const LifetimeGuard alive = m_playback.guard();

    // The retry is skipped where it could change nothing: already tried, software already the
    // stored mode, no player, or a player that is not mpv.
    if (m_triedSoftwareDecoding || storedSoftware || !player || !player->isMpv()) {
        consoleLine(lcDetail(), QStringLiteral("硬解/软解均失败(") + cut + QStringLiteral(")，转多源搜索"));
        if (m_playback.isShown())
            m_playback.setPlayFailed(true);
        co_await promptOtherSources();
        co_return;
    }

    m_triedSoftwareDecoding = true;
    consoleLine(lcDetail(), QStringLiteral("起播失败(") + cut + QStringLiteral(")，回退软解重试"));
    if (m_playback.isShown())
        showFloatingBar(ctx, QStringLiteral("يۇمشاق كود يېشىش بىلەن قايتا سىنىلىدۇ…"),
                        ladder::kSoftwareBarMs);
    // A failed switch is swallowed and the reopen still goes ahead; if playback fails again, the
    // next call goes on to other sources.
    try {
        // This player alone, for the rest of its life; the stored mode stays.
        co_await player->applyDecoderMode(DecoderMode::Sw);
    } catch (...) {
    }
    if (!alive)
        co_return;
    // m_handlingFailure stays set during this wait, so failures reported while reopening are
    // dropped. The watchdog armed afterwards catches an attempt that still shows nothing.
    co_await reopenCurrentEpisode();
    // A reopen that failed into the fallback dialog arms no watchdog.
    if (!alive || !m_playback.isShown() || m_promptingOtherSources)
        co_return;
    armPlayWatchdog();
}

QCoro::Task<void> DetailFailureLadder::reopenCurrentEpisode()
{
    const LifetimeGuard alive = m_playback.guard();
    QString error;
    try {
        co_await m_playback.reopenCurrent();
        co_return;
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    consoleLine(lcDetail(), QStringLiteral("重新打开失败: ") + cutAddresses(error));
    // Detached so that handlePlayFailure() does not stay open as long as the sheet does. The
    // prompt sets its flag before its first wait, which is how the caller can tell that it is
    // running.
    if (alive && m_playback.isShown())
        startDetached(promptOtherSources());
}

QCoro::Task<void> DetailFailureLadder::promptOtherSources()
{
    if (!m_playback.isShown() || m_promptingOtherSources)
        co_return;
    m_promptingOtherSources = true;
    const QPointer<DetailFailureLadder> self(this);
    const auto clear = qScopeGuard([self] {
        if (self)
            self->m_promptingOtherSources = false;
    });
    ScreenContext &ctx = *m_playback.context();
    const LifetimeGuard alive = m_playback.guard();
    // Pausing is best effort: if it throws, the sheet opens anyway.
    if (const std::shared_ptr<AppPlayer> player = m_playback.player()) {
        try {
            co_await player->pause();
        } catch (...) {
        }
        if (!alive)
            co_return;
    }
    // The title's own source comes first. Only an empty field falls back to the current one, and
    // address and name do so separately.
    const VodModel vod = m_playback.vod();
    QString api = vod.sourceApiUrl;
    if (api.isEmpty() && ctx.catalogue)
        api = ctx.catalogue->currentApi();
    QString name = vod.sourceName;
    if (name.isEmpty() && ctx.sources && ctx.sources->selectedSource())
        name = ctx.sources->selectedSource()->name;
    if (!ctx.openSourceFallback)
        co_return;
    QCoro::Task<std::optional<VodModel>> sheet = ctx.openSourceFallback(api, name, vod.vodName);
    const std::optional<VodModel> picked = co_await std::move(sheet);
    // Closed without a pick: the player stays paused, the overlay as it was.
    if (!alive || !picked)
        co_return;
    // The pick is looked up again at its own source for full details. If the lookup fails or finds
    // nothing, the pick itself is used, which is enough when it already has play addresses.
    std::optional<VodModel> detail;
    if (ctx.catalogue) {
        QCoro::Task<CatalogueResult<std::optional<VodModel>>> lookup
            = ctx.catalogue->getDetailAt(picked->sourceApiUrl, picked->vodId, picked->sourceName);
        const CatalogueResult<std::optional<VodModel>> found = co_await std::move(lookup);
        if (!alive)
            co_return;
        if (found.ok())
            detail = found.value;
    }
    const VodModel chosen = detail ? *detail : *picked;
    // Nothing to play: the user gets a message and this page stays, instead of being replaced by
    // one that could not start.
    if (chosen.playUrls.isEmpty()) {
        showFloatingBar(ctx, QStringLiteral("بۇ مەنبەدىكى ئۇچۇر تولۇق ئەمەس"), ladder::kIncompleteBarMs);
        co_return;
    }
    // The chosen title's page starts from the beginning in this page's place, also when a
    // full-screen page lies above it.
    const QUrl page = ctx.pages.value(ScreenPage::Detail);
    if (page.isEmpty()) {
        ScreenContext::warnUnset("pages[detail]");
        co_return;
    }
    if (ctx.navigator && m_playback.route()) {
        ctx.navigator->replacePage(m_playback.route(), page,
                                   {{QStringLiteral("vod"), QVariant::fromValue(chosen)},
                                    {QStringLiteral("initialEpisode"), 0},
                                    {QStringLiteral("startPositionMs"), 0}});
    }
}

} // namespace vorlu
