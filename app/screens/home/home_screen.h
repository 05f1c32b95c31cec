// State of the home screen, the root page for the whole run: the selected source's categories,
// the grid with its paging, filters and sort order, the banners, the notice, the continue row,
// the clock, the ban notice, the tab and the Zandu grid's place, and Back. Both layouts draw
// this one state, so a switch of layout keeps everything. Grid loads share one generation:
// only the latest load's answer is applied and clears `loading`. GUI-thread only; owned by
// its page.
#pragma once

#include "catalogue/catalogue_backends.h"
#include "models/banner_model.h"
#include "models/notice_model.h"
#include "models/source_model.h"
#include "models/vod_model.h"
#include "screens/home/home_rules.h"
#include "screens/shared/grid_columns.h"
#include "screens/shared/row_list_model.h"
#include "stores/history_service.h"
#include "widgets/kit/screen_state.h"

#include <QMetaObject>
#include <QQmlEngine>
#include <functional>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;

// Told once a run, over the home page, when the stored login cannot be used this run (the
// credential store did not give its token).
inline constexpr char kUnusableLoginText[]
    = "ساقلانغان كىرىش ئۇچۇرىنى ئوقۇغىلى بولمىدى: بۇ قېتىم ئىشلىتىلمەيدۇ، قايتا كىرىڭ";

class HomeScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int tabIndex READ tabIndex NOTIFY changed FINAL)
    Q_PROPERTY(int selectedCategory READ selectedCategory NOTIFY changed FINAL)
    Q_PROPERTY(bool homeView READ homeView NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed FINAL)
    Q_PROPERTY(int page READ page NOTIFY changed FINAL)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    Q_PROPERTY(QString sortOrder READ sortOrder NOTIFY changed FINAL)
    Q_PROPERTY(QString sortLabel READ sortLabelText NOTIFY changed FINAL)
    Q_PROPERTY(QVariantMap selectedFilters READ selectedFilters NOTIFY changed FINAL)
    Q_PROPERTY(int bannerIndex READ bannerIndex WRITE setBannerIndex NOTIFY bannerIndexChanged FINAL)
    Q_PROPERTY(bool bannerRunning READ bannerRunning NOTIFY changed FINAL)
    Q_PROPERTY(QString clockText READ clockText NOTIFY clockTextChanged FINAL)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY changed FINAL)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY changed FINAL)
    Q_PROPERTY(QString sourceTabLabel READ sourceTabLabel NOTIFY changed FINAL)
    Q_PROPERTY(QString userName READ userName NOTIFY changed FINAL)
    Q_PROPERTY(QString userAvatar READ userAvatar NOTIFY changed FINAL)
    Q_PROPERTY(int footLine READ footLineValue NOTIFY changed FINAL)
    Q_PROPERTY(QString footText READ footText NOTIFY changed FINAL)
    Q_PROPERTY(bool localRowsShown READ localRowsShown NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::RowListModel *categories READ categories CONSTANT FINAL)
    Q_PROPERTY(vorlu::RowListModel *videos READ videos CONSTANT FINAL)
    Q_PROPERTY(vorlu::RowListModel *filterGroups READ filterGroups CONSTANT FINAL)
    Q_PROPERTY(vorlu::RowListModel *banners READ banners CONSTANT FINAL)
    Q_PROPERTY(vorlu::RowListModel *continueItems READ continueItems CONSTANT FINAL)
    // The Zandu home view's one grid row: the first min(columns, titles) rows of `videos`.
    Q_PROPERTY(vorlu::RowListModel *homeRow READ homeRow CONSTANT FINAL)
    // Written by the page: the layout now drawn, the Zandu grid's place and focus.
    Q_PROPERTY(bool zandu READ zandu WRITE setZandu NOTIFY zanduChanged FINAL)
    Q_PROPERTY(qreal gridOffset READ gridOffset WRITE setGridOffset NOTIFY viewChanged FINAL)
    Q_PROPERTY(int focusedCard READ focusedCard WRITE setFocusedCard NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool topRowHasFocus READ topRowHasFocus WRITE setTopRowHasFocus NOTIFY viewChanged FINAL)
    Q_PROPERTY(bool homeTabAttached READ homeTabAttached WRITE setHomeTabAttached NOTIFY viewChanged FINAL)
    // The Zandu grid's width (written by the view) and the columns that fit in it.
    Q_PROPERTY(qreal gridWidth READ gridWidth WRITE setGridWidth NOTIFY viewChanged FINAL)
    Q_PROPERTY(qreal gridScale READ gridScale WRITE setGridScale NOTIFY viewChanged FINAL)
    Q_PROPERTY(int columns READ columns NOTIFY viewChanged FINAL)
    // The Zandu hero's sizes from the device's memory.
    Q_PROPERTY(int heroBackgroundWidth READ heroBackgroundWidth NOTIFY changed FINAL)
    Q_PROPERTY(int heroForegroundWidth READ heroForegroundWidth NOTIFY changed FINAL)
    Q_PROPERTY(bool heroBlurEnabled READ heroBlurEnabled NOTIFY changed FINAL)
    Q_PROPERTY(int heroBlurRadius READ heroBlurRadius NOTIFY changed FINAL)
    Q_PROPERTY(int heroBlurSamples READ heroBlurSamples NOTIFY changed FINAL)
    Q_PROPERTY(qreal heroBlurDeviation READ heroBlurDeviation NOTIFY changed FINAL)
