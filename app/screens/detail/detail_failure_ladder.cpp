// The failure ladder of the detail page: the 12 s start-up watchdog, the 3 s debounce of
// player errors, the ladder itself (one software-decoding retry on this player, then the
// fallback search over other sources), the reopen of the current episode and the other-source
// step whose pick replaces the page.
#include "screens/detail/detail_failure_ladder.h"

#include "screens/detail/detail_screen.h"

#include "navigation/navigator.h"
#include "player/player_manager.h"
#include "providers/source_provider.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/shell/snack_bar_host.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

namespace vorlu {

namespace {

const QString kTimeoutReason = QStringLiteral("播放超时，未出画面");
// The page a pick opens in this page's place.
const QUrl kDetailPage(QStringLiteral("qrc:/Vorlu/Screens/DetailScreen.qml"));

void showFloatingBar(ScreenContext &ctx, const QString &text, int ms)
{
    if (!ctx.snackBars)
        return;
    ctx.snackBars->clearAll();
    ctx.snackBars->show(text, SnackBarStyle::floatingBar(), ms);
}

} // namespace

void DetailScreenState::armPlayWatchdog()
{
    m_firstFrameSeen = false;
    if (!isShown() || !context()->clock)
        return;
    if (!m_playWatchdog) {
        m_playWatchdog = new ClockTimer(*context()->clock, this);
        m_playWatchdog->setSingleShot(true);
        m_playWatchdog->setInterval(ladder::kWatchdogMs);
        connect(m_playWatchdog, &ClockTimer::timeout, this, [this] {
            if (isShown() && !m_firstFrameSeen && m_duration < Micros(1000))
                startDetached(handlePlayFailure(kTimeoutReason));
        });
    }
    m_playWatchdog->start();
}

void DetailScreenState::restartErrorDebounce(const QString &error)
{
    if (!isShown() || !context()->clock)
        return;
    // A newer error within the wait restarts it: the ladder gets a burst's last text.
    m_debouncedError = error;
    if (!m_errorDebounce) {
        m_errorDebounce = new ClockTimer(*context()->clock, this);
        m_errorDebounce->setSingleShot(true);
        m_errorDebounce->setInterval(ladder::kErrorDebounceMs);
        connect(m_errorDebounce, &ClockTimer::timeout, this, [this] {
            if (isShown() && !m_firstFrameSeen && !m_isBuffering && m_duration < Micros(1000))
                startDetached(handlePlayFailure(m_debouncedError));
        });
    }
    m_errorDebounce->start();
}

QCoro::Task<void> DetailScreenState::handlePlayFailure(QString reason)
{
    if (!isShown() || m_handlingFailure)
        co_return;
    // Set before the first wait, cleared on every way out: failures that fire together climb
    // the ladder once.
    m_handlingFailure = true;
    const QPointer<DetailScreenState> self(this);
    const auto clear = qScopeGuard([self] {
        if (self)
            self->m_handlingFailure = false;
    });
    // A pending debounce belongs to the failure being handled: it must not count again against
    // the reopen that follows.
    if (m_playWatchdog)
        m_playWatchdog->stop();
    if (m_errorDebounce)
        m_errorDebounce->stop();
    ScreenContext &ctx = *context();
    const QString cut = cutAddresses(reason);
    const std::shared_ptr<AppPlayer> player = m_player;
    const bool storedSoftware = ctx.players && ctx.players->decoderMode() == DecoderMode::Sw;
    const LifetimeGuard alive = guard();

    if (m_triedSoftwareDecoding || storedSoftware || !player || !player->isMpv()) {
        consoleLine(lcDetail(), QStringLiteral("硬解/软解均失败(") + cut + QStringLiteral(")，转多源搜索"));
        if (isShown())
            setPlayFailed(true);
        co_await promptOtherSources();
        co_return;
    }

    m_triedSoftwareDecoding = true;
    consoleLine(lcDetail(), QStringLiteral("起播失败(") + cut + QStringLiteral(")，回退软解重试"));
    if (isShown())
        showFloatingBar(ctx, QStringLiteral("يۇمشاق كود يېشىش بىلەن قايتا سىنىلىدۇ…"),
                        ladder::kSoftwareBarMs);
    try {
        // This player alone, for the rest of its life; the stored mode stays.
        co_await player->applyDecoderMode(DecoderMode::Sw);
    } catch (...) {
    }
    if (!alive)
        co_return;
    co_await reopenCurrentEpisode();
    // A reopen that failed into the fallback dialog arms no watchdog.
    if (!alive || !isShown() || m_promptingOtherSources)
        co_return;
    armPlayWatchdog();
}

QCoro::Task<void> DetailScreenState::reopenCurrentEpisode()
{
    if (!m_player || m_episodeUrls.isEmpty() || !isShown())
        co_return;
    const qint64 oldPositionMs = positionMs();
    const int index = std::clamp(m_currentEpisode, 0, int(m_episodeUrls.size()) - 1);
    const std::shared_ptr<AppPlayer> player = m_player;
    Clock &clock = *context()->clock;
    const quint64 start = beginStart();
    const LifetimeGuard alive = guard();
    bool failed = false;
    QString error;
    try {
        const JsPlayResult resolved = co_await resolveEpisodeUrl(index);
        if (!alive || !isCurrentStart(start))
            co_return;
        const QString address = co_await wrapAddress(resolved);
        if (!alive || !isCurrentStart(start))
            co_return;
        resetBeforeOpen();
        setPlayFailed(false);
        co_await player->open(address);
        if (!alive || !isCurrentStart(start))
            co_return;
        co_await player->play();
        if (!alive || !isCurrentStart(start))
            co_return;
        if (oldPositionMs > ladder::kReopenSeekMinMs) {
            // Back to where it was, once the new duration is known.
            for (int poll = 0; poll < ladder::kReopenPolls; ++poll) {
                if (poll > 0) {
                    co_await clock.sleep(ladder::kReopenPollMs);
                    if (!alive || !isShown() || !isCurrentStart(start))
                        co_return;
                }
                if (m_duration.count() > 0) {
                    co_await player->seek(Micros(oldPositionMs * 1000));
                    if (!alive)
                        co_return;
                    break;
                }
            }
        }
        if (isShown()) {
            m_isPlaying = true;
            Q_EMIT changed();
        }
    } catch (...) {
        failed = true;
        error = exceptionText(std::current_exception());
    }
    if (!failed)
        co_return;
    consoleLine(lcDetail(), QStringLiteral("重新打开失败: ") + cutAddresses(error));
    if (alive && isShown())
        startDetached(promptOtherSources());
}

QCoro::Task<void> DetailScreenState::promptOtherSources()
{
    if (!isShown() || m_promptingOtherSources)
        co_return;
    m_promptingOtherSources = true;
    const QPointer<DetailScreenState> self(this);
    const auto clear = qScopeGuard([self] {
        if (self)
            self->m_promptingOtherSources = false;
    });
    ScreenContext &ctx = *context();
    const LifetimeGuard alive = guard();
    if (const std::shared_ptr<AppPlayer> player = m_player) {
        try {
            co_await player->pause();
        } catch (...) {
        }
        if (!alive)
            co_return;
    }
    QString api = m_vod.sourceApiUrl;
    if (api.isEmpty() && ctx.catalogue)
        api = ctx.catalogue->currentApi();
    QString name = m_vod.sourceName;
    if (name.isEmpty() && ctx.sources && ctx.sources->selectedSource())
        name = ctx.sources->selectedSource()->name;
    if (!ctx.openSourceFallback)
        co_return;
    QCoro::Task<std::optional<VodModel>> sheet = ctx.openSourceFallback(api, name, m_vod.vodName);
    const std::optional<VodModel> picked = co_await std::move(sheet);
    // Closed without a pick: the player stays paused, the overlay as it was.
    if (!alive || !picked)
        co_return;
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
    if (chosen.playUrls.isEmpty()) {
        showFloatingBar(ctx, QStringLiteral("بۇ مەنبەدىكى ئۇچۇر تولۇق ئەمەس"), ladder::kIncompleteBarMs);
        co_return;
    }
    // The chosen title's page starts from the beginning in this page's place, also when a
    // full-screen page lies above it.
    if (ctx.navigator && route()) {
        ctx.navigator->replacePage(route(), kDetailPage,
                                   {{QStringLiteral("vod"), QVariant::fromValue(chosen)},
                                    {QStringLiteral("initialEpisode"), 0},
                                    {QStringLiteral("startPositionMs"), 0}});
    }
}

} // namespace vorlu
