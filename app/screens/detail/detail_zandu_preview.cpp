// The landscape layout's playback: the preview that starts by itself 500 ms after the detail
// has loaded, the silent seek to the resume target with its toast, the episode start of the
// cards, and the focus keeping's entry points on the state.
#include "screens/detail/detail_failure_ladder.h"
#include "screens/detail/detail_screen.h"
#include "screens/detail/detail_zandu_layout.h"

#include "navigation/frames.h"
#include "player/player_manager.h"
#include "stores/history_service.h"
#include "utils/clock.h"
#include "utils/logging.h"

namespace vorlu {

namespace {

constexpr qint64 kPreviewDelayMs = 500;

} // namespace

QCoro::Task<void> DetailScreenState::startZdAutoPreview()
{
    if (m_episodeUrls.isEmpty() || m_zdPreviewStarted || !isShown())
        co_return;
    m_zdPreviewStarted = true;
    Q_EMIT changed();
    ScreenContext &ctx = *context();
    PlayerManager *players = ctx.players;
    const LifetimeGuard alive = guard();
    co_await ctx.clock->sleep(kPreviewDelayMs);
    if (!alive || m_player || !players)
        co_return;
    quint64 start = 0;
    bool opened = false;
    QString error;
    try {
        const PlayerType type = co_await players->currentType();
        // A page closed during the wait gets no player; one made meanwhile is kept.
        if (!alive || m_player)
            co_return;
        m_player = players->create(type);
        Q_EMIT playerChanged();
        startStreamListening();
        const std::shared_ptr<AppPlayer> player = m_player;
        start = beginStart();
        const JsPlayResult resolved = co_await resolveEpisodeUrl(m_currentEpisode);
        if (!alive || !isCurrentStart(start))
            co_return;
        armPlayWatchdog();
        const bool played = co_await zdOpenAndPlay(player, resolved, start, true);
        if (!alive || !played)
            co_return;
        opened = true;
    } catch (...) {
        error = cutAddresses(exceptionText(std::current_exception()));
    }
    if (!opened) {
        // The watchdog armed before the failure goes on by itself.
        consoleLine(lcDetail(), QStringLiteral("横屏自动预览初始化失败: ") + error);
        co_return;
    }
    if (!alive || !isShown() || !isCurrentStart(start))
        co_return;
    m_zdPreviewReady = true;
    m_isPlaying = true;
    markPlayerReady();
    Q_EMIT changed();
    startSaveProgressTimer();
    co_await seekZdResume();
}

QCoro::Task<void> DetailScreenState::seekZdResume()
{
    if (m_zdResumeMs <= 0 || !m_player || !isShown())
        co_return;
    const qint64 target = std::exchange(m_zdResumeMs, 0);
    // The start position of this episode is applied here: no later start seeks there again.
    if (m_pendingSeekMs > 0 && m_pendingSeekEpisode == m_currentEpisode)
        m_pendingSeekMs = 0;
    Q_EMIT changed();
    const quint64 start = m_startSerial;
    Clock &clock = *context()->clock;
    const LifetimeGuard alive = guard();
    std::shared_ptr<AppPlayer> player;
    for (int poll = 0;; ++poll) {
        if (poll == kSeekPolls)
            co_return; // no duration within 10 s: no seek, no toast
        co_await clock.sleep(kSeekPollMs);
        // Another start took over: its own position counts, not this target.
        if (!alive || !isShown() || !m_player || !isCurrentStart(start))
            co_return;
        player = m_player;
        Micros duration{0};
        try {
            duration = co_await player->duration();
        } catch (...) {
            duration = Micros{0};
        }
        if (!alive || !isCurrentStart(start))
            co_return;
        // The state's duration is reset before each open, so an older file's never counts.
        if (duration.count() > 0 && m_duration.count() > 0)
            break;
    }
    try {
        co_await player->seek(Micros(target * 1000));
    } catch (...) {
        co_return;
    }
    if (alive && isShown())
        showResumeToast(target);
}

QCoro::Task<bool> DetailScreenState::zdOpenAndPlay(std::shared_ptr<AppPlayer> player, JsPlayResult resolved,
                                                   quint64 start, bool withVolume)
{
    const LifetimeGuard alive = guard();
    const QString address = co_await wrapAddress(resolved);
    if (!alive || !isCurrentStart(start))
        co_return false;
    resetBeforeOpen();
    co_await player->open(address);
    if (!alive || !isCurrentStart(start))
        co_return false;
    if (withVolume) {
        co_await player->setVolume(1);
        if (!alive || !isCurrentStart(start))
            co_return false;
    }
    co_await player->play();
    co_return alive &&isCurrentStart(start);
}

void DetailScreenState::showResumeToast(qint64 positionMs)
{
    m_zandu->showResumeToast(positionMs);
}

QCoro::Task<void> DetailScreenState::zdPlayEpisode(int index)
{
    if (index < 0 || index >= m_episodeUrls.size() || index == m_currentEpisode || !isShown())
        co_return;
    ScreenContext &ctx = *context();
    m_zdResumeMs = 0;
    cancelAutoNextCountdown();
    m_autoNextArmed = false;
    m_startingEpisode = index;
    m_currentEpisode = index;
    Q_EMIT changed();
    m_titleSource->setText(episodeTitleAt(index));
    const QPointer<DetailScreenState> self(this);
    const auto restoreAfterFrame = [self, &ctx] {
        if (ctx.frames && self && self->item()) {
            ctx.frames->afterNextFrame(self->item(), [self] {
                if (self)
                    self->restoreZdFocus();
            });
        }
    };
    restoreAfterFrame();
    const quint64 start = beginStart();
    HistoryService *history = ctx.history;
    const LifetimeGuard alive = guard();
    bool failed = false;
    QString error;
    try {
        if (history) {
            const QString name = index < m_episodeNames.size() ? m_episodeNames.at(index) : QString();
            co_await history->noteOpened(m_vod, index, name);
            if (!alive)
                co_return;
        }
        if (isCurrentStart(start)) {
            const JsPlayResult resolved = co_await resolveEpisodeUrl(index);
            if (!alive)
                co_return;
            if (isCurrentStart(start)) {
                armPlayWatchdog();
                // Nothing is opened without a player.
                if (const std::shared_ptr<AppPlayer> player = m_player) {
                    const bool played = co_await zdOpenAndPlay(player, resolved, start, false);
                    if (!alive)
                        co_return;
                    if (played)
                        markPlayerReady();
                }
            }
        }
        if (isCurrentStart(start) && isShown()) {
            m_isPlaying = true;
            Q_EMIT changed();
            // The preview's periodic save keeps running; a card started before the preview
            // could start it gets one.
            if (m_player && !(m_saveProgressTimer && m_saveProgressTimer->isActive()))
                startSaveProgressTimer();
            restoreAfterFrame();
        }
    } catch (...) {
        failed = true;
        error = cutAddresses(exceptionText(std::current_exception()));
    }
    if (failed) {
        consoleLine(lcDetail(), QStringLiteral("横屏切换剧集失败: ") + error);
        if (alive && isShown() && isCurrentStart(start))
            startDetached(handlePlayFailure(error));
    }
    if (alive && m_startingEpisode == index)
        m_startingEpisode.reset();
}

void DetailScreenState::zdSwitchPlaySource(int index)
{
    if (index < 0 || index >= m_vod.playUrls.size() || index == m_playLineIndex)
        return;
    const PlaySource &line = m_vod.playUrls.at(index);
    if (line.urls.isEmpty())
        return;
    m_playLineIndex = index;
    m_episodeUrls.clear();
    m_episodeNames.clear();
    for (const PlayUrl &episode : line.urls) {
        m_episodeUrls << episode.url;
        m_episodeNames << episode.name;
    }
    m_currentEpisode = std::clamp(m_currentEpisode, 0, int(m_episodeUrls.size()) - 1);
    m_episodesModel->setEpisodes(m_episodeNames, m_episodeUrls);
    Q_EMIT changed();
    if (m_player && m_playerReady)
        startDetached(playEpisode(m_currentEpisode));
}

void DetailScreenState::restoreZdFocus(bool force)
{
    m_zandu->restore(force);
}

void DetailScreenState::pageAboveClosed(const QString &name)
{
    Q_UNUSED(name)
    m_zandu->pageAboveClosed();
}

} // namespace vorlu
