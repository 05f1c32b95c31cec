// State of the detail page of one title: the lookup on its own, the current and other sources,
// the watch-history entry, the play lines and episodes, the page's own player with its six
// stream listeners, the start of an episode, the favourite flag, the resume check and the
// progress saving. Both layouts draw this state; it survives a layout switch. The failure
// ladder (watchdog, error debounce, software retry, other sources) and the hand-offs are
// completed in files of their own. GUI-thread only; owned by its page item.
#pragma once

#include "catalogue/catalogue_api.h"
#include "models/vod_model.h"
#include "player/app_player.h"
#include "screens/detail/detail_models.h"
#include "stores/play_history_service.h"
#include "utils/logging.h"
#include "widgets/kit/screen_state.h"

#include <QLoggingCategory>
#include <QQmlEngine>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_MOC_INCLUDE("screens/detail/detail_zandu_layout.h")

Q_DECLARE_LOGGING_CATEGORY(lcDetail)

namespace vorlu {

class ClockTimer;
struct FullscreenPlayerPage;
class DetailZanduPart;

class DetailScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // The page's arguments, set before the state starts.
    Q_PROPERTY(
        QVariant initialVod READ initialVodVariant WRITE setInitialVodVariant NOTIFY argumentsChanged FINAL)
    Q_PROPERTY(int initialEpisode READ initialEpisode WRITE setInitialEpisode NOTIFY argumentsChanged FINAL)
    Q_PROPERTY(
        qint64 startPositionMs READ startPositionMs WRITE setStartPositionMs NOTIFY argumentsChanged FINAL)

    Q_PROPERTY(vorlu::VodModel vod READ vod NOTIFY changed FINAL)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed FINAL)
    Q_PROPERTY(bool loadFailed READ loadFailed NOTIFY changed FINAL)
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY changed FINAL)
    Q_PROPERTY(QObject *player READ playerObject NOTIFY playerChanged FINAL)
    Q_PROPERTY(bool playerReady READ playerReady NOTIFY changed FINAL)
    Q_PROPERTY(bool inFullscreen READ inFullscreen NOTIFY changed FINAL)
    Q_PROPERTY(bool isPlaying READ isPlaying NOTIFY changed FINAL)
    Q_PROPERTY(bool showControls READ showControls NOTIFY changed FINAL)
    Q_PROPERTY(qint64 position READ positionMs NOTIFY positionChanged FINAL)
    Q_PROPERTY(qint64 duration READ durationMs NOTIFY changed FINAL)
    Q_PROPERTY(bool isBuffering READ isBuffering NOTIFY changed FINAL)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY changed FINAL)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY changed FINAL)
    // resolutionLabelOf the video size; empty until both sides are known.
    Q_PROPERTY(QString resolutionText READ resolutionText NOTIFY changed FINAL)
    Q_PROPERTY(bool playFailed READ playFailed NOTIFY changed FINAL)
    Q_PROPERTY(int currentEpisode READ currentEpisode NOTIFY changed FINAL)
    Q_PROPERTY(int playLineIndex READ playLineIndex NOTIFY changed FINAL)
    Q_PROPERTY(bool episodesExpanded READ episodesExpanded WRITE setEpisodesExpanded NOTIFY changed FINAL)
    Q_PROPERTY(bool resumePromptPending READ resumePromptPending NOTIFY changed FINAL)
    Q_PROPERTY(qint64 zdResumeMs READ zdResumeMs NOTIFY changed FINAL)
    Q_PROPERTY(bool zdPreviewStarted READ zdPreviewStarted NOTIFY changed FINAL)
    Q_PROPERTY(bool zdPreviewReady READ zdPreviewReady NOTIFY changed FINAL)
    Q_PROPERTY(bool isZandu READ isZandu NOTIFY changed FINAL)
    Q_PROPERTY(bool autoNextCounting READ autoNextCounting NOTIFY changed FINAL)
    Q_PROPERTY(int autoNextSeconds READ autoNextSeconds NOTIFY changed FINAL)
    // The banner's title and the next episode's label while counting.
    Q_PROPERTY(QString autoNextTitle READ autoNextTitle NOTIFY changed FINAL)
    Q_PROPERTY(QString autoNextLabel READ autoNextLabel NOTIFY changed FINAL)
    // The banner's line made of both (detail::autoNextCaption).
    Q_PROPERTY(QString autoNextCaption READ autoNextCaption NOTIFY changed FINAL)
    // The portrait layout's texts and grid (pure rules in detail_rules.h).
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged FINAL)
    Q_PROPERTY(QString durationText READ durationText NOTIFY changed FINAL)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY positionChanged FINAL)
    Q_PROPERTY(double sliderMax READ sliderMax NOTIFY changed FINAL)
    Q_PROPERTY(QString descText READ descText NOTIFY changed FINAL)
    Q_PROPERTY(bool hasEpisodes READ hasEpisodes NOTIFY changed FINAL)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY changed FINAL)
    Q_PROPERTY(int visibleTiles READ visibleTiles NOTIFY changed FINAL)
    Q_PROPERTY(QString expandBarText READ expandBarText NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::TitleSource *titleSource READ titleSource CONSTANT FINAL)
    Q_PROPERTY(vorlu::EpisodeListModel *episodes READ episodes CONSTANT FINAL)
    Q_PROPERTY(vorlu::PlayLineListModel *playLines READ playLines CONSTANT FINAL)
    // The landscape layout's texts, resume toast and focus keeping.
    Q_PROPERTY(vorlu::DetailZanduPart *zandu READ zandu CONSTANT FINAL)

