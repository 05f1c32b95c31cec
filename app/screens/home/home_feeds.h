// The home page's feeds beside the grid: the banners with their 3 s advance, the notice strip
// and the notice dialog, the continue row (the latest ten of the watch history) and the clock,
// and the landscape hero's sizes for this device. Every timer runs on the clock it is handed.
// GUI-thread only; owned by the home state, which hands it its ports.
#pragma once

#include "models/banner_model.h"
#include "models/notice_model.h"
#include "models/vod_model.h"
#include "navigation/lifetime_guard.h"
#include "screens/home/home_rules.h"
#include "screens/shared/row_list_model.h"
#include "stores/history_service.h"

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class BackendApi;
class Clock;
class ClockTimer;
class DeviceInfo;

// What the feeds reach outside themselves; handed over once the page's context is known.
struct HomeFeedsPorts
{
    Clock *clock = nullptr;
    BackendApi *backend = nullptr;
    HistoryService *history = nullptr;
    DeviceInfo *device = nullptr;
    // The notices; unset: no strip and no dialog (logged as unset).
    std::function<QCoro::Task<QList<Notice>>()> getNotice;
    // The page is still shown; a guard taken before each wait.
    std::function<bool()> shown;
    std::function<LifetimeGuard()> guard;
    // A banner's search page, the notice dialog, a title's detail page at an episode and position.
    std::function<void(const QString &keyword)> search;
    std::function<void(const QList<Notice> &)> showNotices;
    std::function<QCoro::Task<void>(VodModel, int, qint64)> openDetail;
};

class HomeFeeds : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page")
    Q_PROPERTY(vorlu::RowListModel *banners READ banners CONSTANT FINAL)
    Q_PROPERTY(int bannerIndex READ bannerIndex WRITE setBannerIndex NOTIFY bannerIndexChanged FINAL)
    Q_PROPERTY(bool bannerRunning READ bannerRunning NOTIFY changed FINAL)
    // The landscape hero holds the focus: the banner stays on its page, so that the focused
    // button is not carried away (or onto a page without buttons).
    Q_PROPERTY(bool heroFocused READ heroFocused WRITE setHeroFocused NOTIFY heroFocusedChanged FINAL)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::RowListModel *continueItems READ continueItems CONSTANT FINAL)
    // The continue card that holds the focus (-1: none), written by the landscape view; when
    // the row is reloaded the focus follows that title to its new place (continueRefocus).
    Q_PROPERTY(int continueFocusRow READ continueFocusRow WRITE setContinueFocusRow NOTIFY
                   continueFocusRowChanged FINAL)
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockTextChanged FINAL)
    // The landscape hero's sizes from the device's memory.
    Q_PROPERTY(int heroBackgroundWidth READ heroBackgroundWidth NOTIFY changed FINAL)
    Q_PROPERTY(int heroForegroundWidth READ heroForegroundWidth NOTIFY changed FINAL)
    Q_PROPERTY(bool heroBlurEnabled READ heroBlurEnabled NOTIFY changed FINAL)
    Q_PROPERTY(int heroBlurRadius READ heroBlurRadius NOTIFY changed FINAL)
    Q_PROPERTY(int heroBlurSamples READ heroBlurSamples NOTIFY changed FINAL)
    Q_PROPERTY(qreal heroBlurDeviation READ heroBlurDeviation NOTIFY changed FINAL)
public:
    static constexpr qint64 kBannerMs = 3000;
    static constexpr qint64 kClockMs = 20000;
    static constexpr int kContinueMax = 10;

    explicit HomeFeeds(QObject *parent = nullptr);
    ~HomeFeeds() override;

    void attach(HomeFeedsPorts ports);
    // The clock's first text and its 20 s refresh; stop() ends every timer.
    void start();
    void stop();

    RowListModel *banners() { return &m_bannerModel; }
    int bannerIndex() const { return m_bannerIndex; }
    void setBannerIndex(int index);
    bool bannerRunning() const;
    bool heroFocused() const { return m_heroFocused; }
    void setHeroFocused(bool focused);
    int continueFocusRow() const { return m_continueFocusRow; }
    void setContinueFocusRow(int row);
    QString noticeText() const { return m_noticeText; }
    RowListModel *continueItems() { return &m_continueModel; }
    const QList<HistoryItem> &continueList() const { return m_continueItems; }
    QString clockText() const { return m_clockText; }
    HeroSizes heroSizesNow() const;
    int heroBackgroundWidth() const { return heroSizesNow().backgroundWidth; }
    int heroForegroundWidth() const { return heroSizesNow().foregroundWidth; }
    bool heroBlurEnabled() const;
    int heroBlurRadius() const { return heroBlur(heroSizesNow().sigma).radius; }
    int heroBlurSamples() const { return heroBlur(heroSizesNow().sigma).samples; }
    qreal heroBlurDeviation() const { return heroBlur(heroSizesNow().sigma).deviation; }

    // The banners (kept when the answer is empty or the request threw), then their advance.
    QCoro::Task<void> loadBanners();
    // The strip's text; a blank notice keeps the strip away.
    QCoro::Task<void> loadNotice();
    QCoro::Task<void> loadContinueWatching();
    void stopBanner();

    Q_INVOKABLE void startBannerAutoPlay();
    Q_INVOKABLE void tapBanner(int row);
    // Fetches the notices anew and shows them in the dialog.
    Q_INVOKABLE void showNoticeDialog();
    Q_INVOKABLE void openHistoryItem(int row);
    // Pure rules the views bind to.
    Q_INVOKABLE double marqueeAlignment(double t) const;
    Q_INVOKABLE double bannerOpacity(double d) const;
    Q_INVOKABLE double bannerScale(double d) const;
    Q_INVOKABLE double heroHeightFor(double scale, double windowHeight) const;

Q_SIGNALS:
    void changed();
    void bannerIndexChanged();
    void heroFocusedChanged();
    void continueFocusRowChanged();
    // The continue row was replaced while its card at `row` held the focus: the same title,
    // now at `row`, is to take it again.
    void continueRefocus(int row);
    void clockTextChanged();
    // The banner pager should turn to `page` (800 ms, ease in-out).
    void bannerAdvance(int page);

private:
    bool shown() const { return m_ports.shown && m_ports.shown(); }
    LifetimeGuard guard() const { return m_ports.guard ? m_ports.guard() : LifetimeGuard(); }
    // The notices; none when the request threw or there is no notice source.
    QCoro::Task<std::optional<QList<Notice>>> fetchNotices();
    QCoro::Task<void> showNoticeTask();
    QCoro::Task<void> openHistoryTask(HistoryItem item);
    void setContinue(QList<HistoryItem> items);
    void updateClock();
    void bannerTick();

    HomeFeedsPorts m_ports;
    QList<Banner> m_banners;
    int m_bannerIndex = 0;
    bool m_heroFocused = false;
    int m_continueFocusRow = -1;
    QString m_clockText;
    QString m_noticeText;
    QList<HistoryItem> m_continueItems;
    ClockTimer *m_bannerTimer = nullptr;
    ClockTimer *m_clockTimer = nullptr;

    RowListModel m_bannerModel;
    RowListModel m_continueModel;
};

} // namespace vorlu
