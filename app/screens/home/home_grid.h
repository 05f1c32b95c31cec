// The home page's grid: the selected source's categories, the titles of the selected one with
// their paging, filters and sort order, the landscape home view's one row, and the rules that
// ask for the next page (by focus, at rest, at the end of a scroll, and while the list does not
// fill its view). Grid loads share one generation: only the latest load's answer is applied and
// clears `loading`. GUI-thread only; owned by the home state, which hands it its ports.
#pragma once

#include "catalogue/catalogue_backends.h"
#include "models/source_model.h"
#include "models/vod_model.h"
#include "navigation/lifetime_guard.h"
#include "screens/home/home_rules.h"
#include "screens/shared/grid_columns.h"
#include "screens/shared/row_list_model.h"

#include <QObject>
#include <QQmlEngine>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class CatalogueApi;
class SourceProvider;

// What the grid reaches outside itself; handed over once the page's context is known.
struct HomeGridPorts
{
    CatalogueApi *catalogue = nullptr;
    // Its selected source is the one asked before the categories of a full load.
    SourceProvider *sources = nullptr;
    // The page is still shown; a guard taken before each wait.
    std::function<bool()> shown;
    std::function<LifetimeGuard()> guard;
    // Runs `fn` once a frame laid out after now has been shown; false when no frame will come.
    std::function<bool(std::function<void()>)> afterNextFrame;
    // Opens a title's detail page at an episode and position.
    std::function<QCoro::Task<void>(VodModel, int, qint64)> openDetail;
};

class HomeGrid : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the home page")
    Q_PROPERTY(int selectedCategory READ selectedCategory NOTIFY changed FINAL)
    // The first category is selected (the portrait banner pager shows over it).
    Q_PROPERTY(bool firstCategory READ firstCategory NOTIFY changed FINAL)
    // The landscape home view (its one grid row) rather than a category's full grid.
    Q_PROPERTY(bool homeView READ homeView NOTIFY changed FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY changed FINAL)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed FINAL)
    Q_PROPERTY(int page READ page NOTIFY changed FINAL)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY changed FINAL)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed FINAL)
    Q_PROPERTY(bool failed READ failed NOTIFY changed FINAL)
    // No titles yet and a load runs (the skeleton, the ring), or none and none coming (the empty state).
    Q_PROPERTY(bool firstLoad READ firstLoad NOTIFY changed FINAL)
    Q_PROPERTY(bool empty READ empty NOTIFY changed FINAL)
    Q_PROPERTY(QString sortOrder READ sortOrder NOTIFY changed FINAL)
    Q_PROPERTY(QString sortLabel READ sortLabelText NOTIFY changed FINAL)
    Q_PROPERTY(QVariantMap selectedFilters READ selectedFilters NOTIFY changed FINAL)
    Q_PROPERTY(bool filtersChosen READ filtersChosen NOTIFY changed FINAL)
    Q_PROPERTY(int footLine READ footLineValue NOTIFY changed FINAL)
    Q_PROPERTY(QString footText READ footText NOTIFY changed FINAL)
    Q_PROPERTY(bool localRowsShown READ localRowsShown NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::RowListModel *categories READ categories CONSTANT FINAL)
    Q_PROPERTY(vorlu::RowListModel *videos READ videos CONSTANT FINAL)
    Q_PROPERTY(vorlu::RowListModel *filterGroups READ filterGroups CONSTANT FINAL)
    // The landscape home view's one grid row: the first min(columns, titles) rows of `videos`.
    Q_PROPERTY(vorlu::RowListModel *homeRow READ homeRow CONSTANT FINAL)
    // The landscape grid's width and scale (written by the view) and the columns that fit.
    Q_PROPERTY(qreal viewWidth READ viewWidth WRITE setViewWidth NOTIFY layoutChanged FINAL)
    Q_PROPERTY(qreal viewScale READ viewScale WRITE setViewScale NOTIFY layoutChanged FINAL)
    Q_PROPERTY(int columns READ columns NOTIFY layoutChanged FINAL)