public:
    using JsPlayResult = CatalogueApi::JsPlayResult;

    static constexpr qint64 kSavePeriodMs = 30'000;
    static constexpr qint64 kHideControlsMs = 3'000;
    static constexpr qint64 kSeekPollMs = 100;
    static constexpr int kSeekPolls = 100;
    static constexpr int kMaxOtherSources = 6;

    explicit DetailScreenState(QObject *parent = nullptr);
    ~DetailScreenState() override;

    // The page's three values (C++ openers; QML sets the properties).
    void setArguments(const VodModel &vod, int initialEpisode, qint64 startPositionMs);
    QVariant initialVodVariant() const;
    void setInitialVodVariant(const QVariant &vod);
    int initialEpisode() const { return m_initialEpisode; }
    void setInitialEpisode(int index);
    qint64 startPositionMs() const { return m_startPositionMs; }
    void setStartPositionMs(qint64 ms);

    const VodModel &vod() const { return m_vod; }
    bool isLoading() const { return m_isLoading; }
    bool loadFailed() const { return m_loadFailed; }
    bool isFavorite() const { return m_isFavorite; }
    const std::shared_ptr<AppPlayer> &player() const { return m_player; }
    QObject *playerObject() const { return m_player.get(); }
    bool playerReady() const { return m_playerReady; }
    bool inFullscreen() const { return m_inFullscreen; }
    bool isPlaying() const { return m_isPlaying; }
    bool showControls() const { return m_showControls; }
    // Always the last reported values; position notifies only on a new whole second.
    qint64 positionMs() const { return qint64(m_position.count() / 1000); }
    qint64 durationMs() const { return qint64(m_duration.count() / 1000); }
    Micros position() const { return m_position; }
    Micros duration() const { return m_duration; }
    bool isBuffering() const { return m_isBuffering; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    QString resolutionText() const;
    bool playFailed() const { return m_playFailed; }
    int currentEpisode() const { return m_currentEpisode; }
    int playLineIndex() const { return m_playLineIndex; }
    bool episodesExpanded() const { return m_episodesExpanded; }
    void setEpisodesExpanded(bool expanded);
    bool resumePromptPending() const { return m_resumePromptPending; }
    const std::optional<PlayHistoryItem> &resumeItem() const { return m_resumeItem; }
    qint64 zdResumeMs() const { return m_zdResumeMs; }
    bool zdPreviewStarted() const { return m_zdPreviewStarted; }
    bool zdPreviewReady() const { return m_zdPreviewReady; }
    bool isZandu() const { return m_isZandu; }
    bool autoNextCounting() const { return m_autoNextCounting; }
    int autoNextSeconds() const { return m_autoNextSeconds; }
    bool autoNextArmed() const { return m_autoNextArmed; }
    std::optional<int> startingEpisode() const { return m_startingEpisode; }
    qint64 pendingSeekMs() const { return m_pendingSeekMs; }
    const QStringList &episodeUrls() const { return m_episodeUrls; }
    const QStringList &episodeNames() const { return m_episodeNames; }
    TitleSource *titleSource() const { return m_titleSource; }
    QString autoNextTitle() const { return m_autoNextCounting ? m_vod.vodName : QString(); }
    QString autoNextLabel() const { return m_autoNextLabel; }
    QString autoNextCaption() const;
    QString positionText() const;
    QString durationText() const;
    double sliderValue() const;
    double sliderMax() const;
    QString descText() const;
    bool hasEpisodes() const { return !m_episodeUrls.isEmpty(); }
    int episodeCount() const { return int(m_episodeUrls.size()); }
    int visibleTiles() const;
    QString expandBarText() const;
    EpisodeListModel *episodes() const { return m_episodesModel; }
    PlayLineListModel *playLines() const { return m_playLinesModel; }

    // "<title>  <episode name>", or the constructed title alone.
    Q_INVOKABLE QString episodeTitleAt(int index) const;

    // Operations the layouts call.
    Q_INVOKABLE void playEpisodeAt(int index);
    Q_INVOKABLE void retry();
    Q_INVOKABLE void toggleFavoriteNow();
    Q_INVOKABLE void showControlsTemporarily();
    // The page's pop handler (both layouts): timers cancelled, player paused, orientations.
    Q_INVOKABLE void popped();
    // The back button: pauses, then closes the page.
    Q_INVOKABLE void goBack();
    // Puts the player's one video view (built once per player) into `host`, filling it; the
    // layout in use calls it, so a layout switch moves the view.
    Q_INVOKABLE void showVideoIn(QQuickItem *host);

    // The steps, awaitable for the openers and tests.
    QCoro::Task<void> loadDetail();
    QCoro::Task<void> retryLoadDetail();
    void prepareUrls();
    QCoro::Task<void> initData();
    QCoro::Task<void> initPlayer();
    QCoro::Task<void> autoResumeFromContinueWatching();
    // The playable address and request headers of an episode; a failed resolution throws.
    QCoro::Task<JsPlayResult> resolveEpisodeUrl(int index);
    QCoro::Task<void> playEpisode(int index);
    QCoro::Task<void> doSeekIfNeeded();
    void startStreamListening();
    QCoro::Task<void> checkFavoriteStatus();
    QCoro::Task<void> toggleFavorite();
    QCoro::Task<void> checkPlayHistory();
    QCoro::Task<void> savePlayProgress();
    void startSaveProgressTimer();
    // The first frame of the current episode: its watch-history entry names it from now on.
    void noteEpisodeStarted();
    // The first hit of the same title, else of a related one (another source's search hits).
    static std::optional<VodModel> sameTitleHit(const QList<VodModel> &hits, const QString &title);

    // Failure ladder (their own file): the 12 s watchdog, the 3 s error debounce, the ladder,
    // the reopen of the current episode and the other-source step.
    virtual void armPlayWatchdog();
    virtual void restartErrorDebounce(const QString &error);
    virtual QCoro::Task<void> handlePlayFailure(QString reason);
    virtual QCoro::Task<void> reopenCurrentEpisode();
    virtual QCoro::Task<void> promptOtherSources();

    // Resume, next episode and hand-offs (their own file).
    virtual void runNextEpisodeRules(qint64 positionSeconds);
    void startAutoNextCountdown();
    virtual void cancelAutoNextCountdown();
    virtual void showResumeDialog(const PlayHistoryItem &item);
    QCoro::Task<void> resumeFromHistory(PlayHistoryItem item);
    // The resume dialog: opened, then its answer (1 continues).
    QCoro::Task<void> runResumeDialog(PlayHistoryItem item);
    virtual QCoro::Task<void> enterFullscreen();
    // The full-screen page reached its outro point: the next episode, once per end.
    void autoPlayNextEpisode();
    Q_INVOKABLE void enterFullscreenNow() { startDetached(enterFullscreen()); }
    virtual QCoro::Task<void> castToTv();
    Q_INVOKABLE void castNow() { startDetached(castToTv()); }
    // The download sheet of the episodes, then the chosen one handed to the download channel.
    Q_INVOKABLE void onDownloadTap();
    QCoro::Task<void> showDownloadDialog();
    QCoro::Task<void> downloadEpisode(int index);

    // The portrait layout (its own file).
    Q_INVOKABLE void togglePlayPause();
    // The slider's drag: a seek to the value's whole milliseconds.
    Q_INVOKABLE void seekTo(double valueMs);
    Q_INVOKABLE void switchPlaySource(int index);
    Q_INVOKABLE void toggleEpisodesExpanded() { setEpisodesExpanded(!m_episodesExpanded); }
    // A tile of the grid: that episode becomes current and starts.
    Q_INVOKABLE void tileTapped(int index);
    Q_INVOKABLE void showEpisodeSheet();
    Q_INVOKABLE void showDescDialog();
    // The failure overlay's retry: the overlay goes, the current episode opens again.
    Q_INVOKABLE void retryPlayback();
    Q_INVOKABLE void searchOtherSources() { startDetached(promptOtherSources()); }

    // Zandu layout (its own files): the preview, its resume seek and toast, the episode start
    // of the cards and the focus keeping.
    virtual QCoro::Task<void> startZdAutoPreview();
    QCoro::Task<void> seekZdResume();
    QCoro::Task<void> zdPlayEpisode(int index);
    void showResumeToast(qint64 positionMs);
    void restoreZdFocus(bool force = false);
    // Another play line: its episodes, the current one clamped into them, started when the
    // player is ready; a line without episodes changes nothing.
    void zdSwitchPlaySource(int index);
    DetailZanduPart *zandu() const { return m_zandu; }

Q_SIGNALS:
    void argumentsChanged();
    void changed();
    void positionChanged();
    void playerChanged();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;
    void pageAboveClosed(const QString &name) override;

    // The resume write of a save (a seam: the settings store itself never fails).
    virtual QCoro::Task<void> writeResumeEntry(qint64 durationMs, int episodeIndex, qint64 positionMs,
                                               QString sourceUrl, QString vodId, QString vodName,
                                               QString vodPic);

    // Pushes the full-screen player page (tests put a stand-in page in its place).
    virtual Route *pushFullscreenPage(FullscreenPlayerPage page);
    // Takes the backs while the closed full-screen page's view still exists.
    void holdBackWhileClosing(QObject *closingView);
    bool fullscreenClosing() const;

    // The layout at this moment (the palette's zanduMode).
    bool isZanduNow() const;
    // The api of the title: its own address, else the current source's.
    QString titleApi() const;
    // A new start (an episode start, the set-up's first open, a reopen) supersedes every older
    // one: an older start ends at its next await.
    quint64 beginStart() { return ++m_startSerial; }
    bool isCurrentStart(quint64 serial) const { return serial == m_startSerial; }
    // The wrap of a resolved episode through the local HLS proxy.
    QCoro::Task<QString> wrapAddress(JsPlayResult resolved);
    // Right before an open: position, duration and the first-frame flag start again.
    void resetBeforeOpen();
    // The player's first successful open, pause or start.
    void markPlayerReady();
    void setPlayFailed(bool failed);
    void emitChanged() { Q_EMIT changed(); }
    // The landscape starts' open: wrapped, opened, (volume 1,) played; false when the page went
    // or a newer start took over. Errors reach the caller.
    QCoro::Task<bool> zdOpenAndPlay(std::shared_ptr<AppPlayer> player, JsPlayResult resolved, quint64 start,
                                    bool withVolume);

    // Fields the ladder and the hand-offs share.
    bool m_triedSoftwareDecoding = false;
    bool m_promptingOtherSources = false;
    bool m_handlingFailure = false;
    bool m_playFailed = false;
    ClockTimer *m_playWatchdog = nullptr;
    ClockTimer *m_errorDebounce = nullptr;
    QString m_debouncedError; // the last text of a burst of player errors
    bool m_firstFrameSeen = false;
    bool m_inFullscreen = false;
    // The full-screen page after its close, until its view is gone: backs meanwhile are its own.
    QPointer<QObject> m_closingFullscreen;
    RemoteHandle m_closingFullscreenBack = 0;
    bool m_autoNextArmed = false;
    bool m_autoNextCounting = false;
    int m_autoNextSeconds = -1;
    qint64 m_autoNextEntry = 0;
    bool m_zdPreviewStarted = false;
    bool m_zdPreviewReady = false;
    QString m_autoNextLabel;
    // Zandu focus restore after the full-screen page closed (forced, then normal); filled by
    // the Zandu layout's file.
    std::function<void(bool force)> m_zdFocusRestoreHook;

private:
    QCoro::Task<void> startUp();
    // The lookup, the favourite check, then the layout's branch.
    QCoro::Task<void> loadAndStart(bool zandu);
    QCoro::Task<void> startBranch(bool zandu);
    void setIsZandu(bool zandu);
    void onLifecycle(int state);
    void cancelStreamSubscriptions();
    void setTitleVod(const VodModel &vod);
    bool hasEpisodes(const VodModel &vod) const;
    int clampedLineIndex(const VodModel &vod) const;

    // Arguments.
    VodModel m_constructedVod;
    int m_initialEpisode = 0;
    qint64 m_startPositionMs = 0;

    VodModel m_vod;
    bool m_isLoading = true;
    bool m_loadFailed = false;
    bool m_isFavorite = false;
    std::shared_ptr<AppPlayer> m_player;
    bool m_playerReady = false;
    bool m_isPlaying = false;
    bool m_showControls = true;
    ClockTimer *m_hideControlsTimer = nullptr;
    ClockTimer *m_saveProgressTimer = nullptr;
    Micros m_position{0};
    Micros m_duration{0};
    bool m_isBuffering = false;
    QList<QMetaObject::Connection> m_streamSubs;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    int m_currentEpisode = 0;
    int m_playLineIndex = 0;
    QStringList m_episodeUrls;
    QStringList m_episodeNames;
    TitleSource *m_titleSource;
    bool m_episodesExpanded = false;
    bool m_resumePromptPending = false;
    qint64 m_pendingSeekMs = 0;
    int m_pendingSeekEpisode = 0; // the episode the pending start position belongs to
    std::optional<PlayHistoryItem> m_resumeItem;
    qint64 m_zdResumeMs = 0;
    bool m_isZandu = false;
    std::optional<int> m_startingEpisode;
    quint64 m_startSerial = 0;
    QPointer<QQuickItem> m_cachedVideoView;
    std::weak_ptr<AppPlayer> m_cachedVideoPlayer;
    QPointer<QQuickItem> m_videoHost;
    QMetaObject::Connection m_videoHostSize;
    QMetaObject::Connection m_lifecycleSub;
    QMetaObject::Connection m_paletteSub;
    EpisodeListModel *m_episodesModel;
    PlayLineListModel *m_playLinesModel;
    DetailZanduPart *m_zandu;
};

} // namespace vorlu
