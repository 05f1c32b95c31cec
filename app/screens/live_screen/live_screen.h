// State of the portrait live page: the channel list of the configuration's live address
// (search and group filter), one live player per started channel (the previous one disposed
// first), the guide of the current channel with its 30 s tick, the programme sheet and the
// hand-over to the live full-screen page. Switches may overlap: a generation drops the steps
// of a switch that a later one replaced. GUI thread only; owned by its page.
#pragma once

#include "guide/epg_service.h"
#include "player/live_player.h"
#include "screens/shared/live_channel_model.h"
#include "screens/shared/live_lineup.h"
#include "widgets/guide/epg_panel.h"
#include "widgets/kit/screen_state.h"

#include <QDateTime>
#include <QQmlEngine>
#include <QStringListModel>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class LivePlaybackKeeper;

class LiveScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    Q_PROPERTY(int channelCount READ channelCount NOTIFY changed FINAL)
    Q_PROPERTY(QString countText READ countText NOTIFY changed FINAL)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::LiveChannelModel *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(vorlu::LiveChannelModel *allChannelsModel READ allChannelsModel CONSTANT FINAL)
    Q_PROPERTY(QStringListModel *groups READ groups CONSTANT FINAL)
    Q_PROPERTY(bool hasGroups READ hasGroups NOTIFY changed FINAL)
    Q_PROPERTY(QString selectedGroup READ selectedGroup NOTIFY changed FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY changed FINAL)
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY changed FINAL)
    Q_PROPERTY(QString currentName READ currentName NOTIFY changed FINAL)
    Q_PROPERTY(bool started READ started NOTIFY changed FINAL)
    Q_PROPERTY(bool playing READ playing NOTIFY changed FINAL)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed FINAL)
    Q_PROPERTY(QObject *videoSource READ videoSource NOTIFY playerChanged FINAL)
    Q_PROPERTY(bool hasGuide READ hasGuide NOTIFY changed FINAL)
    Q_PROPERTY(bool guideLoading READ guideLoading NOTIFY changed FINAL)
    Q_PROPERTY(QDateTime guideTime READ guideTime NOTIFY changed FINAL)
    // What the programme card draws (EpgNowInfo).
    Q_PROPERTY(QVariant nowInfo READ nowInfo NOTIFY changed FINAL)
    // The programme sheet's list, fed from C++.
    Q_PROPERTY(vorlu::EpgScheduleListState *sheetList READ sheetList CONSTANT FINAL)
public:
    static constexpr int kGuideTickMs = LiveLineup::kGuideTickMs;
    static constexpr int kFullscreenDelayMs = 100;

    explicit LiveScreenState(QObject *parent = nullptr);
    ~LiveScreenState() override;

    bool loading() const { return m_lineup.loading(); }
    bool failed() const { return m_failed; }
    int channelCount() const { return int(m_all.size()); }
    QString countText() const;
    QString emptyText() const;
    LiveChannelModel *channels() { return &m_shown; }
    LiveChannelModel *allChannelsModel() { return &m_allModel; }
    QStringListModel *groups() { return &m_groups; }
    bool hasGroups() const { return m_groups.rowCount() > 0; }
    QString selectedGroup() const { return m_selectedGroup; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    int currentIndex() const { return m_currentIndex; }
    QString currentName() const { return m_currentName; }
    bool started() const { return m_started; }
    bool playing() const { return m_playing; }
    bool fullscreen() const { return m_fullscreen; }
    QObject *videoSource() const;
    bool hasGuide() const { return m_lineup.hasGuide(); }
    std::optional<int> guideId() const { return m_lineup.guideId(); }
    bool guideLoading() const { return m_lineup.guideLoading(); }
    QDateTime guideTime() const { return m_lineup.guideTime(); }
    const EpgProgramList &todayPrograms() const { return m_lineup.todayPrograms(); }
    const QList<LiveChannel> &allChannels() const { return m_all; }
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
    QVariant nowInfo() const;

Q_SIGNALS:
    void changed();
    void playerChanged();
    // Today's programmes, the guide time or the guide loading flag changed.
    void guideChanged();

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

    QList<LiveChannel> m_all;
    LiveChannelModel m_shown;
    LiveChannelModel m_allModel;
    QStringListModel m_groups;
    bool m_failed = false;
    QString m_selectedGroup;
    QString m_searchText;
    int m_currentIndex = -1;
    QString m_currentName;
    QString m_currentUrl;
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
