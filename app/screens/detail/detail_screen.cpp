/*
 * Drives the detail page from its opener's arguments to a running player. ready() copies the
 * arguments into the working title, then after the first frame a coroutine chain looks the title
 * up, checks play history and the favourite flag, lays out the episodes and starts the layout's
 * kind of playback. DetailPlayback reports back through signals that update the title, controls,
 * focus and countdown. Since each await may outlast the page, the coroutines test a lifetime guard
 * before touching members again. disposing() undoes the subscriptions and timers before the player
 * goes.
 */
#include "screens/detail/detail_screen.h"

#include "screens/detail/detail_failure_ladder.h"
#include "screens/detail/detail_zandu_layout.h"
#include "screens/shared/video_labels.h"

#include "device/app_lifecycle.h"
#include "device/brightness.h"
#include "device/device_info.h"
#include "device/wake_lock.h"
#include "models/title_match.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "player/player_manager.h"
#include "providers/source_provider.h"
#include "providers/user_provider.h"
#include "proxy/playlist_proxy.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/zandu/zandu.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcDetail, "vorlu.screens.detail")

namespace vorlu {

// The ladder is built from *m_playback, so m_playback has to stay declared before m_ladder in the
// class: members initialise in declaration order, whatever order this list has.
DetailScreenState::DetailScreenState(QObject *parent)
    : ScreenState(parent)
    , m_titleSource(new TitleSource(this))
    , m_playback(new DetailPlayback(*this, this))
    , m_ladder(new DetailFailureLadder(*m_playback, this))
    , m_episodesModel(new EpisodeListModel(this))
    , m_playLinesModel(new PlayLineListModel(this))
    , m_zandu(new DetailZanduPart(*this))
{
    DetailPlayback *playback = m_playback;
    connect(playback, &DetailPlayback::changed, this, &DetailScreenState::changed);
    connect(playback, &DetailPlayback::positionChanged, this, &DetailScreenState::positionChanged);
    connect(playback, &DetailPlayback::starting, this, &DetailScreenState::onEpisodeStarting);
    connect(playback, &DetailPlayback::playing, this, &DetailScreenState::onEpisodePlaying);
    connect(playback, &DetailPlayback::positionReported, this, &DetailScreenState::runNextEpisodeRules);
    connect(playback, &DetailPlayback::resumeSeeked, this, &DetailScreenState::showResumeToast);
    connect(playback, &DetailPlayback::playingReported, this, [this](bool playing) {
        if (!playing && !m_showControls)
            m_showControls = true;
    });
}

DetailScreenState::~DetailScreenState() = default;

void DetailScreenState::setArguments(const VodModel &vod, int initialEpisode, qint64 startPositionMs)
{
    // Only ready() copies this into m_vod, so arguments set later do not restart the lookup,
    // though episodeTitleAt() would use the new name.
    m_constructedVod = vod;
    m_initialEpisode = initialEpisode;
    m_startPositionMs = startPositionMs;
    Q_EMIT argumentsChanged();
}

QVariant DetailScreenState::initialVodVariant() const
{
    return QVariant::fromValue(m_constructedVod);
}

void DetailScreenState::setInitialVodVariant(const QVariant &vod)
{
    m_constructedVod = vod.value<VodModel>();
    Q_EMIT argumentsChanged();
}

void DetailScreenState::setInitialEpisode(int index)
{
    m_initialEpisode = index;
    Q_EMIT argumentsChanged();
}

void DetailScreenState::setStartPositionMs(qint64 ms)
{
    m_startPositionMs = ms;
    Q_EMIT argumentsChanged();
}

void DetailScreenState::setEpisodesExpanded(bool expanded)
{
    if (m_episodesExpanded == expanded)
        return;
    m_episodesExpanded = expanded;
    Q_EMIT changed();
}

QString DetailScreenState::resolutionText() const
{
    // Both sides must be positive, so a half-reported size such as 1920 x 0 yields an empty text
    // rather than a wrong label.
    return m_playback->videoWidth() > 0 && m_playback->videoHeight() > 0
               ? resolutionLabelOf(m_playback->videoWidth(), m_playback->videoHeight())
               : QString();
}

bool DetailScreenState::isZanduNow() const
{
    const ScreenContext *ctx = context();
    return ctx && ctx->palette && ctx->palette->zanduMode();
}

QString DetailScreenState::titleApi() const
{
    if (!m_vod.sourceApiUrl.isEmpty())
        return m_vod.sourceApiUrl;
    const ScreenContext *ctx = context();
    return ctx && ctx->catalogue ? ctx->catalogue->currentApi() : QString();
}

void DetailScreenState::setIsZandu(bool zandu)
{
    if (m_isZandu == zandu)
        return;
    m_isZandu = zandu;
    Q_EMIT changed();
}

// --- lifecycle -------------------------------------------------------------------------

void DetailScreenState::ready()
{
    ScreenContext &ctx = *context();
    if (ctx.lifecycle) {
        m_lifecycleSub = connect(ctx.lifecycle, &AppLifecycle::stateChanged, this,
                                 [this](AppLifecycle::State state) { onLifecycle(int(state)); });
    }
    m_vod = m_constructedVod;
    m_playback->setCurrentEpisode(m_initialEpisode);
    // The start position is tied to the episode it was given for, so both values travel together.
    m_playback->setPendingSeek(m_startPositionMs, m_initialEpisode);
    m_titleSource->setText(m_constructedVod.vodName);
    m_playLinesModel->setLines(m_vod.playUrls);
    if (ctx.device)
        startDetached(ctx.device->restoreOrientations());
    if (item() && item()->window()) {
        // Focus left over from the previous page is dropped before the keyboard is hidden, so a
        // text field there does not keep the input.
        if (QQuickItem *focused = item()->window()->activeFocusItem())
            focused->setFocus(false);
    }
    if (ctx.keyboard)
        ctx.keyboard->hide();
    if (ctx.palette) {
        // The layout is read again on either palette signal, view or device; setIsZandu() swallows
        // repeats, so views are notified only on a real switch.
        m_paletteSub
            = connect(ctx.palette, &ZDPalette::viewChanged, this, [this] { setIsZandu(isZanduNow()); });
        connect(ctx.palette, &ZDPalette::deviceChanged, this, [this] { setIsZandu(isZanduNow()); });
    }
    // Assigned directly because the changed() below already announces the first value together
    // with the rest of the set-up.
    m_isZandu = isZanduNow();
    m_zandu->start();
    Q_EMIT changed();
}

void DetailScreenState::afterFirstFrame()
{
    startDetached(startUp());
}

void DetailScreenState::onLifecycle(int state)
{
    // Every state other than Resumed saves the position, so progress is stored even when the app
    // never comes back to the foreground.
    if (AppLifecycle::State(state) == AppLifecycle::State::Resumed)
        return;
    startDetached(m_playback->savePlayProgress());
}

void DetailScreenState::popped()
{
    // May run twice, once from the layout and again from disposing(), so each step tolerates a
    // missing timer or a player already disposed.
    if (m_hideControlsTimer)
        m_hideControlsTimer->stop();
    m_playback->stopSaveProgressTimer();
    if (m_playback->player() && !m_playback->player()->isDisposed())
        startDetached(m_playback->player()->pause());
    if (context() && context()->device)
        startDetached(context()->device->restoreOrientations());
}

void DetailScreenState::goBack()
{
    // While the closed full-screen page's view is still going away, a back press belongs to it;
    // without this test one press could close both pages.
    if (!isShown() || fullscreenClosing())
        return;
    if (m_playback->player() && !m_playback->player()->isDisposed())
        startDetached(m_playback->player()->pause());
    if (context()->navigator && route())
        context()->navigator->close(route());
}

void DetailScreenState::showVideoIn(QQuickItem *host)
{
    const std::shared_ptr<AppPlayer> &shown = m_playback->player();
    if (!host || !shown)
        return;
    // The view is rebuilt only for a different player. The weak pointer does not keep an old
    // player alive, and once that player is gone lock() returns null, which differs from the shown
    // one and forces a rebuild.
    if (!m_cachedVideoView || m_cachedVideoPlayer.lock() != shown) {
        delete m_cachedVideoView;
        m_cachedVideoView = shown->buildVideoWidget(VideoFit::Contain, host);
        m_cachedVideoPlayer = shown;
        // Owned by the state, so that a layout's host going away leaves the view alive.
        if (m_cachedVideoView)
            m_cachedVideoView->setParent(this);
    }
    if (!m_cachedVideoView)
        return;
    // Sets only the visual parent. The QObject parent remains this state, which is what lets the
    // view move between layouts without being destroyed with one.
    m_cachedVideoView->setParentItem(host);
    QObject::disconnect(m_videoHostSize);
    m_videoHost = host;
    // Reads the current host through m_videoHost instead of capturing the argument, so the view
    // follows whichever host it was last given, and a call after either item is gone does nothing.
    const auto fill = [this] {
        if (m_videoHost && m_cachedVideoView)
            m_cachedVideoView->setSize(m_videoHost->size());
    };
    m_videoHostSize = connect(host, &QQuickItem::widthChanged, m_cachedVideoView, fill);
    connect(host, &QQuickItem::heightChanged, m_cachedVideoView, fill);
    // The connections report only later size changes, so the present size has to be applied once
    // by hand.
    fill();
}

void DetailScreenState::disposing()
{
    // The pop handler acts only when the page's route was popped.
    if (route() && route()->isClosed())
        popped();
    ScreenContext *ctx = context();
    QObject::disconnect(m_lifecycleSub);
    QObject::disconnect(m_paletteSub);
    // m_paletteSub holds just the viewChanged connection; this call also drops the deviceChanged
    // one, whose handle was not kept.
    if (ctx && ctx->palette)
        ctx->palette->disconnect(this);
    m_titleSource->setText(QString());
    if (m_hideControlsTimer)
        m_hideControlsTimer->stop();
    // The ladder and the countdown are stopped before the playback they act on is released, so
    // neither can start an episode during teardown.
    m_ladder->stop();
    cancelAutoNextCountdown();
    m_zandu->dispose();
    m_playback->release();
    // The view draws the player's picture, so it is deleted before disposePlayer(). Deleting a
    // null view is harmless, and the QPointer clears itself afterwards.
    delete m_cachedVideoView;
    m_playback->disposePlayer();
    if (ctx && ctx->device)
        startDetached(ctx->device->restoreOrientations());
    if (ctx && ctx->wakeLock)
        ctx->wakeLock->disable(this);
}

// --- start-up and lookup ---------------------------------------------------------------

QCoro::Task<void> DetailScreenState::startUp()
{
    ScreenContext &ctx = *context();
    if (ctx.user)
        startDetached(ctx.user->verifyAccount());
    // The layout of the start-up is chosen once, here.
    co_await loadAndStart(isZanduNow());
}

QCoro::Task<void> DetailScreenState::loadAndStart(bool zandu)
{
    // The page can be destroyed while a step is suspended. The guard is a local of the coroutine,
    // so it can be tested without reading members of a state that may no longer exist.
    const LifetimeGuard alive = guard();
    // This has to finish first: it settles m_vod and any resume entry, which the favourite check
    // and startBranch() then read.
    co_await loadDetail();
    if (!alive)
        co_return;
    co_await checkFavoriteStatus();
    if (!alive)
        co_return;
    co_await startBranch(zandu);
}

QCoro::Task<void> DetailScreenState::startBranch(bool zandu)
{
    if (zandu) {
        prepareUrls();
        // A position from the play history wins over the opener's. With 600000 ms stored and 30000
        // ms passed in, the preview resumes at 600000; with nothing stored it takes 30000.
        if (m_playback->zdResumeMs() <= 0 && m_playback->pendingSeekMs() > 0)
            m_playback->setZdResumeMs(m_playback->pendingSeekMs());
        co_await m_playback->startZdAutoPreview();
    } else {
        co_await initData();
    }
}

bool DetailScreenState::hasEpisodes(const VodModel &vod) const
{
    for (const PlaySource &line : vod.playUrls) {
        if (!line.urls.isEmpty())
            return true;
    }
    return false;
}

QCoro::Task<void> DetailScreenState::loadDetail()
{
    if (!isShown())
        co_return;
    m_loadFailed = false;
    Q_EMIT changed();
    ScreenContext &ctx = *context();
    CatalogueApi *api = ctx.catalogue;
    // A copy, because m_vod may be replaced while a request is suspended and all the steps below
    // must ask for the same title.
    const VodModel asked = m_vod;
    std::optional<VodModel> detail;
    const LifetimeGuard alive = guard();
    if (api && !asked.sourceApiUrl.isEmpty()) {
        const CatalogueResult<std::optional<VodModel>> own
            = co_await api->getDetailAt(asked.sourceApiUrl, asked.vodId, asked.sourceName);
        if (!alive)
            co_return;
        if (own.ok())
            detail = own.value;
    }
    // An id means something only within its own source: the current source is asked by id only
    // for a title that names no source.
    if (api && !detail && asked.sourceApiUrl.isEmpty()) {
        const CatalogueResult<std::optional<VodModel>> current = co_await api->getDetail(asked.vodId);
        if (!alive)
            co_return;
        if (current.ok() && current.value) {
            detail = current.value;
            if (!asked.sourceApiUrl.isEmpty())
                detail->sourceApiUrl = asked.sourceApiUrl;
        }
    }
    bool fromOtherSource = false;
    if (api && !detail && ctx.sources && !asked.vodName.trimmed().isEmpty()) {
        // Other sources are searched for the title by its name; their ids are their own.
        const QList<SourceModel> sources = ctx.sources->sources();
        // Counts only sources that are really searched; entries skipped for a missing address or
        // for being the title's own do not use up the limit. Of ten sources with two skipped, six
        // of the other eight are asked at most.
        int attempts = 0;
        for (const SourceModel &source : sources) {
            if (source.api.isEmpty())
                continue;
            // Both address and name must match to be skipped, so the same address listed under
            // another name is still searched.
            if (source.api == asked.sourceApiUrl && source.name == asked.sourceName)
                continue;
            if (attempts >= kMaxOtherSources)
                break;
            ++attempts;
            const CatalogueResult<QList<VodModel>> hits
                = co_await api->searchSource(source.api, asked.vodName, source);
            if (!alive)
                co_return;
            if (hits.failed)
                break; // an error ends the walk without a result
            const std::optional<VodModel> hit = sameTitleHit(hits.value, asked.vodName);
            // A source without a matching title, or with an empty detail further down, just passes
            // the turn to the next one; only a failed request ends the walk.
            if (!hit)
                continue;
            const CatalogueResult<std::optional<VodModel>> other
                = co_await api->getDetailFromSource(source, hit->vodId);
            if (!alive)
                co_return;
            if (other.failed)
                break;
            if (other.value) {
                detail = other.value;
                // The found id belongs to this source, so its address is recorded with it;
                // titleApi() later uses that address for the history lookup.
                if (detail->sourceApiUrl.isEmpty())
                    detail->sourceApiUrl = source.api;
                if (detail->sourceName.isEmpty())
                    detail->sourceName = source.name;
                fromOtherSource = true;
                break;
            }
        }
    }
    if (!alive)
        co_return;
    if (fromOtherSource) {
        // The opener's start position belonged to the asked title, not to this one.
        m_playback->setPendingSeek(0, m_initialEpisode);
        m_playback->setZdResumeMs(0);
        // After a retry this may still hold an entry found for the earlier title, and
        // prepareUrls() would pick its episode.
        m_resumeItem.reset();
    }

    // When the lookup found nothing, the opener's own data stands in, so a title that came with
    // episodes is still noted as opened.
    const VodModel &entry = detail ? *detail : m_vod;
    if (ctx.history && hasEpisodes(entry)) {
        const PlaySource &first = entry.playUrls.first();
        // hasEpisodes() proves that some line has episodes, not that the first one does, hence the
        // test before taking its first name.
        const QString firstName = first.urls.isEmpty() ? QString() : first.urls.first().name;
        startDetached(ctx.history->noteOpened(entry, 0, firstName));
    }
    if (!detail) {
        m_isLoading = false;
        // A failed lookup counts as a failed load only when the opener's data has no episodes
        // either; otherwise the page goes on with those.
        m_loadFailed = !hasEpisodes(m_vod);
        Q_EMIT changed();
        co_return;
    }
    // Must precede the assignment below, which overwrites the only place the old address is kept.
    if (detail->sourceApiUrl.isEmpty())
        detail->sourceApiUrl = m_vod.sourceApiUrl;
    m_vod = *detail;
    m_playLinesModel->setLines(m_vod.playUrls);
    m_isLoading = false;
    Q_EMIT changed();
    // Awaited after loading is announced as over, so the page shows its details while the history
    // is read, yet before the caller lays out the episodes.
    co_await checkPlayHistory();
}

QCoro::Task<void> DetailScreenState::retryLoadDetail()
{
    if (!isShown())
        co_return;
    // loadDetail() clears m_isLoading but does not set it, so a retry raises it here. Clearing
    // m_linesPrepared as well keeps nothingToPlay() from judging the previous episode list.
    m_isLoading = true;
    m_loadFailed = false;
    m_linesPrepared = false;
    Q_EMIT changed();
    co_await loadAndStart(isZanduNow());
}

void DetailScreenState::retry()
{
    startDetached(retryLoadDetail());
}

void DetailScreenState::prepareUrls()
{
    // A resume entry names the episode to select in the line; without one the playback decides for
    // itself. That is why the history check has to come earlier.
    m_playback->loadLine(m_resumeItem ? std::optional<int>(m_resumeItem->episodeIndex) : std::nullopt);
    // From here an empty episode list means there is nothing to play, rather than that the lines
    // are not laid out yet.
    m_linesPrepared = true;
    episodesReloaded(true);
    Q_EMIT changed();
}

void DetailScreenState::episodesReloaded(bool retitle)
{
    if (retitle)
        m_titleSource->setText(episodeTitleAt(m_playback->currentEpisode()));
    m_episodesModel->setEpisodes(m_playback->episodeNames(), m_playback->episodeUrls());
}

QString DetailScreenState::episodeTitleAt(int index) const
{
    // The opener's name is used, not m_vod's, so the heading does not change when another source
    // spells the title differently. Index 2 named "03" gives the title, two spaces and "03"; a
    // blank name or an index out of range gives the title alone.
    const QString &title = m_constructedVod.vodName;
    const QStringList &names = m_playback->episodeNames();
    if (index >= 0 && index < names.size() && !names.at(index).trimmed().isEmpty())
        return title + QStringLiteral("  ") + names.at(index);
    return title;
}

// --- player ----------------------------------------------------------------------------

QCoro::Task<void> DetailScreenState::initData()
{
    prepareUrls();
    co_await m_playback->initPlayer();
}

void DetailScreenState::playEpisodeAt(int index)
{
    startDetached(playEpisode(index));
}

QCoro::Task<void> DetailScreenState::playEpisode(int index)
{
    co_await m_playback->startEpisode(index, DetailPlayback::StartOptions::portrait());
}

QCoro::Task<void> DetailScreenState::zdPlayEpisode(int index)
{
    co_await m_playback->startEpisode(index, DetailPlayback::StartOptions::landscapeCard());
}

void DetailScreenState::onEpisodeStarting(int index, bool card)
{
    // Any start, manual or automatic, ends a running countdown, which would otherwise move on from
    // the episode just chosen. A start from the landscape cards also disarms the next-episode
    // rule.
    cancelAutoNextCountdown();
    if (card)
        m_autoNextArmed = false;
    m_titleSource->setText(episodeTitleAt(index));
    if (card)
        restoreZdFocusAfterFrame();
}

void DetailScreenState::onEpisodePlaying(bool card)
{
    if (card)
        restoreZdFocusAfterFrame();
    else if (!isZanduNow())
        showControlsTemporarily();
}

void DetailScreenState::restoreZdFocusAfterFrame()
{
    ScreenContext *ctx = context();
    if (!ctx || !ctx->frames || !item())
        return;
    // The callback runs a frame later, when the page may already be destroyed; the QPointer then
    // reads null and nothing happens.
    const QPointer<DetailScreenState> self(this);
    ctx->frames->afterNextFrame(item(), [self] {
        if (self)
            self->restoreZdFocus();
    });
}

void DetailScreenState::showControlsTemporarily()
{
    if (!context() || !context()->clock)
        return;
    if (!m_showControls) {
        m_showControls = true;
        Q_EMIT changed();
    }
    // Created on first use because the clock comes from the context, which the constructor does
    // not have yet.
    if (!m_hideControlsTimer) {
        m_hideControlsTimer = new ClockTimer(*context()->clock, this);
        m_hideControlsTimer->setSingleShot(true);
        m_hideControlsTimer->setInterval(kHideControlsMs);
        connect(m_hideControlsTimer, &ClockTimer::timeout, this, [this] {
            // Conditions are checked when the time is up, not when it starts: if playback was
            // paused within the three seconds, the controls stay visible.
            if (isShown() && m_playback->isPlaying() && m_showControls) {
                m_showControls = false;
                Q_EMIT changed();
            }
        });
    }
    m_hideControlsTimer->start();
}

// --- favourite, resume check, saving ---------------------------------------------------

std::optional<VodModel> DetailScreenState::sameTitleHit(const QList<VodModel> &hits, const QString &title)
{
    // Two full passes, so an exact title late in the list beats a related one before it: for a
    // related hit followed by the same title, the second is returned.
    for (const VodModel &hit : hits) {
        if (isSameTitle(hit.vodName, title))
            return hit;
    }
    for (const VodModel &hit : hits) {
        if (isRelatedTitle(hit.vodName, title))
            return hit;
    }
    return std::nullopt;
}

QCoro::Task<void> DetailScreenState::checkFavoriteStatus()
{
    FavoriteService *favorites = context() ? context()->favorites : nullptr;
    if (!favorites || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    const bool favorite = co_await favorites->isFavorited(m_vod.vodId);
    // The page may have left the screen during the read, so being shown is tested again as well as
    // being alive.
    if (!alive || !isShown())
        co_return;
    m_isFavorite = favorite;
    Q_EMIT changed();
}

void DetailScreenState::toggleFavoriteNow()
{
    startDetached(toggleFavorite());
}

QCoro::Task<void> DetailScreenState::toggleFavorite()
{
    FavoriteService *favorites = context() ? context()->favorites : nullptr;
    if (!favorites || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    // Copied so that the change and the read after it concern one title, even if a lookup replaces
    // m_vod in between.
    const VodModel vod = m_vod;
    if (m_isFavorite)
        co_await favorites->removeFavorite(vod.vodId);
    else
        co_await favorites->addFavorite(vod);
    if (!alive)
        co_return;
    // The flag is read back from the store instead of being flipped, so the icon shows what was
    // actually saved.
    const bool favorite = co_await favorites->isFavorited(vod.vodId);
    if (!alive || !isShown())
        co_return;
    m_isFavorite = favorite;
    Q_EMIT changed();
}

QCoro::Task<void> DetailScreenState::checkPlayHistory()
{
    PlayHistoryService *store = context() ? context()->playHistory : nullptr;
    if (!store || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    std::optional<PlayHistoryItem> entry;
    try {
        entry = co_await store->get(m_vod.vodId, titleApi());
    } catch (...) {
        entry.reset(); // a failed read is no entry
    }
    if (!alive || !isShown())
        co_return;
    // The duration test comes first and prevents a division by zero. Both limits are exclusive: in
    // a title of 3600000 ms, 120000 (about 0.03) is too early, 1800000 (0.5) offers a resume, and
    // 3500000 (about 0.97) counts as finished.
    const bool pending = entry && entry->durationMs > 0
                         && double(entry->positionMs) / double(entry->durationMs) > 0.05
                         && double(entry->positionMs) / double(entry->durationMs) < 0.95;
    // Published even when false, which withdraws a prompt left pending by an earlier check.
    m_resumePromptPending = pending;
    Q_EMIT changed();
    if (!pending)
        co_return;
    if (isZanduNow()) {
        // A stored episode outside the selected line is no target: the preview would seek
        // another episode.
        const int count
            = m_vod.playUrls.isEmpty()
                  ? 0
                  : int(m_vod.playUrls.at(m_playback->clampedLineIndex(m_vod.playUrls)).urls.size());
        // With 10 episodes in the line, a stored index of 9 is accepted and 10 is not; then
        // neither the episode nor the position is taken over.
        if (entry->episodeIndex >= 0 && entry->episodeIndex < count) {
            m_resumeItem = entry;
            m_playback->setZdResumeMs(entry->positionMs);
        }
    } else {
        showResumeDialog(*entry);
    }
}

} // namespace vorlu