public:
    explicit HomeScreenState(QObject *parent = nullptr);
    ~HomeScreenState() override;

    static constexpr qint64 kBannerMs = 3000;
    static constexpr qint64 kClockMs = 20000;
    static constexpr qint64 kUpdateDelayMs = 2000;
    static constexpr int kContinueMax = 10;

    int tabIndex() const { return m_tabIndex; }
    int selectedCategory() const { return m_selectedCategory; }
    bool homeView() const { return m_homeView; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool failed() const { return m_errorText.has_value(); }
    QString sortOrder() const { return m_sortOrder; }
    QString sortLabelText() const { return sortLabel(m_sortOrder); }
    QVariantMap selectedFilters() const { return m_selectedFilters; }
    int bannerIndex() const { return m_bannerIndex; }
    void setBannerIndex(int index);
    bool bannerRunning() const;
    QString clockText() const { return m_clockText; }
    QString noticeText() const { return m_noticeText; }
    QString sourceName() const;
    QString sourceTabLabel() const;
    // The account shown by the Zandu sidebar ("" for a guest).
    QString userName() const;
    QString userAvatar() const;
    int footLineValue() const;
    QString footText() const;
    bool localRowsShown() const;
    RowListModel *categories() { return &m_categoryModel; }
    RowListModel *videos() { return &m_videoModel; }
    RowListModel *filterGroups() { return &m_filterModel; }
    RowListModel *banners() { return &m_bannerModel; }
    RowListModel *continueItems() { return &m_continueModel; }
    RowListModel *homeRow() { return &m_homeRowModel; }
    const QList<VodModel> &videoList() const { return m_videos; }
    const QList<CategoryModel> &categoryList() const { return m_categories; }
    const QList<HistoryItem> &continueList() const { return m_continueItems; }
    bool banDialogShown() const { return m_banDialogShown; }

    bool zandu() const { return m_zandu; }
    void setZandu(bool zandu);
    qreal gridOffset() const { return m_gridOffset; }
    void setGridOffset(qreal offset);
    int focusedCard() const { return m_focusedCard; }
    void setFocusedCard(int index);
    bool topRowHasFocus() const { return m_topRowHasFocus; }
    void setTopRowHasFocus(bool focus);
    bool homeTabAttached() const { return m_homeTabAttached; }
    void setHomeTabAttached(bool attached);

    qreal gridWidth() const { return m_gridWidth; }
    void setGridWidth(qreal width);
    qreal gridScale() const { return m_gridScale; }
    void setGridScale(qreal scale);
    int columns() const { return zdGridColumns(m_gridWidth, m_gridScale, kZdHomeMaxColumns); }
    HeroSizes heroSizesNow() const;
    int heroBackgroundWidth() const { return heroSizesNow().backgroundWidth; }
    int heroForegroundWidth() const { return heroSizesNow().foregroundWidth; }
    bool heroBlurEnabled() const;
    int heroBlurRadius() const { return heroBlur(heroSizesNow().sigma).radius; }
    int heroBlurSamples() const { return heroBlur(heroSizesNow().sigma).samples; }
    qreal heroBlurDeviation() const { return heroBlur(heroSizesNow().sigma).deviation; }

    // Operations of both layouts (started without waiting).
    Q_INVOKABLE void loadData();
    Q_INVOKABLE void loadCategory(int index);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void reloadWithFilters();
    // Pull-to-refresh: a full load, `refreshing` until it ends.
    Q_INVOKABLE void refresh();
    // A filter value of a group chosen ("all" values remove the group's choice), or all cleared;
    // each reloads.
    Q_INVOKABLE void chooseFilter(const QString &key, const QString &value);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE QString filterChipLabel(int group) const;
    Q_INVOKABLE bool filterChosen(const QString &key, const QString &value) const;
    Q_INVOKABLE void chooseSort(const QString &sortOrder);
    // The source sheet's rows, read once when it opens: maps of name, key, selected.
    Q_INVOKABLE QVariantList sourceRows() const;
    // A source card of the sheet (by its row); reloads also for the selected source.
    Q_INVOKABLE void chooseSource(int row);
    Q_INVOKABLE void openVideo(int row);
    Q_INVOKABLE void openHistoryItem(int row);
    Q_INVOKABLE void showNoticeDialog();
    Q_INVOKABLE void goHome();
    Q_INVOKABLE void onCategoryTap(int index);
    Q_INVOKABLE void retryLoad();
    Q_INVOKABLE void onRemoteBack();
    Q_INVOKABLE void selectTab(int index);
    Q_INVOKABLE void startBannerAutoPlay();
    Q_INVOKABLE void tapBanner(int row);
    // A page of the table by name ("live", "search", "favorites", "history", "settings").
    Q_INVOKABLE void openPage(const QString &name);
    Q_INVOKABLE bool pageAvailable(const QString &name) const;
    Q_INVOKABLE QUrl pageAddress(const QString &name) const;
    // The Zandu layout: a focused grid card (focus paging), a sidebar target, the source
    // picker, the hero's height, a continue card's line, the filter panel's choice.
    Q_INVOKABLE void cardFocused(int index);
    // The paged list's view after each layout: its content and view heights (a content of
    // 0 or less: no paged list shown). A list that does not fill its view asks for the next page.
    Q_INVOKABLE void reportGridExtent(double contentHeight, double viewHeight);
    // The portrait content list's place after each layout or scroll: also how much of it lies
    // below the view and whether it is moving. A list at rest within reach of its end asks for the
    // next page, however it came to rest there.
    Q_INVOKABLE void reportGridPlace(double contentHeight, double viewHeight, double below, bool moving);
    Q_INVOKABLE void openZanduTarget(int target);
    Q_INVOKABLE void pickSource();
    Q_INVOKABLE double heroHeightFor(double scale, double windowHeight) const;
    // The scroll place of one of the views' lists (by a name the view gives it), kept across
    // a layout switch; 0 for a list not seen yet.
    Q_INVOKABLE void keepListPlace(const QString &list, double offset);
    Q_INVOKABLE double listPlace(const QString &list) const;
    Q_INVOKABLE bool zanduFilterChosen(const QString &key, const QString &value) const;
    // Pure rules the views bind to.
    Q_INVOKABLE double marqueeAlignment(double t) const;
    Q_INVOKABLE double bannerOpacity(double d) const;
    Q_INVOKABLE double bannerScale(double d) const;

Q_SIGNALS:
    void changed();
    void bannerIndexChanged();
    void clockTextChanged();
    void zanduChanged();
    void viewChanged();
    // The banner pager should turn to `page` (800 ms, ease in-out).
    void bannerAdvance(int page);
    // The Zandu grid returns to the top: animated (Back) or at once (a category loaded).
    void gridToTop(bool animated);
    void focusHomeTab();
    // The Zandu filter panel of the selected category.
    void zanduFilterRequested();

protected:
    void ready() override;
    void afterFirstFrame() override;
    void pageAboveClosed(const QString &name) override;
    void disposing() override;

private:
    // The grid loads: all (categories and the first page), one category's first page, the
    // first page with the chosen filters, the next page.
    enum class GridLoad { Full, Category, Filters, More };
    QCoro::Task<void> initData();
    QCoro::Task<void> loadGrid(GridLoad kind, int index = -1);
    QCoro::Task<void> refreshTask();
    QCoro::Task<void> loadBanners();
    QCoro::Task<void> loadNotice();
    // The notices from the context's source, else the backend; none when the request threw.
    QCoro::Task<std::optional<QList<Notice>>> fetchNotices();
    QCoro::Task<void> loadContinueWatching();
    QCoro::Task<void> openHistoryTask(HistoryItem item);
    QCoro::Task<void> showNoticeTask();
    QCoro::Task<void> pickSourceTask();
    void maybeShowBanDialog();
    void maybeTellUnusableLogin();
    void onUserChanged();
    void onLifecycle(int state);
    void updateClock();
    void bannerTick();
    void stopBanner();
    std::optional<QString> currentTypeId() const;
    catalogue::FilterChoices filterChoices() const;
    void setVideos(QList<VodModel> videos);
    void appendVideos(const QList<VodModel> &videos);
    void setCategories(QList<CategoryModel> categories);
    void setFilterGroups(QList<FilterGroup> groups);
    void setContinue(QList<HistoryItem> items);
    void updateHomeRow();
    void pageIfWithinReach();
    void gridRowsChanged();

    int m_tabIndex = 0;
    int m_selectedCategory = 0;
    bool m_homeView = true;
    QList<CategoryModel> m_categories;
    QList<VodModel> m_videos;
    bool m_loading = true;
    bool m_refreshing = false;
    int m_page = 1;
    int m_pageCount = 1;
    GridPlace m_gridPlace;
    bool m_gridExtentStale = false;
    quint64 m_gridRowsChange = 0;
    std::optional<QString> m_errorText;
    std::optional<GridLoad> m_failedLoad; // the load whose failure set m_errorText
    QString m_sortOrder;
    QList<FilterGroup> m_filterGroups;
    QVariantMap m_selectedFilters;
    QList<Banner> m_banners;
    int m_bannerIndex = 0;
    QString m_clockText;
    QString m_noticeText;
    bool m_banDialogShown = false;
    QList<HistoryItem> m_continueItems;
    quint64 m_gridGeneration = 0;

    bool m_zandu = false;
    qreal m_gridOffset = 0;
    int m_focusedCard = -1;
    bool m_topRowHasFocus = false;
    bool m_homeTabAttached = false;
    qreal m_gridWidth = 0;
    qreal m_gridScale = 1;
    QHash<QString, double> m_listPlaces;

    ClockTimer *m_bannerTimer = nullptr;
    ClockTimer *m_clockTimer = nullptr;
    ClockTimer *m_updateDelay = nullptr;
    QMetaObject::Connection m_lifecycleLink;
    QMetaObject::Connection m_userLink;
    QMetaObject::Connection m_reloadLink;
    QMetaObject::Connection m_sourcesLink;

    RowListModel m_categoryModel;
    RowListModel m_videoModel;
    RowListModel m_filterModel;
    RowListModel m_bannerModel;
    RowListModel m_continueModel;
    RowListModel m_homeRowModel;
};

} // namespace vorlu
