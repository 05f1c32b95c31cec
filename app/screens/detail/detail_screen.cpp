#include "screens/detail/detail_screen.h"

#include "screens/detail/detail_failure_ladder.h"
#include "screens/detail/detail_zandu_layout.h"
#include "screens/shared/video_labels.h"

#include "device/app_lifecycle.h"
#include "device/brightness.h"
#include "device/device_info.h"
#include "device/wake_lock.h"
#include "models/title_match.h"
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

namespace {

qint64 wholeSeconds(Micros t)
{
    return qint64(t.count() / 1'000'000);
}

} // namespace

DetailScreenState::DetailScreenState(QObject *parent)
    : ScreenState(parent)
    , m_titleSource(new TitleSource(this))
    , m_episodesModel(new EpisodeListModel(this))
    , m_playLinesModel(new PlayLineListModel(this))
    , m_zandu(new DetailZanduPart(*this))
{}

DetailScreenState::~DetailScreenState() = default;

void DetailScreenState::setArguments(const VodModel &vod, int initialEpisode, qint64 startPositionMs)
{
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
    return m_videoWidth > 0 && m_videoHeight > 0 ? resolutionLabelOf(m_videoWidth, m_videoHeight) : QString();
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

void DetailScreenState::setPlayFailed(bool failed)
{
    if (m_playFailed == failed)
        return;
    m_playFailed = failed;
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
    m_currentEpisode = m_initialEpisode;
    m_pendingSeekMs = m_startPositionMs;
    m_pendingSeekEpisode = m_initialEpisode;
    m_titleSource->setText(m_constructedVod.vodName);
    m_playLinesModel->setLines(m_vod.playUrls);
    if (ctx.device)
        startDetached(ctx.device->restoreOrientations());
    if (item() && item()->window()) {
        if (QQuickItem *focused = item()->window()->activeFocusItem())
            focused->setFocus(false);
    }
    if (ctx.keyboard)
        ctx.keyboard->hide();
    if (ctx.palette) {
        m_paletteSub
            = connect(ctx.palette, &ZdPalette::viewChanged, this, [this] { setIsZandu(isZanduNow()); });
        connect(ctx.palette, &ZdPalette::deviceChanged, this, [this] { setIsZandu(isZanduNow()); });
    }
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
    if (AppLifecycle::State(state) == AppLifecycle::State::Resumed)
        return;
    startDetached(savePlayProgress());
}

void DetailScreenState::popped()
{
    if (m_hideControlsTimer)
        m_hideControlsTimer->stop();
    if (m_saveProgressTimer)
        m_saveProgressTimer->stop();
    if (m_player && !m_player->isDisposed())
        startDetached(m_player->pause());
    if (context() && context()->device)
        startDetached(context()->device->restoreOrientations());
}

void DetailScreenState::goBack()
{
    if (!isShown() || fullscreenClosing())
        return;
    if (m_player && !m_player->isDisposed())
        startDetached(m_player->pause());
    if (context()->navigator && route())
        context()->navigator->close(route());
}

void DetailScreenState::showVideoIn(QQuickItem *host)
{
    if (!host || !m_player)
        return;
    if (!m_cachedVideoView || m_cachedVideoPlayer.lock() != m_player) {
        delete m_cachedVideoView;
        m_cachedVideoView = m_player->buildVideoWidget(VideoFit::Contain, host);
        m_cachedVideoPlayer = m_player;
        // Owned by the state, so that a layout's host going away leaves the view alive.
        if (m_cachedVideoView)
            m_cachedVideoView->setParent(this);
    }
    if (!m_cachedVideoView)
        return;
    m_cachedVideoView->setParentItem(host);
    QObject::disconnect(m_videoHostSize);
    m_videoHost = host;
    const auto fill = [this] {
        if (m_videoHost && m_cachedVideoView)
            m_cachedVideoView->setSize(m_videoHost->size());
    };
    m_videoHostSize = connect(host, &QQuickItem::widthChanged, m_cachedVideoView, fill);
    connect(host, &QQuickItem::heightChanged, m_cachedVideoView, fill);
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
    if (ctx && ctx->palette)
        ctx->palette->disconnect(this);
    m_titleSource->setText(QString());
    if (m_hideControlsTimer)
        m_hideControlsTimer->stop();
    if (m_saveProgressTimer)
        m_saveProgressTimer->stop();
    cancelStreamSubscriptions();
    if (m_playWatchdog)
        m_playWatchdog->stop();
    if (m_errorDebounce)
        m_errorDebounce->stop();
    cancelAutoNextCountdown();
    m_zandu->dispose();
    // Takes its values before the player goes.
    startDetached(savePlayProgress());
    delete m_cachedVideoView;
    if (std::shared_ptr<AppPlayer> player = std::exchange(m_player, nullptr)) {
        if (!player->isDisposed())
            startDetached(player->dispose());
        Q_EMIT playerChanged();
    }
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
    const LifetimeGuard alive = guard();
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
        if (m_zdResumeMs <= 0 && m_pendingSeekMs > 0) {
            m_zdResumeMs = m_pendingSeekMs;
            Q_EMIT changed();
        }
        co_await startZdAutoPreview();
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

int DetailScreenState::clampedLineIndex(const VodModel &vod) const
{
    return std::clamp(m_playLineIndex, 0, std::max(0, int(vod.playUrls.size()) - 1));
}

QCoro::Task<void> DetailScreenState::loadDetail()
{
    if (!isShown())
        co_return;
    m_loadFailed = false;
    Q_EMIT changed();
    ScreenContext &ctx = *context();
    CatalogueApi *api = ctx.catalogue;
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
        int attempts = 0;
        for (const SourceModel &source : sources) {
            if (source.api.isEmpty())
                continue;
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
        m_pendingSeekMs = 0;
        m_zdResumeMs = 0;
        m_resumeItem.reset();
    }

    const VodModel &entry = detail ? *detail : m_vod;
    if (ctx.history && hasEpisodes(entry)) {
        const PlaySource &first = entry.playUrls.first();
        const QString firstName = first.urls.isEmpty() ? QString() : first.urls.first().name;
        startDetached(ctx.history->noteOpened(entry, 0, firstName));
    }
    if (!detail) {
        m_isLoading = false;
        m_loadFailed = !hasEpisodes(m_vod);
        Q_EMIT changed();
        co_return;
    }
    if (detail->sourceApiUrl.isEmpty())
        detail->sourceApiUrl = m_vod.sourceApiUrl;
    m_vod = *detail;
    m_playLinesModel->setLines(m_vod.playUrls);
    m_isLoading = false;
    Q_EMIT changed();
    co_await checkPlayHistory();
}

QCoro::Task<void> DetailScreenState::retryLoadDetail()
{
    if (!isShown())
        co_return;
    m_isLoading = true;
    m_loadFailed = false;
    Q_EMIT changed();
    co_await loadAndStart(isZanduNow());
}

void DetailScreenState::retry()
{
    startDetached(retryLoadDetail());
}

void DetailScreenState::prepareUrls()
{
    if (!m_vod.playUrls.isEmpty()) {
        const PlaySource &line = m_vod.playUrls.at(clampedLineIndex(m_vod));
        m_episodeUrls.clear();
        m_episodeNames.clear();
        for (const PlayUrl &episode : line.urls) {
            m_episodeUrls << episode.url;
            m_episodeNames << episode.name;
        }
    }
    if (m_resumeItem && m_resumeItem->episodeIndex >= 0 && m_resumeItem->episodeIndex < m_episodeUrls.size())
        m_currentEpisode = m_resumeItem->episodeIndex;
    m_titleSource->setText(episodeTitleAt(m_currentEpisode));
    m_episodesModel->setEpisodes(m_episodeNames, m_episodeUrls);
    Q_EMIT changed();
}

QString DetailScreenState::episodeTitleAt(int index) const
{
    const QString &title = m_constructedVod.vodName;
    if (index >= 0 && index < m_episodeNames.size() && !m_episodeNames.at(index).trimmed().isEmpty())
        return title + QStringLiteral("  ") + m_episodeNames.at(index);
    return title;
}

// --- player ----------------------------------------------------------------------------

QCoro::Task<void> DetailScreenState::initData()
{
    prepareUrls();
    co_await initPlayer();
}

QCoro::Task<DetailScreenState::JsPlayResult> DetailScreenState::resolveEpisodeUrl(int index)
{
    if (index < 0 || index >= m_episodeUrls.size())
        co_return JsPlayResult{};
    const QString address = m_episodeUrls.at(index);
    ScreenContext *ctx = context();
    if (!m_vod.playUrls.isEmpty() && ctx && ctx->catalogue) {
        const QString lineName = m_vod.playUrls.at(clampedLineIndex(m_vod)).name;
        const QString api = titleApi();
        if (ctx->catalogue->isJsApi(api)) {
            const CatalogueResult<JsPlayResult> resolved
                = co_await ctx->catalogue->resolvePlayUrl(api, address, lineName, m_vod.sourceName);
            if (resolved.failed)
                throw std::runtime_error(resolved.error.toStdString());
            JsPlayResult result = resolved.value;
            co_return result;
        }
    }
    co_return JsPlayResult{address, {}};
}

QCoro::Task<QString> DetailScreenState::wrapAddress(JsPlayResult resolved)
{
    ScreenContext *ctx = context();
    if (!ctx || !ctx->playlistProxy)
        co_return resolved.url;
    PlaylistProxy *proxy = ctx->playlistProxy;
    const QString wrapped = co_await proxy->wrap(resolved.url, resolved.headers);
    co_return wrapped;
}

void DetailScreenState::resetBeforeOpen()
{
    m_firstFrameSeen = false;
    m_position = Micros{0};
    m_duration = Micros{0};
    if (isShown()) {
        Q_EMIT positionChanged();
        Q_EMIT changed();
    }
}

void DetailScreenState::markPlayerReady()
{
    if (m_playerReady)
        return;
    m_playerReady = true;
    Q_EMIT changed();
}

QCoro::Task<void> DetailScreenState::initPlayer()
{
    if (m_episodeUrls.isEmpty() || !isShown())
        co_return;
    PlayerManager *players = context()->players;
    if (!players)
        co_return;
    const LifetimeGuard alive = guard();
    const PlayerType type = co_await players->currentType();
    if (!alive)
        co_return; // no player for a closed page
    m_player = players->create(type);
    Q_EMIT playerChanged();
    // Listening starts with the player, so no event of the first open is missed.
    startStreamListening();
    const std::shared_ptr<AppPlayer> player = m_player;
    const quint64 start = beginStart();
    bool opened = false;
    QString error;
    try {
        const JsPlayResult resolved = co_await resolveEpisodeUrl(0);
        if (!alive || !isCurrentStart(start))
            co_return;
        armPlayWatchdog();
        const QString address = co_await wrapAddress(resolved);
        if (!alive || !isCurrentStart(start))
            co_return;
        resetBeforeOpen();
        co_await player->open(address);
        if (!alive || !isCurrentStart(start))
            co_return;
        co_await player->pause();
        opened = true;
    } catch (...) {
        error = exceptionText(std::current_exception());
    }
    if (!opened) {
        consoleLine(lcDetail(), QStringLiteral("播放器初始化失败: ") + cutAddresses(error));
        co_return;
    }
    if (!alive || !isCurrentStart(start))
        co_return;
    markPlayerReady();
    if (m_pendingSeekMs > 0)
        co_await autoResumeFromContinueWatching();
    else if (!m_resumePromptPending)
        co_await playEpisode(m_currentEpisode);
}

QCoro::Task<void> DetailScreenState::autoResumeFromContinueWatching()
{
    if (m_pendingSeekMs > 0 && !m_episodeUrls.isEmpty())
        co_await playEpisode(m_currentEpisode);
}

void DetailScreenState::playEpisodeAt(int index)
{
    startDetached(playEpisode(index));
}

QCoro::Task<void> DetailScreenState::playEpisode(int index)
{
    if (index < 0 || index >= m_episodeUrls.size() || m_startingEpisode == index || !isShown())
        co_return;
    cancelAutoNextCountdown();
    m_currentEpisode = index;
    Q_EMIT changed();
    m_titleSource->setText(episodeTitleAt(index));
    m_startingEpisode = index;
    const quint64 start = beginStart();
    ScreenContext &ctx = *context();
    HistoryService *history = ctx.history;
    const LifetimeGuard alive = guard();
    bool failed = false;
    QString error;
    try {
        if (history) {
            const QString name = index < m_episodeNames.size() ? m_episodeNames.at(index) : QString();
            co_await history->noteOpened(m_vod, m_currentEpisode, name);
            if (!alive)
                co_return;
        }
        if (!isCurrentStart(start)) {
            if (m_startingEpisode == index)
                m_startingEpisode.reset();
            co_return;
        }
        const JsPlayResult resolved = co_await resolveEpisodeUrl(index);
        if (!alive)
            co_return;
        if (isCurrentStart(start)) {
            if (const std::shared_ptr<AppPlayer> player = m_player) {
                const QString address = co_await wrapAddress(resolved);
                if (!alive)
                    co_return;
                if (isCurrentStart(start)) {
                    resetBeforeOpen();
                    armPlayWatchdog();
                    co_await player->open(address);
                    if (!alive)
                        co_return;
                    if (isCurrentStart(start)) {
                        co_await player->play();
                        if (!alive)
                            co_return;
                        if (isCurrentStart(start))
                            markPlayerReady();
                    }
                }
            } else {
                resetBeforeOpen();
                armPlayWatchdog();
            }
        }
        if (isCurrentStart(start) && isShown()) {
            m_isPlaying = true;
            Q_EMIT changed();
            startSaveProgressTimer();
            if (!isZanduNow())
                showControlsTemporarily();
            startDetached(doSeekIfNeeded());
        }
    } catch (...) {
        failed = true;
        error = cutAddresses(exceptionText(std::current_exception()));
    }
    if (failed) {
        consoleLine(lcDetail(), QStringLiteral("播放失败: ") + error);
        if (!alive)
            co_return;
        if (isShown() && isCurrentStart(start))
            startDetached(handlePlayFailure(error));
    }
    if (alive && m_startingEpisode == index)
        m_startingEpisode.reset();
}

QCoro::Task<void> DetailScreenState::doSeekIfNeeded()
{
    if (m_pendingSeekMs <= 0 || m_pendingSeekEpisode != m_currentEpisode)
        co_return;
    const quint64 start = m_startSerial;
    Clock &clock = *context()->clock;
    const LifetimeGuard alive = guard();
    for (int poll = 0; poll < kSeekPolls; ++poll) {
        if (poll > 0) {
            co_await clock.sleep(kSeekPollMs);
            if (!alive || !isShown() || !isCurrentStart(start))
                co_return;
        }
        if (m_duration.count() > 0) {
            const qint64 target = std::exchange(m_pendingSeekMs, 0);
            if (const std::shared_ptr<AppPlayer> player = m_player) {
                try {
                    co_await player->seek(Micros(target * 1000));
                } catch (...) {
                    consoleLine(lcDetail(),
                                QStringLiteral("跳转失败: ") + exceptionText(std::current_exception()));
                }
            }
            co_return;
        }
    }
}

void DetailScreenState::cancelStreamSubscriptions()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_streamSubs))
        QObject::disconnect(connection);
    m_streamSubs.clear();
}

