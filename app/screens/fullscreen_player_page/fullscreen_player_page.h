// The full-screen player page: an on-demand stream over a player somebody else owns (borrowed,
// never disposed), driven by remote keys, touch gestures and on-screen controls. The opener
// builds the request and opens the page with openFullscreenPlayerPage(), which reaches
// pushFullscreenPlayerPage() through the screen context; the page route owns the state. The
// gestures are a FullscreenGestures value; the settings sheet and what it sets (speed, fit,
// marks, engine) are the `sheet` part. One left-to-right layout for both modes. GUI-thread only.
#pragma once

#include "catalogue/catalogue_backends.h"
#include "player/app_player.h"
#include "player/player_types.h"
#include "screens/fullscreen_player_page/fullscreen_gestures.h"
#include "screens/fullscreen_player_page/fullscreen_settings_part.h"
#include "screens/fullscreen_player_page/fullscreen_texts.h"
#include "screens/shared/fullscreen_player_request.h"
#include "screens/shared/time_text.h"
#include "screens/shared/video_labels.h"
#include "widgets/kit/screen_state.h"

#include <QDateTime>
#include <QMetaObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class Route;
class ScreenContext;

class FullscreenPlayerPageState : public ScreenState, private FullscreenSheetHost
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by pushFullscreenPlayerPage")
    Q_PROPERTY(QObject *player READ playerObject CONSTANT FINAL)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged FINAL)
    // Position-dependent texts notify on a new whole second while the controls or the seek
    // overlay show (and while a horizontal drag moves the shown position).
    Q_PROPERTY(qint64 positionMs READ positionMs NOTIFY positionShownChanged FINAL)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionShownChanged FINAL)
    Q_PROPERTY(qint64 durationMs READ durationMs NOTIFY durationShownChanged FINAL)
    Q_PROPERTY(QString durationText READ durationText NOTIFY durationShownChanged FINAL)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY durationShownChanged FINAL)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY positionShownChanged FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY playbackChanged FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY playbackChanged FINAL)
    Q_PROPERTY(int videoWidth READ videoWidth NOTIFY sizeChanged FINAL)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY sizeChanged FINAL)
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY sizeChanged FINAL)
    Q_PROPERTY(QString sizeLabel READ sizeLabel NOTIFY sizeChanged FINAL)
    Q_PROPERTY(QString resolutionLabel READ resolutionLabel NOTIFY sizeChanged FINAL)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY controlsChanged FINAL)
    Q_PROPERTY(bool errorVisible READ errorVisible NOTIFY errorChanged FINAL)
    Q_PROPERTY(bool canSearchOtherSources READ canSearchOtherSources CONSTANT FINAL)
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockChanged FINAL)
    Q_PROPERTY(QString endTimeText READ endTimeText NOTIFY clockChanged FINAL)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged FINAL)
    Q_PROPERTY(bool volumeIndicatorVisible READ volumeIndicatorVisible NOTIFY volumeChanged FINAL)
    Q_PROPERTY(QString volumeIcon READ volumeIcon NOTIFY volumeChanged FINAL)
    Q_PROPERTY(QString volumeText READ volumeText NOTIFY volumeChanged FINAL)
    Q_PROPERTY(double brightness READ brightness NOTIFY brightnessChanged FINAL)
    Q_PROPERTY(bool brightnessIndicatorVisible READ brightnessIndicatorVisible NOTIFY brightnessChanged FINAL)
    Q_PROPERTY(QString brightnessIcon READ brightnessIcon NOTIFY brightnessChanged FINAL)
    Q_PROPERTY(QString brightnessText READ brightnessText NOTIFY brightnessChanged FINAL)
    Q_PROPERTY(bool seekOverlayVisible READ seekOverlayVisible NOTIFY seekChanged FINAL)
    Q_PROPERTY(bool seekBackwards READ seekBackwards NOTIFY seekChanged FINAL)
    Q_PROPERTY(QString seekText READ seekText NOTIFY seekChanged FINAL)
    // The settings sheet, with the speed, fit and marks it sets.
    Q_PROPERTY(vorlu::FullscreenSettingsPart *sheet READ sheet CONSTANT FINAL)
