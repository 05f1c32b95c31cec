// State of the programme sheet of the portrait live page: the channel, its guide id and
// today's programmes as they stood when it opened (it does not follow the page), the selected
// day (0 today, 1 tomorrow; tomorrow loaded on opening), and catch-up of a past programme
// with the page's live player muted meanwhile. The page owns the list state it feeds.
// GUI thread only; owned by its sheet.
#pragma once

#include "guide/epg_service.h"
#include "widgets/kit/screen_state.h"

#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class LiveScreenState;

class EpgSheetState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *page READ page WRITE setPage NOTIFY changed FINAL)
    Q_PROPERTY(QString channelName READ channelName NOTIFY changed FINAL)
    Q_PROPERTY(int selectedDay READ selectedDay NOTIFY changed FINAL)
    Q_PROPERTY(bool tomorrowLoading READ tomorrowLoading NOTIFY changed FINAL)
public:
    explicit EpgSheetState(QObject *parent = nullptr);
    ~EpgSheetState() override;

    QObject *page() const;
    void setPage(QObject *page);
    QString channelName() const { return m_channelName; }
    int selectedDay() const { return m_day; }
    bool tomorrowLoading() const { return m_tomorrowLoading; }
    // The programmes and loading flag of the selected day.
    EpgProgramList dayPrograms() const;
    bool dayLoading() const;

    Q_INVOKABLE void selectDay(int day);
    // The list's replay action: closes the sheet, then plays the programme's recording.
    Q_INVOKABLE void replay(const QVariant &program);
    void replayProgram(const EpgProgram &program);
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

protected:
    void ready() override;
    void disposing() override;

private:
    QCoro::Task<void> loadTomorrow();
    void feedList();

    QPointer<LiveScreenState> m_page;
    QString m_channelName;
    std::optional<int> m_guideId;
    EpgProgramList m_today;
    bool m_todayLoading = false;
    int m_day = 0;
    std::optional<EpgProgramList> m_tomorrow;
    bool m_tomorrowLoading = false;
};

} // namespace vorlu
