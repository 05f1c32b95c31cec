/*
 * Prepares programme data for display: a summary of what is on now or next, and a list model of
 * the schedule that also steers the scroll position of its view. setPrograms() supplies the list
 * and the time, and the rows' live, past, progress and replayable values follow from that stored
 * time, not from a clock. A new list or view schedules a scroll for after the next frame: to the
 * live row while the list has not been scrolled yet, otherwise back to the row kept from the
 * previous view.
 */
#include "widgets/guide/epg_panel.h"

#include "navigation/frames.h"

#include <algorithm>
#include <cmath>

namespace vorlu {

EpgNowInfo EpgNowInfo::describe(const QList<EpgProgram> &programs, const QDateTime &now, bool loading)
{
    EpgNowInfo info;
    // The loading text appears only while there is nothing else to show; programmes already in
    // hand are still described during a refresh.
    if (loading && programs.isEmpty()) {
        info.message = loadingText();
        return info;
    }
    const EpgPick pick = EpgService::pick(programs, now);
    if (!pick.current && !pick.next) {
        info.message = programs.isEmpty() ? noInfoText() : endedText();
        return info;
    }
    // With nothing on now the next programme stands in: live is false, and progress and nextLine
    // keep their defaults.
    const EpgProgram &shown = pick.current ? *pick.current : *pick.next;
    info.hasProgram = true;
    info.live = pick.current.has_value();
    info.title = shown.title();
    info.timeRange = shown.startText() + QLatin1Char('-') + shown.endText();
    if (pick.current)
        info.progress = pick.current->progressAt(now);
    if (pick.current && pick.next)
        info.nextLine = nextPrefix() + pick.next->title();
    return info;
}

// ---- EpgScheduleListState ----------------------------------------------------------------

EpgScheduleListState::EpgScheduleListState(Frames *frames, QObject *parent)
    : QAbstractListModel(parent)
    , m_frames(frames)
{}

EpgScheduleListState::~EpgScheduleListState() = default;

int EpgScheduleListState::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_programs->size());
}

QVariant EpgScheduleListState::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const EpgProgram &p = m_programs->at(index.row());
    switch (role) {
    case TitleRole:
    case Qt::DisplayRole:
        return p.title();
    case StartTextRole:
        return p.startText();
    case EndTextRole:
        return p.endText();
    case LiveRole:
        return p.isLiveAt(m_now);
    case PastRole:
        return p.isPastAt(m_now);
    case ProgressRole:
        return p.isLiveAt(m_now) ? p.progressAt(m_now) : 0.0;
    case ReplayableRole:
        return replayable(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> EpgScheduleListState::roleNames() const
{
    return {
        {TitleRole, "title"}, {StartTextRole, "startText"}, {EndTextRole, "endText"},      {LiveRole, "live"},
        {PastRole, "past"},   {ProgressRole, "progress"},   {ReplayableRole, "replayable"}};
}

bool EpgScheduleListState::replayable(int row) const
{
    // Without an action no row is replayable, which keeps replay() from calling an empty
    // std::function; that would throw.
    if (row < 0 || row >= count() || !m_replay)
        return false;
    const EpgProgram &p = m_programs->at(row);
    return p.isPastAt(m_now) && p.catchUpUrl().has_value();
}

int EpgScheduleListState::liveIndex() const
{
    for (int i = 0; i < count(); ++i) {
        if (m_programs->at(i).isLiveAt(m_now))
            return i;
    }
    return -1;
}

void EpgScheduleListState::setPrograms(EpgProgramList programs, const QDateTime &now, bool loading)
{
    // rowCount() and the row lookups dereference m_programs without a check, so a null list
    // becomes an empty one.
    if (!programs)
        programs = std::make_shared<const QList<EpgProgram>>();
    // Compares the shared pointers, not the contents: another list object resets the model even
    // when its programmes are equal.
    if (programs != m_programs) {
        beginResetModel();
        m_programs = std::move(programs);
        // Set inside the reset, so a view that rereads the rows at its end gets values for the new
        // time.
        m_now = now;
        m_loading = loading;
        endResetModel();
        // Cleared before the step is scheduled, because autoScrollToLive() does nothing while it
        // is set.
        m_autoScrolled = false;
        m_keptRow = 0;
        Q_EMIT stateChanged();
        QPointer<EpgScheduleListState> self(this);
        schedule([self] {
            if (self)
                self->autoScrollToLive();
        });
        return;
    }
    if (m_now == now && m_loading == loading)
        return;
    m_now = now;
    m_loading = loading;
    // The list is the same, so only the roles that depend on the time are announced. With no rows
    // there is no valid index range to name.
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), {LiveRole, PastRole, ProgressRole, ReplayableRole});
    Q_EMIT stateChanged();
}

