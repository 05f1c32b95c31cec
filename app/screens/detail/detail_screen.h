// State of the detail page of one title: the page's arguments, the lookup on its own, the current
// and other sources, the favourite flag, the resume check, the controls, the next-episode
// countdown and the hand-offs, and the properties both layouts draw. The playback (player,
// episodes, starts, seeks, saving) is a part of its own that the views bind to (`playback`) and
// that reaches the page through DetailPlaybackPage; its failure ladder listens to it. The state
// survives a layout switch. GUI-thread only; owned by its page item.
#pragma once

#include "catalogue/catalogue_api.h"
#include "models/vod_model.h"
#include "player/app_player.h"
#include "screens/detail/detail_failure_ladder.h"
#include "screens/detail/detail_models.h"
#include "screens/detail/detail_playback.h"
#include "stores/play_history_service.h"
#include "utils/logging.h"
#include "widgets/kit/screen_state.h"

#include <QQmlEngine>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

Q_MOC_INCLUDE("screens/detail/detail_zandu_layout.h")

namespace vorlu {

class ClockTimer;
class DetailZanduPart;

class DetailScreenState : public ScreenState, private DetailPlaybackPage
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
    Q_PROPERTY(bool inFullscreen READ inFullscreen NOTIFY changed FINAL)
    Q_PROPERTY(bool showControls READ showControls NOTIFY changed FINAL)
    // resolutionLabelOf the video size; empty until both sides are known.
    Q_PROPERTY(QString resolutionText READ resolutionText NOTIFY changed FINAL)
    // The portrait failure overlay is up: a failed start, not while the full-screen page shows
    // the player. The player controls stay hidden under it.
    Q_PROPERTY(bool failureOverlayShown READ failureOverlayShown NOTIFY changed FINAL)
    Q_PROPERTY(bool episodesExpanded READ episodesExpanded WRITE setEpisodesExpanded NOTIFY changed FINAL)
    Q_PROPERTY(bool resumePromptPending READ resumePromptPending NOTIFY changed FINAL)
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
    // The shown page's lines are laid out and none has an episode: no player comes, so the
    // portrait player area says so instead of loading.
    Q_PROPERTY(bool nothingToPlay READ nothingToPlay NOTIFY changed FINAL)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY changed FINAL)
    Q_PROPERTY(int visibleTiles READ visibleTiles NOTIFY changed FINAL)
    Q_PROPERTY(QString expandBarText READ expandBarText NOTIFY changed FINAL)
    // The player, its reports, the episode and line in play, the landscape preview.
    Q_PROPERTY(vorlu::DetailPlayback *playback READ playbackPart CONSTANT FINAL)
    Q_PROPERTY(vorlu::TitleSource *titleSource READ titleSource CONSTANT FINAL)
    Q_PROPERTY(vorlu::EpisodeListModel *episodes READ episodes CONSTANT FINAL)
    Q_PROPERTY(vorlu::PlayLineListModel *playLines READ playLines CONSTANT FINAL)
    // The landscape layout's texts, resume toast and focus keeping.
    Q_PROPERTY(vorlu::DetailZanduPart *zandu READ zandu CONSTANT FINAL)