void DetailScreenState::startStreamListening()
{
    cancelStreamSubscriptions();
    AppPlayer *player = m_player.get();
    if (!player)
        return;
    m_streamSubs << connect(player, &AppPlayer::positionChanged, this, [this](Micros p) {
        const Micros old = m_position;
        m_position = p;
        if (p > Micros(500'000) && !m_firstFrameSeen) {
            m_firstFrameSeen = true;
            noteEpisodeStarted();
            if (m_playWatchdog)
                m_playWatchdog->stop();
            if (m_playFailed && isShown())
                setPlayFailed(false);
        }
        if (isShown() && wholeSeconds(p) != wholeSeconds(old))
            Q_EMIT positionChanged();
        runNextEpisodeRules(wholeSeconds(p));
    });
    m_streamSubs << connect(player, &AppPlayer::durationChanged, this, [this](Micros d) {
        if (isShown() && wholeSeconds(d) != wholeSeconds(m_duration)) {
            m_duration = d;
            Q_EMIT changed();
        }
    });
    m_streamSubs << connect(player, &AppPlayer::bufferingChanged, this, [this](bool buffering) {
        if (!isShown())
            return;
        m_isBuffering = buffering;
        Q_EMIT changed();
    });
    m_streamSubs << connect(player, &AppPlayer::playingChanged, this, [this](bool playing) {
        if (!isShown())
            return;
        m_isPlaying = playing;
        if (!playing && !m_showControls)
            m_showControls = true;
        Q_EMIT changed();
        if (WakeLock *lock = context()->wakeLock) {
            if (playing)
                lock->enable(this);
            else
                lock->disable(this);
        }
    });
    m_streamSubs << connect(player, &AppPlayer::resolutionChanged, this, [this](int w, int h) {
        if (w <= 0 || h <= 0 || !isShown())
            return;
        m_videoWidth = w;
        m_videoHeight = h;
        Q_EMIT changed();
    });
    m_streamSubs << connect(player, &AppPlayer::errorOccurred, this, [this](const QString &text) {
        if (text.isEmpty())
            return;
        const QString error = cutAddresses(text);
        consoleLine(lcDetail(), QStringLiteral("播放器错误: ") + error);
        restartErrorDebounce(error);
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
    if (!m_hideControlsTimer) {
        m_hideControlsTimer = new ClockTimer(*context()->clock, this);
        m_hideControlsTimer->setSingleShot(true);
        m_hideControlsTimer->setInterval(kHideControlsMs);
        connect(m_hideControlsTimer, &ClockTimer::timeout, this, [this] {
            if (isShown() && m_isPlaying && m_showControls) {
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

void DetailScreenState::noteEpisodeStarted()
{
    HistoryService *history = context() ? context()->history : nullptr;
    const int episode = m_currentEpisode;
    if (!history || episode < 0 || episode >= m_episodeUrls.size())
        return;
    const QString name = episode < m_episodeNames.size() ? m_episodeNames.at(episode) : QString();
    startDetached(history->noteStarted(m_vod, episode, name));
}

QCoro::Task<void> DetailScreenState::checkFavoriteStatus()
{
    FavoriteService *favorites = context() ? context()->favorites : nullptr;
    if (!favorites || !isShown())
        co_return;
    const LifetimeGuard alive = guard();
    const bool favorite = co_await favorites->isFavorited(m_vod.vodId);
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
    const VodModel vod = m_vod;
    if (m_isFavorite)
        co_await favorites->removeFavorite(vod.vodId);
    else
        co_await favorites->addFavorite(vod);
    if (!alive)
        co_return;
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
    const bool pending = entry && entry->durationMs > 0
                         && double(entry->positionMs) / double(entry->durationMs) > 0.05
                         && double(entry->positionMs) / double(entry->durationMs) < 0.95;
    m_resumePromptPending = pending;
    Q_EMIT changed();
    if (!pending)
        co_return;
    if (isZanduNow()) {
        // A stored episode outside the selected line is no target: the preview would seek
        // another episode.
        const int count
            = m_vod.playUrls.isEmpty() ? 0 : int(m_vod.playUrls.at(clampedLineIndex(m_vod)).urls.size());
        if (entry->episodeIndex >= 0 && entry->episodeIndex < count) {
            m_resumeItem = entry;
            m_zdResumeMs = entry->positionMs;
            Q_EMIT changed();
        }
    } else {
        showResumeDialog(*entry);
    }
}

QCoro::Task<void> DetailScreenState::writeResumeEntry(qint64 durationMs, int episodeIndex, qint64 positionMs,
                                                      QString sourceUrl, QString vodId, QString vodName,
                                                      QString vodPic)
{
    PlayHistoryService *store = context() ? context()->playHistory : nullptr;
    if (!store)
        co_return;
    co_await store->save(durationMs, episodeIndex, positionMs, sourceUrl, vodId, vodName, vodPic);
}

QCoro::Task<void> DetailScreenState::savePlayProgress()
{
    if (!m_player || m_episodeUrls.isEmpty() || m_duration.count() <= 0 || !context())
        co_return;
    // Everything is taken before the first wait: a save started by dispose never touches the
    // state again.
    const qint64 durationMs = this->durationMs();
    const qint64 positionMs = this->positionMs();
    const int episode = m_currentEpisode;
    const QString api = titleApi();
    const VodModel vod = m_vod;
    const QString name
        = episode >= 0 && episode < m_episodeNames.size() ? m_episodeNames.at(episode) : QString();
    const double progress
        = durationMs < 1 ? 0.0 : std::clamp(double(positionMs) / double(durationMs), 0.0, 1.0);
    HistoryService *history = context()->history;
    QCoro::Task<void> resume
        = writeResumeEntry(durationMs, episode, positionMs, api, vod.vodId, vod.vodName, vod.vodPic);
    try {
        co_await std::move(resume);
    } catch (...) {
        qCWarning(lcDetail) << "resume write failed:" << exceptionText(std::current_exception());
        co_return; // the history update of this save is skipped
    }
    if (history)
        co_await history->addHistory(vod, episode, name, progress, positionMs);
}

void DetailScreenState::startSaveProgressTimer()
{
    if (!context() || !context()->clock)
        return;
    if (!m_saveProgressTimer) {
        m_saveProgressTimer = new ClockTimer(*context()->clock, this);
        m_saveProgressTimer->setInterval(kSavePeriodMs);
        connect(m_saveProgressTimer, &ClockTimer::timeout, this,
                [this] { startDetached(savePlayProgress()); });
    }
    m_saveProgressTimer->stop();
    m_saveProgressTimer->start();
}

} // namespace vorlu