void EpgScheduleListState::setReplayAction(std::function<void(const EpgProgram &)> action)
{
    m_replay = std::move(action);
    if (count() > 0)
        Q_EMIT dataChanged(index(0), index(count() - 1), {ReplayableRole});
}

void EpgScheduleListState::replay(int row)
{
    if (!replayable(row))
        return;
    // A copy: the action may hand the page a new list.
    const EpgProgram program = m_programs->at(row);
    m_replay(program);
}

void EpgScheduleListState::setView(QQuickItem *view)
{
    if (m_view == view)
        return;
    if (m_view) {
        // Remember the place by rows: the next view may have rows of another height.
        const double rowHeight = m_view->property("rowHeight").toDouble();
        // The reverse of setOffset(). For example, contentY 230, originY 0 and topMargin 10 give
        // offset 240, which at row height 60 is row 4.
        const double offset = m_view->property("contentY").toDouble() - m_view->property("originY").toDouble()
                              + m_view->property("topMargin").toDouble();
        m_keptRow = rowHeight > 0 ? std::max(0.0, offset / rowHeight) : 0;
    }
    m_view = view;
    Q_EMIT viewChanged();
    if (!m_view)
        return;
    QPointer<EpgScheduleListState> self(this);
    if (m_autoScrolled) {
        schedule([self] {
            if (self)
                self->restoreRow();
        });
    } else {
        schedule([self] {
            if (self)
                self->autoScrollToLive();
        });
    }
}

void EpgScheduleListState::schedule(std::function<void()> step)
{
    // Without a view the step is dropped; setView() schedules one when a view arrives.
    if (!m_view)
        return;
    if (m_frames)
        m_frames->afterNextFrame(m_view, std::move(step));
    else
        afterNextFrame(m_view, std::move(step));
}

std::optional<double> EpgScheduleListState::offsetFor(int liveIndex, double rowHeight, double maxOffset)
{
    // The first row and "no live row" (-1) need no scroll. Otherwise one row stays in sight above
    // the live one: row 5 at height 60 gives 4 * 60 = 240, or 200 when maxOffset is 200.
    if (liveIndex <= 0)
        return std::nullopt;
    return std::clamp((liveIndex - 1) * rowHeight, 0.0, std::max(0.0, maxOffset));
}

double EpgScheduleListState::maxOffset(QQuickItem *view)
{
    const double content = view->property("contentHeight").toDouble();
    const double top = view->property("topMargin").toDouble();
    const double bottom = view->property("bottomMargin").toDouble();
    return std::max(0.0, content + top + bottom - view->height());
}

void EpgScheduleListState::setOffset(QQuickItem *view, double offset)
{
    view->setProperty("contentY",
                      view->property("originY").toDouble() - view->property("topMargin").toDouble() + offset);
}

void EpgScheduleListState::autoScrollToLive()
{
    // Returning here leaves m_autoScrolled as it is, so when the view is hidden or has no rows to
    // show, a later list or view can still bring the scroll.
    if (m_autoScrolled || !m_view || !m_view->isVisible() || showSpinner() || showEmptyText())
        return;
    const double rowHeight = m_view->property("rowHeight").toDouble();
    if (const std::optional<double> offset = offsetFor(liveIndex(), rowHeight, maxOffset(m_view)))
        setOffset(m_view, *offset);
    // Set even when no scroll was needed; from now on a change of view restores the kept row
    // instead.
    m_autoScrolled = true;
    Q_EMIT stateChanged();
}

void EpgScheduleListState::restoreRow()
{
    if (!m_view || !m_view->isVisible() || count() == 0)
        return;
    const double rowHeight = m_view->property("rowHeight").toDouble();
    // The kept row is scaled by this view's own row height, so row 4 at height 80 gives 320, and
    // is cut to the end of its content.
    setOffset(m_view, std::clamp(m_keptRow * rowHeight, 0.0, maxOffset(m_view)));
}

} // namespace vorlu