public:
    using JsPlayResult = CatalogueApi::JsPlayResult;

    static constexpr qint64 kSavePeriodMs = DetailPlayback::kSavePeriodMs;
    static constexpr qint64 kHideControlsMs = 3'000;
    static constexpr qint64 kSeekPollMs = DetailPlayback::kSeekPollMs;
    static constexpr int kSeekPolls = DetailPlayback::kSeekPolls;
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

    // The playback and its failure ladder.
    DetailPlayback &playback() const { return *m_playback; }
    DetailPlayback *playbackPart() const { return m_playback; }
    DetailFailureLadder &ladder() const { return *m_ladder; }

    const VodModel &vod() const { return m_vod; }
    bool isLoading() const { return m_isLoading; }
    bool loadFailed() const { return m_loadFailed; }
    bool isFavorite() const { return m_isFavorite; }
    bool inFullscreen() const { return m_inFullscreen; }
    bool showControls() const { return m_showControls; }
    QString resolutionText() const;
    bool failureOverlayShown() const { return m_playback->playFailed() && !m_inFullscreen; }
    bool episodesExpanded() const { return m_episodesExpanded; }
    void setEpisodesExpanded(bool expanded);
    bool resumePromptPending() const override { return m_resumePromptPending; }
    const std::optional<PlayHistoryItem> &resumeItem() const { return m_resumeItem; }
    bool isZandu() const { return m_isZandu; }
    bool autoNextCounting() const { return m_autoNextCounting; }
    int autoNextSeconds() const { return m_autoNextSeconds; }
    bool autoNextArmed() const { return m_autoNextArmed; }
    TitleSource *titleSource() const { return m_titleSource; }
    QString autoNextTitle() const { return m_autoNextCounting ? m_vod.vodName : QString(); }
    QString autoNextLabel() const { return m_autoNextLabel; }
    QString autoNextCaption() const;
    QString positionText() const;
    QString durationText() const;
    double sliderValue() const;
    double sliderMax() const;
    QString descText() const;
    bool hasEpisodes() const { return !m_playback->episodeUrls().isEmpty(); }
    bool nothingToPlay() const { return !m_isLoading && !m_loadFailed && m_linesPrepared && !hasEpisodes(); }
    int episodeCount() const { return int(m_playback->episodeUrls().size()); }
    int visibleTiles() const;
    QString expandBarText() const;
    EpisodeListModel *episodes() const { return m_episodesModel; }
    PlayLineListModel *playLines() const { return m_playLinesModel; }
    // The api of the title: its own address, else the current source's.
    QString titleApi() const override;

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
    // An episode start of the portrait layout (also the next episode, the resume, the sheet).
    QCoro::Task<void> playEpisode(int index);
    QCoro::Task<void> checkFavoriteStatus();
    QCoro::Task<void> toggleFavorite();
    QCoro::Task<void> checkPlayHistory();
    // The first hit of the same title, else of a related one (another source's search hits).
    static std::optional<VodModel> sameTitleHit(const QList<VodModel> &hits, const QString &title);
    // The playback's episode list changed (a play-line switch): the models follow, and the
    // portrait's switch names the current episode again.
    void episodesReloaded(bool retitle) override;

    // Resume, next episode and hand-offs (their own file).
    void runNextEpisodeRules(qint64 positionSeconds);
    void startAutoNextCountdown();
    void cancelAutoNextCountdown();
    void showResumeDialog(const PlayHistoryItem &item);
    QCoro::Task<void> resumeFromHistory(PlayHistoryItem item);
    // The resume dialog: opened, then its answer (1 continues).
    QCoro::Task<void> runResumeDialog(PlayHistoryItem item);
    QCoro::Task<void> enterFullscreen();
    // The full-screen page reached its outro point: the next episode, once per end.
    void autoPlayNextEpisode();
    Q_INVOKABLE void enterFullscreenNow() { startDetached(enterFullscreen()); }
    QCoro::Task<void> castToTv();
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
    Q_INVOKABLE void searchOtherSources();

    // Zandu layout: the episode start of the cards, the resume toast and the focus keeping.
    QCoro::Task<void> zdPlayEpisode(int index);
    void showResumeToast(qint64 positionMs);
    void restoreZdFocus(bool force = false);
    // Another play line from the cards (see DetailPlayback::switchLine).
    void zdSwitchPlaySource(int index);
    DetailZanduPart *zandu() const { return m_zandu; }

Q_SIGNALS:
    void argumentsChanged();
    void changed();
    void positionChanged();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;
    void pageAboveClosed(const QString &name) override;

private:
    // DetailPlaybackPage
    ScreenContext *pageContext() const override { return context(); }
    bool pageShown() const override { return isShown(); }
    LifetimeGuard pageGuard() const override { return guard(); }
    Route *pageRoute() const override { return route(); }
    const VodModel &pageVod() const override { return m_vod; }

    QCoro::Task<void> startUp();
    // The lookup, the favourite check, then the layout's branch.
    QCoro::Task<void> loadAndStart(bool zandu);
    QCoro::Task<void> startBranch(bool zandu);
    // The layout at this moment (the palette's zanduMode).
    bool isZanduNow() const;
    void setIsZandu(bool zandu);
    void onLifecycle(int state);
    bool hasEpisodes(const VodModel &vod) const;
    void onEpisodeStarting(int index, bool card);
    void onEpisodePlaying(bool card);
    // After the next frame, the Zandu focus keeping puts the focus back.
    void restoreZdFocusAfterFrame();
    // Takes the backs while the closed full-screen page's view still exists.
    void holdBackWhileClosing(QObject *closingView);
    bool fullscreenClosing() const;

    // Arguments.
    VodModel m_constructedVod;
    int m_initialEpisode = 0;
    qint64 m_startPositionMs = 0;

    VodModel m_vod;
    bool m_isLoading = true;
    bool m_loadFailed = false;
    bool m_linesPrepared = false; // the start-up has laid out the selected line's episodes
    bool m_isFavorite = false;
    bool m_showControls = true;
    ClockTimer *m_hideControlsTimer = nullptr;
    TitleSource *m_titleSource;
    bool m_episodesExpanded = false;
    bool m_resumePromptPending = false;
    std::optional<PlayHistoryItem> m_resumeItem;
    bool m_isZandu = false;
    bool m_inFullscreen = false;
    // The full-screen page after its close, until its view is gone: backs meanwhile are its own.
    QPointer<QObject> m_closingFullscreen;
    RemoteHandle m_closingFullscreenBack = 0;
    bool m_autoNextArmed = false;
    bool m_autoNextCounting = false;
    int m_autoNextSeconds = -1;
    qint64 m_autoNextEntry = 0;
    QString m_autoNextLabel;
    QPointer<QQuickItem> m_cachedVideoView;
    std::weak_ptr<AppPlayer> m_cachedVideoPlayer;
    QPointer<QQuickItem> m_videoHost;
    QMetaObject::Connection m_videoHostSize;
    QMetaObject::Connection m_lifecycleSub;
    QMetaObject::Connection m_paletteSub;
    DetailPlayback *m_playback;
    DetailFailureLadder *m_ladder;
    EpisodeListModel *m_episodesModel;
    PlayLineListModel *m_playLinesModel;
    DetailZanduPart *m_zandu;
};

} // namespace vorlu
