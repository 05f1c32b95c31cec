// State of the portrait live page: the channel list of the configuration's live address
// (search and group filter), one live player per started channel (the previous one disposed
// first), the guide of the current channel with its 30 s tick, the programme sheet and the
// hand-over to the live full-screen page. The list, the current channel and its guide are the
// lineup part both live pages hold. Switches may overlap: a generation drops the steps
// of a switch that a later one replaced. GUI thread only; owned by its page.
#pragma once

#include "guide/epg_service.h"
#include "player/live_player.h"
#include "screens/shared/live_channel_model.h"
#include "screens/shared/live_lineup.h"
#include "widgets/guide/epg_panel.h"
#include "widgets/kit/screen_state.h"

#include <QQmlEngine>
#include <QStringListModel>
#include <memory>

#include <qcorotask.h>

namespace vorlu {

class LivePlaybackKeeper;

class LiveScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    // The list, its load, the current channel and its guide, as the landscape page shows them too.
    Q_PROPERTY(vorlu::LiveLineup *lineup READ lineup CONSTANT FINAL)
    Q_PROPERTY(QString countText READ countText NOTIFY changed FINAL)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed FINAL)
    // The list as filtered by the group and the search.
    Q_PROPERTY(vorlu::LiveChannelModel *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(QStringListModel *groups READ groups CONSTANT FINAL)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedGroup READ selectedGroup NOTIFY changed FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed FINAL)
    Q_PROPERTY(bool started READ started NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed FINAL)
    Q_PROPERTY(QObject *videoSource READ videoSource NOTIFY playerChanged FINAL)
    // The programme sheet's list, fed from C++.
    Q_PROPERTY(vorlu::EpgScheduleListState *sheetList READ sheetList CONSTANT FINAL)
public:
    static constexpr int kGuideTickMs = LiveLineup::kGuideTickMs;
    static constexpr int kFullscreenDelayMs = 100;

    explicit LiveScreenState(QObject *parent = nullptr);
    ~LiveScreenState() override;

    LiveLineup *lineup() { return &m_lineup; }
    QString countText() const;
    QString emptyText() const;
    LiveChannelModel *channels() { return &m_shown; }
    QStringListModel *groups() { return &m_groups; }
    bool hasGroups() const { return m_groups.rowCount() > 0; }
    QString selectedGroup() const { return m_selectedGroup; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool started() const { return m_started; }
    bool playing() const { return m_playing; }
    bool fullscreen() const { return m_fullscreen; }
    QObject *videoSource() const;
    LivePlayer *player() const { return m_player.get(); }

    Q_INVOKABLE void loadChannels();
    Q_INVOKABLE void selectGroup(const QString &group);
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE void playChannel(int index);
    Q_INVOKABLE void togglePlayPause();
    Q_INVOKABLE void enterFullscreen();
    Q_INVOKABLE void showEpgSheet();
    Q_INVOKABLE void back();

    static QString failureSnackText(const QString &channelName);

    // What the programme sheet's list shows (the sheet state feeds it).
    void feedSheetList(EpgProgramList programs, const QDateTime &now, bool loading);
    const EpgProgramList &sheetPrograms() const { return m_sheetList->programs(); }
    EpgScheduleListState *sheetList() const { return m_sheetList; }

Q_SIGNALS:
    void changed();
    void playerChanged();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void disposing() override;

private:
    QCoro::Task<void> load();
    void applyFilter();
    QCoro::Task<void> play(int index);
    QCoro::Task<void> fullscreenRoute();
    void startListening(LivePlayer *player);

    LiveChannelModel m_shown;
    QStringListModel m_groups;
    QString m_selectedGroup;
    QString m_searchText;
    std::shared_ptr<LivePlayer> m_player;
    quint64 m_switch = 0;
    bool m_started = false;
    bool m_playing = false;
    bool m_fullscreen = false;
    QMetaObject::Connection m_playingSub;
    LiveLineup m_lineup;
    LivePlaybackKeeper *m_keeper = nullptr;
    EpgScheduleListState *m_sheetList = nullptr;
};

} // namespace vorlu
