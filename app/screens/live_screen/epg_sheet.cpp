/*
 * Shows one day of a channel's guide, working from a copy taken from the live page in ready().
 * Today comes with that copy, while tomorrow is fetched by a detached coroutine. Each change of
 * day or loading state ends in feedList(), which pushes the selected day into the list state the
 * page owns. The page must therefore be set before the context is there.
 */
#include "epg_sheet.h"

#include "live_screen.h"
#include "navigation/navigator.h"
#include "screens/replay_screen/replay_screen.h"
#include "utils/clock.h"
#include "utils/logging.h"

namespace vorlu {

EpgSheetState::EpgSheetState(QObject *parent)
    : ScreenState(parent)
{}

EpgSheetState::~EpgSheetState()
{
    dispose();
}

QObject *EpgSheetState::page() const
{
    return m_page.data();
}

void EpgSheetState::setPage(QObject *page)
{
    // ready() reads the page and hooks its list once; a later swap would leave the replay action
    // on the old page's list.
    if (context())
        return;
    m_page = qobject_cast<LiveScreenState *>(page);
    emit changed();
}

void EpgSheetState::ready()
{
    // The page's values as they stand now; later changes of the page are not followed.
    if (m_page) {
        m_channelName = m_page->lineup()->currentName();
        m_guideId = m_page->lineup()->guideId();
        m_today = m_page->lineup()->todayPrograms();
        m_todayLoading = m_page->lineup()->guideLoading();
    }
    if (!m_today)
        m_today = std::make_shared<const QList<EpgProgram>>();
    emit changed();
    if (m_page) {
        // The action sits in the page's list, which can outlive this sheet, so it holds a weak
        // pointer and does nothing once the sheet is gone.
        QPointer<EpgSheetState> self(this);
        m_page->sheetList()->setReplayAction([self](const EpgProgram &program) {
            if (self)
                self->replayProgram(program);
        });
    }
    feedList();
    startDetached(loadTomorrow());
}

void EpgSheetState::disposing()
{
    if (m_page)
        m_page->sheetList()->setReplayAction({});
}

EpgProgramList EpgSheetState::dayPrograms() const
{
    if (m_day == 0)
        return m_today;
    // While tomorrow is still loading, day 1 gives an empty list and dayLoading() is true.
    return m_tomorrow.value_or(std::make_shared<const QList<EpgProgram>>());
}

bool EpgSheetState::dayLoading() const
{
    return m_day == 0 ? m_todayLoading : m_tomorrowLoading;
}

void EpgSheetState::feedList()
{
    if (m_page && context())
        m_page->feedSheetList(dayPrograms(), context()->clock->now(), dayLoading());
}

QCoro::Task<void> EpgSheetState::loadTomorrow()
{
    // Without a guide id, day 1 stays empty and is not marked as loading.
    if (!m_guideId || !context()->guide)
        co_return;
    auto alive = guard();
    m_tomorrowLoading = true;
    emit changed();
    feedList();
    const QDateTime tomorrow = context()->clock->now().addSecs(86400);
    EpgProgramList programs = co_await context()->guide->guide(*m_guideId, tomorrow);
    if (!alive)
        co_return;
    m_tomorrow = programs;
    m_tomorrowLoading = false;
    emit changed();
    feedList();
}

void EpgSheetState::selectDay(int day)
{
    if (day != 0 && day != 1)
        return;
    m_day = day;
    emit changed();
    feedList();
}

void EpgSheetState::replay(const QVariant &program)
{
    if (program.canConvert<EpgProgram>())
        replayProgram(program.value<EpgProgram>());
}

void EpgSheetState::replayProgram(const EpgProgram &program)
{
    if (!isShown())
        return;
    // What the replay needs is copied to locals first, because closing the route may end this
    // sheet.
    ScreenContext *ctx = context();
    QPointer<LivePlayer> live = m_page ? m_page->player() : nullptr;
    const QString name = m_channelName;
    // The sheet closes first; catch-up runs on the navigator's context, not the sheet's.
    if (ctx->navigator && route())
        ctx->navigator->close(route());
    startDetached(openEpgReplay(*ctx, name, program, live));
}

void EpgSheetState::close()
{
    if (isShown() && context()->navigator && route())
        context()->navigator->close(route());
}

} // namespace vorlu