public:
    explicit FullscreenPlayerPageState(FullscreenPlayerPage page, QObject *parent = nullptr);
    ~FullscreenPlayerPageState() override;

    // Binds the state to its page item (the page calls it once it is complete): the item owns
    // the state from then on, and the start-up runs.
    Q_INVOKABLE void attach(QQuickItem *page);

    const FullscreenPlayerPage &page() const { return m_page; }
    FullscreenSettingsPart *sheet() const { return m_sheet; }
    AppPlayer *player() const { return m_page.player.get(); }
    QObject *playerObject() const { return m_page.player.get(); }

    QString title() const;
    qint64 positionMs() const;
    QString positionText() const;
    qint64 durationMs() const { return qint64(m_duration.count() / 1000); }
    QString durationText() const { return playerTimeText(m_duration); }
    double sliderMaximum() const;
    double sliderValue() const;
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }
    QString sizeText() const { return m_sizeText; }
    QString sizeLabel() const { return videoSizeLabel(m_sizeText); }
    QString resolutionLabel() const;
    bool controlsVisible() const { return m_controlsVisible; }
    bool errorVisible() const { return m_errorVisible; }
    bool canSearchOtherSources() const { return bool(m_page.onSearchOtherSources); }
    QDateTime clockTime() const { return m_clockTime; }
    QString clockText() const;
    QString endTimeText() const { return endTimeTextAt(m_clockTime, m_duration, m_position); }
    double volume() const { return m_volume; }
    bool volumeIndicatorVisible() const { return m_volumeIndicator; }
    QString volumeIcon() const { return volumeIconName(m_volume); }
    QString volumeText() const { return levelText(m_volume); }
    double brightness() const { return m_brightness; }
    bool brightnessIndicatorVisible() const { return m_brightnessIndicator; }
    QString brightnessIcon() const { return brightnessIconName(m_brightness); }
    QString brightnessText() const { return levelText(m_brightness); }
    bool seekOverlayVisible() const { return m_seekOverlay; }
    bool seekBackwards() const { return m_seekStep < 0; }
    QString seekText() const { return seekStepText(m_seekStep); }
    std::optional<Micros> pendingSeek() const { return m_pendingSeek; }
    bool autoNextLatched() const { return m_autoNextLatch; }
    // The position as last reported (shown or not).
    Micros position() const override { return m_position; }
    Micros duration() const override { return m_duration; }

    // Controls and keys.
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void seekRelative(int seconds);
    Q_INVOKABLE void remoteSeek(int seconds);
    Q_INVOKABLE void adjustVolume(double delta);
    Q_INVOKABLE void adjustBrightness(double delta);
    Q_INVOKABLE void tapScreen();
    // The slider moved by the user: seek there at once.
    Q_INVOKABLE void sliderMoved(double ms);
    // "قايتا سىناش": the error view goes; playback is not touched.
    Q_INVOKABLE void retry();
    Q_INVOKABLE void searchOtherSources();
    // The back arrow and "缩小": restore the orientations and close the page.
    Q_INVOKABLE void leave();
    // Back of the remote.
    void remoteBack();

    // Pointer input of the whole screen, with the page width.
    Q_INVOKABLE void pointerPressed(double x, double y, double width);
    Q_INVOKABLE void pointerMoved(double x, double y, double width);
    Q_INVOKABLE void pointerReleased(double x, double y, double width);

    static constexpr qint64 kHideControlsMs = 3000;
    static constexpr qint64 kErrorConfirmMs = 1200;
    static constexpr qint64 kClockTickMs = 1000;
    static constexpr qint64 kSeekCommitMs = 600;
    static constexpr qint64 kSeekOverlayMs = 500;
    static constexpr qint64 kIndicatorMs = 2000;
    static constexpr qint64 kLandscapeDelayMs = 100;
    static constexpr qint64 kStartPlayDelayMs = 200;
    static constexpr qint64 kSeekUpperBoundMs = 2'147'483'648;

