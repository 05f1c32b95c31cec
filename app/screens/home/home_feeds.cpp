/*
 * Fetches the banners, notices and watch history through the ports handed to attach(), keeps the
 * last good answer of each, and copies the banners and history into row models for the views. Each
 * fetch takes a lifetime guard before it waits and tests it before touching a member again, since
 * the page may go away meanwhile. attach() has to come before start() and the loads: with unset
 * ports they do nothing or fall back to defaults. Two timers on the handed clock drive the time
 * text and the banner advance, and the banner timer is made on first use.
 */
#include "screens/home/home_feeds.h"

#include "backend/backend_api.h"
#include "device/device_info.h"
#include "screens/shared/time_text.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/zandu/zandu_nav.h"

#include <algorithm>
#include <optional>

namespace vorlu {

HomeFeeds::HomeFeeds(QObject *parent)
    : QObject(parent)
    , m_bannerModel({"image", "tappable", "name"})
    , m_continueModel({"vodName", "vodPic", "progress", "episodeIndex", "positionMs", "line"})
{}

HomeFeeds::~HomeFeeds() = default;

void HomeFeeds::attach(HomeFeedsPorts ports)
{
    m_ports = std::move(ports);
    Q_EMIT changed(); // the hero's sizes follow the device
}

void HomeFeeds::start()
{
    if (!m_ports.clock)
        return;
    // The first tick is a whole interval away, so the text is set once by hand.
    updateClock();
    m_clockTimer = new ClockTimer(*m_ports.clock, this);
    m_clockTimer->setInterval(kClockMs);
    connect(m_clockTimer, &ClockTimer::timeout, this, &HomeFeeds::updateClock);
    m_clockTimer->start();
}

void HomeFeeds::stop()
{
    stopBanner();
    if (m_clockTimer)
        m_clockTimer->stop();
}

// ---- Banners ----------------------------------------------------------------------------------

QCoro::Task<void> HomeFeeds::loadBanners()
{
    BackendApi *backend = m_ports.backend;
    const LifetimeGuard alive = guard();
    if (backend) {
        QList<Banner> list;
        try {
            list = co_await backend->getHomeAd();
        } catch (...) {
            // A failed request is treated like an empty answer: the banners already shown stay.
            list.clear();
        }
        if (!alive)
            co_return;
        if (!list.isEmpty()) {
            m_banners = std::move(list);
            QList<QVariantMap> rows;
            for (const Banner &banner : std::as_const(m_banners))
                rows.append({{QStringLiteral("image"), banner.image},
                             {QStringLiteral("tappable"), banner.tappable()},
                             {QStringLiteral("name"), banner.name}});
            m_bannerModel.replace(std::move(rows));
            Q_EMIT changed();
        }
    }
    // Runs after a failed or empty load as well, so banners kept from before go on advancing;
    // bannerTick() ignores ticks while there are fewer than two.
    if (alive)
        startBannerAutoPlay();
}

void HomeFeeds::startBannerAutoPlay()
{
    if (!shown() || !m_ports.clock)
        return;
    if (!m_bannerTimer) {
        m_bannerTimer = new ClockTimer(*m_ports.clock, this);
        m_bannerTimer->setInterval(kBannerMs);
        connect(m_bannerTimer, &ClockTimer::timeout, this, &HomeFeeds::bannerTick);
    }
    // Restarting gives the page now shown its full 3 s, even if the timer was about to fire.
    m_bannerTimer->stop();
    m_bannerTimer->start();
    Q_EMIT changed();
}

void HomeFeeds::stopBanner()
{
    // Tested first so that stopping an idle timer sends no `changed`.
    if (m_bannerTimer && m_bannerTimer->isActive()) {
        m_bannerTimer->stop();
        Q_EMIT changed();
    }
}

bool HomeFeeds::bannerRunning() const
{
    return m_bannerTimer && m_bannerTimer->isActive();
}

void HomeFeeds::bannerTick()
{
    // Focus on the hero only skips the advance. The timer keeps running, so bannerRunning() stays
    // true and turning resumes at a later tick once the focus leaves.
    if (!shown() || m_banners.size() < 2 || m_heroFocused)
        return;
    // Only asks for the page and leaves m_bannerIndex alone; the index changes when
    // setBannerIndex() is called. With three banners, index 2 gives (2 + 1) % 3 = 0, back to the
    // first.
    Q_EMIT bannerAdvance((m_bannerIndex + 1) % int(m_banners.size()));
}

void HomeFeeds::setHeroFocused(bool focused)
{
    if (focused == m_heroFocused)
        return;
    m_heroFocused = focused;
    Q_EMIT heroFocusedChanged();
}

void HomeFeeds::setBannerIndex(int index)
{
    if (index == m_bannerIndex)
        return;
    m_bannerIndex = index;
    Q_EMIT bannerIndexChanged();
}

void HomeFeeds::tapBanner(int row)
{
    if (!shown() || row < 0 || row >= m_banners.size() || !m_banners[row].tappable() || !m_ports.search)
        return;
    m_ports.search(m_banners[row].name);
}

// ---- Notices ----------------------------------------------------------------------------------

QCoro::Task<std::optional<QList<Notice>>> HomeFeeds::fetchNotices()
{
    // A copy held by the coroutine, so the callable outlives the wait even if attach() replaces
    // the ports meanwhile.
    const auto fetch = m_ports.getNotice;
    if (!fetch) {
        ScreenContext::warnUnset("getNotice");
        co_return std::nullopt;
    }
    QList<Notice> list;
    try {
        list = co_await fetch();
    } catch (...) {
        co_return std::nullopt; // a failed request answers an empty list; anything else shows nothing
    }
    co_return list;
}

QCoro::Task<void> HomeFeeds::loadNotice()
{
    const LifetimeGuard alive = guard();
    const std::optional<QList<Notice>> list = co_await fetchNotices();
    if (!alive || !list)
        co_return;
    const QString text = noticeTextOf(*list);
    // An earlier text stays in place when the new one is blank.
    if (text.trimmed().isEmpty())
        co_return;
    m_noticeText = text;
    Q_EMIT changed();
}

void HomeFeeds::showNoticeDialog()
{
    if (shown())
        startDetached(showNoticeTask());
}

QCoro::Task<void> HomeFeeds::showNoticeTask()
{
    const LifetimeGuard alive = guard();
    const std::optional<QList<Notice>> list = co_await fetchNotices();
    // An empty list still reaches the dialog; only a missing answer (nullopt) is dropped.
    if (!alive || !list || !m_ports.showNotices)
        co_return;
    m_ports.showNotices(*list);
}

// ---- Continue row and clock -------------------------------------------------------------------

QCoro::Task<void> HomeFeeds::loadContinueWatching()
{
    HistoryService *history = m_ports.history;
    if (!history || !shown())
        co_return;
    const LifetimeGuard alive = guard();
    QList<HistoryItem> items;
    try {
        items = co_await history->getHistory();
    } catch (...) {
        co_return;
    }
    if (!alive)
        co_return;
    // Takes the first ten in the order the history gives them; a shorter list is taken whole.
    setContinue(items.mid(0, kContinueMax));
}

void HomeFeeds::setContinueFocusRow(int row)
{
    if (row == m_continueFocusRow)
        return;
    m_continueFocusRow = row;
    Q_EMIT continueFocusRowChanged();
}

void HomeFeeds::setContinue(QList<HistoryItem> items)
{
    // The focused title, found again by its identity: the row reorders as titles are watched.
    const int focused = m_continueFocusRow;
    // Copied out before the list is overwritten below; a reference into the old list would not
    // survive that.
    std::optional<HistoryItem> was;
    if (focused >= 0 && focused < m_continueItems.size())
        was = m_continueItems[focused];
    m_continueItems = std::move(items);
    QList<QVariantMap> rows;
    for (const HistoryItem &h : std::as_const(m_continueItems))
        rows.append({{QStringLiteral("vodName"), h.vodName},
                     {QStringLiteral("vodPic"), h.vodPic},
                     {QStringLiteral("progress"), h.progress},
                     {QStringLiteral("episodeIndex"), h.episodeIndex},
                     {QStringLiteral("positionMs"), h.positionMs},
                     {QStringLiteral("line"), continueLabel(h.episodeIndex, h.progress)}});
    m_continueModel.replace(std::move(rows));
    Q_EMIT changed();
    if (!was)
        return;
    // Both fields are compared, because two sources may use the same vodId for different titles.
    const auto same
        = std::find_if(m_continueItems.cbegin(), m_continueItems.cend(), [&](const HistoryItem &h) {
              return h.vodId == was->vodId && h.sourceApiUrl == was->sourceApiUrl;
          });
    // When the title is gone the focus keeps its row, held to the last one: row 3 with two titles
    // left gives min(3, 1) = 1. An empty list gives -1, and no refocus is asked for.
    const int row = same != m_continueItems.cend() ? int(same - m_continueItems.cbegin())
                                                   : std::min(focused, int(m_continueItems.size()) - 1);
    if (row >= 0) {
        // The row is stored first, so listeners of the signal read the new value. The signal goes
        // out even if the number is the same, because the rows were replaced.
        setContinueFocusRow(row);
        Q_EMIT continueRefocus(row);
    }
}

void HomeFeeds::openHistoryItem(int row)
{
    if (!shown() || row < 0 || row >= m_continueItems.size())
        return;
    // The task takes the item by value, so a reload of the row while the detail page is open
    // cannot pull it away.
    startDetached(openHistoryTask(m_continueItems[row]));
}

// The row reloads once the detail page closes.
QCoro::Task<void> HomeFeeds::openHistoryTask(HistoryItem item)
{
    if (!m_ports.openDetail)
        co_return;
    const LifetimeGuard alive = guard();
    co_await m_ports.openDetail(item.toVod(), item.episodeIndex, item.positionMs);
    if (!alive)
        co_return;
    co_await loadContinueWatching();
}

void HomeFeeds::updateClock()
{
    if (!shown() || !m_ports.clock)
        return;
    const QString text = clockTimeText(m_ports.clock->now());
    // Ticks that leave the text unchanged send no signal, so bindings are not evaluated for
    // nothing.
    if (text == m_clockText)
        return;
    m_clockText = text;
    Q_EMIT clockTextChanged();
}

// ---- The hero and the pure rules --------------------------------------------------------------

HeroSizes HomeFeeds::heroSizesNow() const
{
    const DeviceInfo *device = m_ports.device;
    // Without a device the sizes are those for 0 MB with both memory flags off.
    if (!device)
        return heroSizes(0, false, false);
    return heroSizes(device->totalMb(), device->lowRam(), device->isMidRam());
}

bool HomeFeeds::heroBlurEnabled() const
{
    return !m_ports.device || m_ports.device->heroBlurEnabled();
}

double HomeFeeds::marqueeAlignment(double t) const
{
    return vorlu::marqueeAlignment(t);
}

double HomeFeeds::bannerOpacity(double d) const
{
    // bannerPageEffect() answers a pair: the opacity first, the scale second.
    return bannerPageEffect(d).first;
}

double HomeFeeds::bannerScale(double d) const
{
    return bannerPageEffect(d).second;
}

double HomeFeeds::heroHeightFor(double scale, double windowHeight) const
{
    return heroHeight(scale, windowHeight);
}

} // namespace vorlu
