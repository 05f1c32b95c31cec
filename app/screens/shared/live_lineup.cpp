/*
 * Loads the channels of a live page and the guide of its current channel, and tells the views
 * through two signals, one for the list side and one for the guide side. The page awaits
 * loadChannels and hands the answer to setChannels or setFailure. It names a channel with
 * setCurrent before loadGuide, which drops answers for a name other than the current one. Both
 * loads may outlive the page, so after a wait they touch members only while the page's guard
 * holds.
 */
#include "screens/shared/live_lineup.h"

#include "catalogue/catalogue_api.h"
#include "providers/source_provider.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/guide/epg_panel.h"
#include "widgets/kit/screen_state.h"

Q_LOGGING_CATEGORY(lcLive, "vorlu.screens.live")

namespace vorlu {

LiveLineup::LiveLineup(ScreenState &page, GuideFailures failures, Numbers numbers)
    : m_page(page)
    , m_failures(failures)
    , m_numbers(numbers)
{}

QString LiveLineup::liveAddress(const SourceProvider *sources)
{
    if (!sources)
        return {};
    // Only the first group counts: if it has no channels, later groups are not tried and the
    // address is empty, which loadChannels reports as NoAddress.
    const QList<LiveGroup> &groups = sources->liveGroups();
    if (groups.isEmpty() || groups.first().channels.isEmpty())
        return {};
    return groups.first().channels.first().url;
}

void LiveLineup::start()
{
    ScreenContext &ctx = *m_page.context();
    m_guideTime = ctx.clock->now();
    // A direct child of the page, so the page's dispose stops it with its own timers.
    m_tick = new ClockTimer(*ctx.clock, &m_page);
    m_tick->setInterval(kGuideTickMs);
    connect(m_tick, &ClockTimer::timeout, this, &LiveLineup::onTick);
    m_tick->start();
}

void LiveLineup::onTick()
{
    // Only the guide time moves: the views pick their programme again.
    if (!m_page.isShown() || m_today->isEmpty())
        return;
    m_guideTime = m_page.context()->clock->now();
    emit guideChanged();
}

QCoro::Task<LiveLineup::Load> LiveLineup::loadChannels()
{
    auto alive = m_page.guard();
    m_failure.reset();
    m_loading = true;
    emit changed();
    ScreenContext &ctx = *m_page.context();
    const QString address = liveAddress(ctx.sources);
    Load load;
    if (address.isEmpty() || !ctx.catalogue) {
        load.outcome = Load::Outcome::NoAddress;
    } else {
        try {
            load.channels = co_await ctx.catalogue->getLiveChannels(address);
            load.outcome = Load::Outcome::Loaded;
        } catch (const std::exception &e) {
            // The outcome stays at its default, Failed, so only the text is filled in.
            load.error = QString::fromUtf8(e.what());
        }
    }
    // The page (and this lineup with it) may be gone: its load then ends there.
    if (alive)
        m_loading = false;
    co_return load;
}

void LiveLineup::setChannels(QList<LiveChannel> channels)
{
    m_all = std::move(channels);
    QList<LiveChannelModel::Row> rows;
    for (qsizetype i = 0; i < m_all.size(); ++i) {
        const LiveChannel &c = m_all[i];
        // With entries A, B, A of equal address, Own gives positions 0, 1, 2 and the other rule 0,
        // 1, 0, so the third row then shows the number 1.
        rows.append({c, m_numbers == Numbers::Own ? int(i) : firstPositionOf(m_all, c.name, c.url)});
    }
    m_model.setRows(std::move(rows));
    // The index still comes from the previous list here. It fits the new one only after
    // findCurrentAgain or setCurrent.
    m_model.setCurrentPosition(m_currentIndex);
    emit changed();
}

void LiveLineup::setFailure(const QString &text)
{
    m_failure = text;
    emit changed();
}

void LiveLineup::setCurrent(int index)
{
    m_currentIndex = index;
    const bool inList = index >= 0 && index < m_all.size();
    m_currentName = inList ? m_all[index].name : QString();
    m_currentUrl = inList ? m_all[index].url : QString();
    m_model.setCurrentPosition(index);
    emit changed();
}

void LiveLineup::findCurrentAgain()
{
    // After a miss the index is −1, so further calls end here until setCurrent picks a channel
    // again.
    if (m_currentIndex < 0)
        return;
    m_currentIndex = firstPositionOf(m_all, m_currentName, m_currentUrl);
    m_model.setCurrentPosition(m_currentIndex);
    emit changed();
}

QVariant LiveLineup::nowInfo() const
{
    return QVariant::fromValue(EpgNowInfo::describe(*m_today, m_guideTime, m_guideLoading));
}

QString LiveLineup::nowLine() const
{
    const EpgPick pick = EpgService::pick(*m_today, m_guideTime);
    if (!pick.current)
        return {};
    return pick.current->startText() + QStringLiteral("  ") + pick.current->title();
}

void LiveLineup::setGuide(EpgProgramList programs, bool loading)
{
    // A null list becomes an empty one, so m_today is never null and the tick, nowInfo and nowLine
    // can dereference it without a test.
    m_today = programs ? std::move(programs) : std::make_shared<const QList<EpgProgram>>();
    m_guideLoading = loading;
    m_guideTime = m_page.context()->clock->now();
    emit guideChanged();
}

QCoro::Task<void> LiveLineup::loadGuide(QString name)
{
    if (!m_page.isShown() || !m_page.context()->guide)
        co_return;
    auto alive = m_page.guard();
    // Copied before the first wait, because the catch block may run when the lineup is gone and
    // m_failures can no longer be read.
    const bool logged = m_failures == GuideFailures::Logged;
    GuideApi *guide = m_page.context()->guide;
    setGuide({}, true);
    try {
        const std::optional<int> id = co_await guide->matchChannelId(name);
        // A newer guide load is under way for the channel that replaced this one.
        if (!alive || m_currentName != name)
            co_return;
        m_guideId = id;
        // No match is not an error: the programmes stay empty, as set above, and only the loading
        // flag goes off.
        if (!id) {
            m_guideLoading = false;
            emit guideChanged();
            co_return;
        }
        EpgProgramList programs = co_await guide->guide(*id);
        // The page or the channel may have changed during this second wait as well, so the same
        // test is needed again.
        if (!alive || m_currentName != name)
            co_return;
        setGuide(std::move(programs), false);
    } catch (const std::exception &e) {
        if (logged)
            consoleLine(lcLive(), QStringLiteral("EPG 加载失败: ") + QString::fromUtf8(e.what()));
        if (alive) {
            m_guideLoading = false;
            emit guideChanged();
        }
    }
}

} // namespace vorlu