public:
    explicit HomeGrid(QObject *parent = nullptr);
    ~HomeGrid() override;

    void attach(HomeGridPorts ports);
    // The layout drawn: the landscape home view holds one row and is not paged.
    void setZandu(bool zandu) { m_zandu = zandu; }

    int selectedCategory() const { return m_selectedCategory; }
    bool firstCategory() const { return m_selectedCategory == 0; }
    bool homeView() const { return m_homeView; }
    bool loading() const { return m_loading; }
    bool refreshing() const { return m_refreshing; }
    int page() const { return m_page; }
    int pageCount() const { return m_pageCount; }
    QString errorText() const { return m_errorText.value_or(QString()); }
    bool failed() const { return m_errorText.has_value(); }
    bool firstLoad() const { return m_loading && m_videos.isEmpty(); }
    bool empty() const { return !m_loading && m_videos.isEmpty(); }
    QString sortOrder() const { return m_sortOrder; }
    QString sortLabelText() const { return sortLabel(m_sortOrder); }
    QVariantMap selectedFilters() const { return m_selectedFilters; }
    bool filtersChosen() const { return !m_selectedFilters.isEmpty(); }
    int footLineValue() const;
    QString footText() const;
    bool localRowsShown() const;
    RowListModel *categories() { return &m_categoryModel; }
    RowListModel *videos() { return &m_videoModel; }
    RowListModel *filterGroups() { return &m_filterModel; }
    RowListModel *homeRow() { return &m_homeRowModel; }
    const QList<VodModel> &videoList() const { return m_videos; }
    const QList<CategoryModel> &categoryList() const { return m_categories; }

    qreal viewWidth() const { return m_viewWidth; }
    void setViewWidth(qreal width);
    qreal viewScale() const { return m_viewScale; }
    void setViewScale(qreal scale);
    int columns() const { return zdGridColumns(m_viewWidth, m_viewScale, kZdHomeMaxColumns); }

    // The loads (started without waiting): all (categories and the first page), one category's
    // first page, the first page with the chosen filters, the next page.
    Q_INVOKABLE void loadData();
    Q_INVOKABLE void loadCategory(int index);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void reloadWithFilters();
    // Pull-to-refresh: a full load, `refreshing` until it ends.
    Q_INVOKABLE void refresh();
    // The failed load again: a failed filter reload with its filters, else the selected
    // category, else a full load.
    void retry();
    // A filter value of a group chosen ("all" values remove the group's choice), or all cleared;
    // each reloads.
    Q_INVOKABLE void chooseFilter(const QString &key, const QString &value);
    Q_INVOKABLE void clearFilters();
    Q_INVOKABLE QString filterChipLabel(int group) const;
    // Whether a chip shows as chosen: the portrait sheet (an "all" value without a choice), the
    // landscape panel (the stored value only), and whether a group has a choice at all.
    Q_INVOKABLE bool filterChosen(const QString &key, const QString &value) const;
    Q_INVOKABLE bool zanduFilterChosen(const QString &key, const QString &value) const;
    Q_INVOKABLE bool groupChosen(const QString &key) const { return m_selectedFilters.contains(key); }
    Q_INVOKABLE void chooseSort(const QString &sortOrder);
    Q_INVOKABLE void openVideo(int row);

    // The landscape category row: a tap on a category leaves the home view (loading that
    // category); on the selected one it asks for its filter panel.
    Q_INVOKABLE void onCategoryTap(int index);
    // Back to the home view; false when it was shown already.
    bool enterHomeView();
    // A focused landscape grid card: the last two rows ask for the next page.
    void cardFocused(int index);
    // The paged list's view after each layout: its content and view heights (a content of
    // 0 or less: no paged list shown). A list that does not fill its view asks for the next page.
    Q_INVOKABLE void reportGridExtent(double contentHeight, double viewHeight);
    // The portrait content list's place after each layout or scroll: also how much of it lies
    // below the view and whether it is moving. A list at rest within reach of its end asks for the
    // next page, however it came to rest there.
    Q_INVOKABLE void reportGridPlace(double contentHeight, double viewHeight, double below, bool moving);
    // The landscape grid's scroll ended `scrolled` below its top.
    Q_INVOKABLE void scrollEnded(double contentHeight, double viewHeight, double scrolled);

Q_SIGNALS:
    void changed();
    void layoutChanged();
    // The landscape grid returns to the top: animated (Back) or at once (a category loaded).
    void backToTop(bool animated);
    // The landscape filter panel of the selected category.
    void zanduFilterRequested();

private:
    enum class GridLoad { Full, Category, Filters, More };
    QCoro::Task<void> loadGrid(GridLoad kind, int index = -1);
    QCoro::Task<void> refreshTask();
    bool shown() const { return m_ports.shown && m_ports.shown(); }
    LifetimeGuard guard() const { return m_ports.guard ? m_ports.guard() : LifetimeGuard(); }
    std::optional<QString> currentTypeId() const;
    catalogue::FilterChoices filterChoices() const;
    void setVideos(QList<VodModel> videos);
    void appendVideos(const QList<VodModel> &videos);
    void setCategories(QList<CategoryModel> categories);
    void setFilterGroups(QList<FilterGroup> groups);
    void updateHomeRow();
    void pageIfWithinReach();
    void gridRowsChanged();

    HomeGridPorts m_ports;
    bool m_zandu = false;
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
    quint64 m_gridGeneration = 0;
    qreal m_viewWidth = 0;
    qreal m_viewScale = 1;

    RowListModel m_categoryModel;
    RowListModel m_videoModel;
    RowListModel m_filterModel;
    RowListModel m_homeRowModel;
};

} // namespace vorlu
