// The programme-guide controls' logic: what the now card shows for a day's programmes at a
// time (a pure function its page exposes), and the state of a day's schedule list (rows, the
// live row, replay, the one automatic scroll to the row before the live one). Neither reads
// the clock or the guide: their page hands them `now` and the list. GUI-thread only.
#pragma once

#include "guide/epg_service.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <functional>
#include <optional>

namespace vorlu {

class Frames;

// What EpgNowCard draws.
class EpgNowInfo
{
    Q_GADGET
    // Loading, no programme information, or today's programmes ended; empty otherwise.
    Q_PROPERTY(QString message MEMBER message FINAL)
    // A programme is shown: the current one, else the next.
    Q_PROPERTY(bool hasProgram MEMBER hasProgram FINAL)
    // The shown programme is on now: badge and progress.
    Q_PROPERTY(bool live MEMBER live FINAL)
    Q_PROPERTY(QString title MEMBER title FINAL)
    // "HH:mm-HH:mm".
    Q_PROPERTY(QString timeRange MEMBER timeRange FINAL)
    Q_PROPERTY(double progress MEMBER progress FINAL)
    // "كېيىنكى：" and the next title, when a current and a next programme are both known.
    Q_PROPERTY(QString nextLine MEMBER nextLine FINAL)
public:
    QString message;
    bool hasProgram = false;
    bool live = false;
    QString title;
    QString timeRange;
    double progress = 0;
    QString nextLine;

    static EpgNowInfo describe(const QList<EpgProgram> &programs, const QDateTime &now, bool loading);
    bool operator==(const EpgNowInfo &) const = default;

    static QString loadingText() { return QStringLiteral("پروگرامما يۈكلىنىۋاتىدۇ…"); }
    static QString noInfoText() { return QStringLiteral("پروگرامما ئۇچۇرى يوق"); }
    static QString endedText() { return QStringLiteral("بۈگۈنكى پروگرامما تۈگىدى"); }
    // Ends in U+FF1A FULLWIDTH COLON.
    static QString nextPrefix() { return QStringLiteral("كېيىنكى："); }
};

// One day's programmes for EpgScheduleList. The page that shows the list owns it and calls
// setPrograms whenever its guide, `now` or `loading` changes. A different list object counts
// as a new schedule (the guide hands out the same object while its cache entry is fresh): the
// model resets and the automatic scroll runs again after the next frame; the same object only
// updates `now` and `loading`. The view registers itself through `view`.
class EpgScheduleListState : public QAbstractListModel
{
    Q_OBJECT
    QML_NAMED_ELEMENT(EpgScheduleListState)
    QML_UNCREATABLE("Owned by its page's state")
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged FINAL)
    Q_PROPERTY(QDateTime now READ now NOTIFY stateChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool showSpinner READ showSpinner NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool showEmptyText READ showEmptyText NOTIFY stateChanged FINAL)
    Q_PROPERTY(int liveIndex READ liveIndex NOTIFY stateChanged FINAL)
    Q_PROPERTY(bool autoScrolled READ autoScrolled NOTIFY stateChanged FINAL)
    // The list view that shows this state (set by the view itself), or none.
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY viewChanged FINAL)
public:
    enum Role {
        TitleRole = Qt::UserRole + 1,
        StartTextRole,
        EndTextRole,
        LiveRole,
        PastRole,
        ProgressRole,
        ReplayableRole,
    };

    explicit EpgScheduleListState(Frames *frames = nullptr, QObject *parent = nullptr);
    ~EpgScheduleListState() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void setPrograms(EpgProgramList programs, const QDateTime &now, bool loading);
    // The replay action (none removes every chip and row tap).
    void setReplayAction(std::function<void(const EpgProgram &)> action);

    const EpgProgramList &programs() const { return m_programs; }
    bool loading() const { return m_loading; }
    QDateTime now() const { return m_now; }
    int count() const { return rowCount(); }
    bool showSpinner() const { return m_loading && count() == 0; }
    bool showEmptyText() const { return !m_loading && count() == 0; }
    // The first programme live at `now`, or -1.
    int liveIndex() const;
    bool autoScrolled() const { return m_autoScrolled; }
    bool replayable(int row) const;

    QQuickItem *view() const { return m_view; }
    void setView(QQuickItem *view);

    // A tap on row `row`: the replay action with its programme when the row is replayable.
    Q_INVOKABLE void replay(int row);
    // The one jump of a list: see the class comment; public for tests.
    Q_INVOKABLE void autoScrollToLive();

    // The scroll offset (from the list's top, margins excluded) for a live row at `liveIndex`:
    // the row before it, within 0 .. maxOffset; none when there is no jump.
    static std::optional<double> offsetFor(int liveIndex, double rowHeight, double maxOffset);

Q_SIGNALS:
    void stateChanged();
    void viewChanged();

private:
    void schedule(std::function<void()> step);
    void restoreRow();
    static double maxOffset(QQuickItem *view);
    static void setOffset(QQuickItem *view, double offset);

    Frames *m_frames = nullptr;
    EpgProgramList m_programs = std::make_shared<const QList<EpgProgram>>();
    QDateTime m_now;
    bool m_loading = false;
    bool m_autoScrolled = false;
    std::function<void(const EpgProgram &)> m_replay;
    QPointer<QQuickItem> m_view;
    // The first row shown when the last view went (a layout switch keeps the place).
    double m_keptRow = 0;
};

} // namespace vorlu

Q_DECLARE_METATYPE(vorlu::EpgNowInfo)
