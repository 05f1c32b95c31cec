// State of the landscape live page: the whole window is the picture of one live player kept
// for the page's stay; the list's first channel plays as soon as the list is in, Up and Down
// zap, an on-screen display names the channel, a side panel lists the channels and today's
// programmes, a catch-up dialog plays past ones. The list, the current channel and its guide are
// the lineup part both live pages hold. Back closes the panel, else hints, and a
// second Back within 2 s leaves: the rule is the route's pop guard, so every close request
// goes through it and the navigator makes the one close. GUI thread only; owned by its page.
#pragma once

#include "guide/epg_service.h"
#include "player/live_player.h"
#include "screens/shared/live_channel_model.h"
#include "screens/shared/live_lineup.h"
#include "widgets/guide/epg_panel.h"
#include "widgets/kit/screen_state.h"

#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class LivePlaybackKeeper;

class LandscapeLivePageState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // The list, its load, the current channel and its guide, as the portrait page shows them too.
    Q_PROPERTY(vorlu::LiveLineup *lineup READ lineup CONSTANT FINAL)
    Q_PROPERTY(bool playFailure READ playFailure NOTIFY changed FINAL)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(bool panelVisible READ panelVisible NOTIFY changed FINAL)
    Q_PROPERTY(bool osdVisible READ osdVisible NOTIFY changed FINAL)
    Q_PROPERTY(int replayCount READ replayCount NOTIFY changed FINAL)
    // Told only when the list itself changes: the catch-up dialog's rows are made from it, and
    // rows made again would take the focus from the row the user is on.
    Q_PROPERTY(QVariantList replayPrograms READ replayPrograms NOTIFY replayProgramsChanged FINAL)
    Q_PROPERTY(QObject *videoSource READ videoSource NOTIFY changed FINAL)
    // The panel's columns and rows in scale units; the panel is as wide as the columns it shows.
    Q_PROPERTY(int channelColumnUnits READ channelColumnUnits CONSTANT FINAL)
    Q_PROPERTY(int guideColumnUnits READ guideColumnUnits CONSTANT FINAL)
    Q_PROPERTY(int channelRowUnits READ channelRowUnits CONSTANT FINAL)
    Q_PROPERTY(int panelUnits READ panelUnits NOTIFY changed FINAL)
    // The programme column's list, fed from C++.
    Q_PROPERTY(vorlu::EpgScheduleListState *guideList READ guideList CONSTANT FINAL)
public:
    static constexpr int kOsdMs = 2600;
    static constexpr int kErrorConfirmMs = 1200;
    static constexpr int kGuideTickMs = LiveLineup::kGuideTickMs;
    static constexpr int kReplaySnackMs = 4000;
    static constexpr int kExitHintMs = 2000;
    static constexpr int kChannelRowUnits = 60;
    static constexpr int kChannelColumnUnits = 360;
    static constexpr int kGuideColumnUnits = 520;

    explicit LandscapeLivePageState(QObject *parent = nullptr);
    ~LandscapeLivePageState() override;

    LiveLineup *lineup() { return &m_lineup; }
    bool playFailure() const { return m_playFailure; }
    bool buffering() const { return m_buffering; }
    bool playing() const { return m_playing; }
    bool panelVisible() const { return m_panel; }
    bool osdVisible() const { return m_osd; }
    // Today's programmes past at the guide time with a recording, in guide order.
    QList<EpgProgram> replayable() const;
    int replayCount() const { return int(replayable().size()); }
    QVariantList replayPrograms() const;
    QObject *videoSource() const;
    LivePlayer *player() const { return m_player.get(); }
    EpgScheduleListState *guideList() const { return m_guideList; }
    int channelColumnUnits() const { return kChannelColumnUnits; }
    int guideColumnUnits() const { return kGuideColumnUnits; }
    int channelRowUnits() const { return kChannelRowUnits; }
    int panelUnits() const { return kChannelColumnUnits + (m_lineup.hasGuide() ? kGuideColumnUnits : 0); }

    Q_INVOKABLE void loadChannels();
    Q_INVOKABLE void playChannel(int index);
    Q_INVOKABLE void zap(int step);
    Q_INVOKABLE void ok();
    Q_INVOKABLE void right();
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void showPanel();
    Q_INVOKABLE void hidePanel();
    Q_INVOKABLE void tapScreen();
    Q_INVOKABLE void showReplayDialog();
    // A row of the catch-up dialog: the dialog closes, then catch-up starts.
    Q_INVOKABLE void replayAt(int index);
    Q_INVOKABLE void closeReplayDialog();
    Q_INVOKABLE void reloadGuide();
    // The top bar's arrow: leaving is allowed and the page closes at once.
    Q_INVOKABLE void leave();
    // The Back key: a close request that the pop guard answers.
    Q_INVOKABLE void back();

    // The Back rule without the close: whether this press allows leaving.
    bool handleBack();
    // The channel column's offset for row `index`: index × (60·s + 1) − 200, clamped.
    static qreal scrollOffset(int index, qreal scale, qreal maxExtent);
    // The same for the view, whose list knows its extent.
    Q_INVOKABLE qreal scrollOffsetOf(int index, qreal scale, qreal maxExtent) const
    {
        return scrollOffset(index, scale, maxExtent);
    }
    // The error's text with its first "Exception: " removed.
    static QString failureText(const QString &error);

Q_SIGNALS:
    void changed();
    void replayProgramsChanged();
    // The channel column should scroll to `index` (animated).
    void scrollRequested(int index);

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;

private:
    QCoro::Task<void> load();
    QCoro::Task<void> open(int index);
    // The player's buffering, playing and error signals, while the page is shown.
    void listenTo(LivePlayer *player);
    void showOsd();
    void onConfirm();
    // The list is in (or loading) and has channels: the keys act on it.
    bool hasList() const { return !m_lineup.loading() && m_lineup.channelCount() > 0; }
    void syncReplay();
    void feedGuide();

    std::shared_ptr<LivePlayer> m_player;
    bool m_buffering = true;
    bool m_playing = true;
    bool m_playFailure = false;
    quint64 m_zap = 0;
    bool m_panel = false;
    bool m_osd = false;
    LiveLineup m_lineup;
    std::optional<qint64> m_lastHintMs;
    bool m_leaveAllowed = false;
    QPointer<Route> m_replayRoute;
    QList<EpgProgram> m_replayShown; // the list replayPrograms last told
    ClockTimer *m_osdTimer = nullptr;
    ClockTimer *m_confirmTimer = nullptr;
    LivePlaybackKeeper *m_keeper = nullptr;
    QList<QMetaObject::Connection> m_subscriptions;
    EpgScheduleListState *m_guideList = nullptr;
};

} // namespace vorlu