Q_SIGNALS:
    void titleChanged();
    void positionShownChanged();
    void durationShownChanged();
    void playbackChanged();
    void sizeChanged();
    void controlsChanged();
    void errorChanged();
    void clockChanged();
    void volumeChanged();
    void brightnessChanged();
    void seekChanged();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;

private Q_SLOTS:
    void onTitleSource();

private:
    // FullscreenSheetHost
    const ScreenState &screen() const override { return *this; }
    const FullscreenPlayerPage &request() const override { return m_page; }

    ClockTimer *makeTimer(qint64 ms, bool singleShot, void (FullscreenPlayerPageState::*slot)());
    void startListening();
    void onPosition(Micros position);
    void onDuration(Micros duration);
    void onPlaying(bool playing);
    void onBuffering(bool buffering);
    void onError(const QString &error);
    void onResolution(int width, int height);
    void onRate(double rate);
    void autoNextRules();
    void triggerAutoNext();
    void scheduleHideControls();
    void showControlsTemporarily();
    void setControlsVisible(bool visible);
    void setErrorVisible(bool visible);
    void hideControlsDue();
    void confirmError();
    void clockTick();
    void commitSeek();
    void hideSeekOverlay();
    void hideVolumeIndicator();
    void hideBrightnessIndicator();
    void singleTapDue();
    void applyGesture(const FullscreenGestures::Decision &decision);
    void playOrPause();
    void enterLandscape();
    void exitLandscape();
    void startPlayDue();
    void registerRemote();
    void notifyPositionIfShown(Micros previous);
    QCoro::Task<void> initBrightness();
    QCoro::Task<void> syncInitialState();
    QCoro::Task<void> confirmErrorAsync();

    FullscreenPlayerPage m_page;
    bool m_hasTitleSource = false;
    QList<QMetaObject::Connection> m_subscriptions;

    Micros m_position{0};
    Micros m_duration{0};
    bool m_playing = false;
    bool m_buffering = false;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    QString m_sizeText;
    bool m_controlsVisible = true;
    bool m_errorVisible = false;
    QDateTime m_clockTime;
    double m_volume = 1.0;
    bool m_volumeIndicator = false;
    double m_brightness = 1.0;
    bool m_brightnessIndicator = false;
    std::optional<Micros> m_pendingSeek;
    int m_seekStep = 0;
    bool m_seekOverlay = false;
    bool m_autoNextLatch = false;

    FullscreenGestures m_gestures;
    FullscreenSettingsPart *m_sheet;

    ClockTimer *m_hideTimer = nullptr;
    ClockTimer *m_errorTimer = nullptr;
    ClockTimer *m_clockTimer = nullptr;
    ClockTimer *m_seekCommitTimer = nullptr;
    ClockTimer *m_seekOverlayTimer = nullptr;
    ClockTimer *m_volumeTimer = nullptr;
    ClockTimer *m_brightnessTimer = nullptr;
    ClockTimer *m_tapTimer = nullptr;
    ClockTimer *m_landscapeTimer = nullptr;
    ClockTimer *m_startPlayTimer = nullptr;
};

// Pushes the context's "fullscreenPlayer" page over `page.player` on the context's navigator (a
// plain page route named "fullscreen_player", fading in and out over `fadeMs` when above 0); none
// when the context has no such page, no route was made or there is no player. The route owns the
// page's state. What the composition root gives the context as openFullscreenPlayer.
Route *pushFullscreenPlayerPage(ScreenContext &context, FullscreenPlayerPage page, int fadeMs);

} // namespace vorlu
