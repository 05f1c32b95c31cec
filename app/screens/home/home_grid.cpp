/*
 * Loads the catalogue's categories and video pages, holds the selection, filters and sort order,
 * and decides when the next page is due. Loads of all kinds run through loadGrid(), where a
 * generation number lets the latest one win; its answer goes into the lists, then into the row
 * models the views read. Replacing or adding videos also recuts the home row and marks the
 * reported grid extent as stale until a frame has been shown. Card focus, the end of a scroll and
 * a grid at rest can each ask for the next page, and loadGrid() drops such a request while another
 * load runs.
 */
#include "screens/home/home_grid.h"

#include "catalogue/catalogue_api.h"
#include "providers/source_provider.h"
#include "utils/logging.h"

#include <QLoggingCategory>
#include <limits>

Q_LOGGING_CATEGORY(lcHome, "vorlu.screens.home")

namespace vorlu {

namespace {

// These keys have to match the roles given to both m_videoModel and m_homeRowModel in the
// constructor, since the home row is cut from the same rows.
QVariantMap videoRow(const VodModel &vod)
{
    const auto [start, end] = gridTags(vod);
    return {{QStringLiteral("vodId"), vod.vodId},
            {QStringLiteral("vodName"), vod.vodName},
            {QStringLiteral("vodPic"), vod.vodPic},
            {QStringLiteral("startTag"), start},
            {QStringLiteral("endTag"), end}};
}

QList<QVariantMap> videoRows(const QList<VodModel> &videos)
{
    QList<QVariantMap> rows;
    rows.reserve(videos.size());
    for (const VodModel &vod : videos)
        rows.append(videoRow(vod));
    return rows;
}

} // namespace

HomeGrid::HomeGrid(QObject *parent)
    : QObject(parent)
    , m_categoryModel({"typeId", "typeName"})
    , m_videoModel({"vodId", "vodName", "vodPic", "startTag", "endTag"})
    , m_filterModel({"key", "name", "values"})
    , m_homeRowModel({"vodId", "vodName", "vodPic", "startTag", "endTag"})
{}

HomeGrid::~HomeGrid() = default;

void HomeGrid::attach(HomeGridPorts ports)
{
    m_ports = std::move(ports);
}

// ---- Loads ------------------------------------------------------------------------------------

void HomeGrid::loadData()
{
    startDetached(loadGrid(GridLoad::Full));
}

void HomeGrid::loadCategory(int index)
{
    startDetached(loadGrid(GridLoad::Category, index));
}

void HomeGrid::loadMore()
{
    startDetached(loadGrid(GridLoad::More));
}

void HomeGrid::reloadWithFilters()
{
    startDetached(loadGrid(GridLoad::Filters));
}

void HomeGrid::refresh()
{
    startDetached(refreshTask());
}

// The refreshing flag goes off when loadGrid() returns, whether the load succeeded, failed or was
// overtaken by a newer one. Overtaken, it can go off while `loading` is still on for the newer
// load.
QCoro::Task<void> HomeGrid::refreshTask()
{
    if (!shown())
        co_return;
    m_refreshing = true;
    Q_EMIT changed();
    const LifetimeGuard alive = guard();
    co_await loadGrid(GridLoad::Full);
    if (!alive)
        co_return;
    m_refreshing = false;
    Q_EMIT changed();
}

// Every grid load: a full load asks for the categories first, then one list page is asked
// for. Only the latest load (one generation for all) applies its answer and turns `loading`
// off; a failure of the first page sets the error text, a later page's is logged and the
// next paging trigger asks for that page again.
QCoro::Task<void> HomeGrid::loadGrid(GridLoad kind, int index)
{
    if (!shown())
        co_return;
    // Choosing the selected category again and paging during a load or past the last page are
    // dropped here. Full and filter loads are let through during a load and supersede it.
    if ((kind == GridLoad::Category && index == m_selectedCategory)
        || (kind == GridLoad::More && (m_loading || m_page >= m_pageCount)))
        co_return;
    CatalogueApi *api = m_ports.catalogue;
    if (!api) {
        if (kind == GridLoad::Full) {
            // Raising the generation makes a load still waiting drop its answer, so nobody else
            // would turn `loading` off; that is done here.
            ++m_gridGeneration;
            m_loading = false;
            Q_EMIT changed();
        }
        co_return;
    }
    // If load 5 waits while load 6 starts, 5 finds the generation at 6 when it resumes and leaves
    // without touching anything; `loading` stays on for 6.
    const quint64 generation = ++m_gridGeneration;
    std::optional<QString> typeId;
    catalogue::FilterChoices filters;
    int page = 1;
    // A category or filter load changes its state before waiting, so the view follows the choice
    // at once. A full load leaves the old selection, filters and page in place until its answer
    // has arrived, so a failed one keeps them.
    switch (kind) {
    case GridLoad::Full:
        break;
    case GridLoad::Category:
        if (index >= 0 && index < m_categories.size())
            typeId = m_categories[index].typeId;
        m_selectedCategory = index;
        m_page = 1;
        m_selectedFilters.clear();
        setFilterGroups(api->filtersFor(typeId));
        break;
    case GridLoad::Filters:
        typeId = currentTypeId();
        filters = filterChoices();
        m_page = 1;
        break;
    case GridLoad::More:
        typeId = currentTypeId();
        filters = filterChoices();
        // Kept in a local until the page has arrived: if page 3 fails, m_page is still 2 and the
        // next trigger asks for 3 again.
        page = m_page + 1;
        break;
    }
    m_loading = true;
    Q_EMIT changed();

    const LifetimeGuard alive = guard();
    CatalogueResult<QList<CategoryModel>> categories;
    int selected = m_selectedCategory;
    if (kind == GridLoad::Full) {
        try {
            // The source has to be set before the categories are asked for, as they and the list
            // after them belong to it.
            if (SourceProvider *sources = m_ports.sources; sources && sources->selectedSource())
                api->setCurrentSource(*sources->selectedSource());
            categories = co_await api->getCategories();
        } catch (...) {
            categories
                = CatalogueResult<QList<CategoryModel>>::failure(exceptionText(std::current_exception()));
        }
        // The guard is tested first: the generation is a member and may be read only while this
        // object lives.
        if (!alive || generation != m_gridGeneration)
            co_return;
        // A full load goes to the first category. With no categories the index is -1 and the list
        // is asked for with an empty type id.
        selected = categories.value.isEmpty() ? -1 : 0;
        if (!categories.value.isEmpty())
            typeId = categories.value.first().typeId;
    }
    CatalogueResult<ListPage> list;
    // A failed category request skips the list request and goes straight to the error handling
    // below.
    if (categories.ok()) {
        try {
            list = co_await api->getList(page, m_sortOrder, typeId.value_or(QString()), filters);
        } catch (...) {
            list = CatalogueResult<ListPage>::failure(exceptionText(std::current_exception()));
        }
        if (!alive || generation != m_gridGeneration)
            co_return;
    }
    m_loading = false;
    // The videos are left as they were, so the old grid stays behind the error. Page is 1 for
    // full, category and filter loads; m_failedLoad remembers which of them failed, for retry().
    if (categories.failed || list.failed) {
        const QString failure = categories.failed ? categories.error : list.error;
        if (page == 1) {
            m_errorText = failure;
            m_failedLoad = kind;
        } else {
            qCWarning(lcHome).noquote() << "page" << page << "not loaded:" << failure;
        }
        Q_EMIT changed();
        co_return;
    }

    // An answer without a page count keeps the previous count.
    if (list.value.pageCount)
        m_pageCount = *list.value.pageCount;
    m_errorText.reset();
    m_failedLoad.reset();
    switch (kind) {
    case GridLoad::Full:
        // The categories go in before the index that points into them, and the filter groups
        // follow the category chosen for the list just loaded.
        setCategories(std::move(categories.value));
        m_selectedCategory = selected;
        m_selectedFilters.clear();
        setFilterGroups(api->filtersFor(typeId));
        [[fallthrough]];
    case GridLoad::Category:
    case GridLoad::Filters:
        setVideos(std::move(list.value.videos));
        m_page = 1;
        break;
    case GridLoad::More:
        m_page = page;
        appendVideos(list.value.videos);
        break;
    }
    Q_EMIT changed();
    // Sent after the new videos are in the model, and for a category change only; filter and full
    // loads leave the scroll position to the view.
    if (kind == GridLoad::Category)
        Q_EMIT backToTop(false);
}

void HomeGrid::retry()
{
    // Repeated as a filter load, because a category load would clear the chosen filters.
    if (m_failedLoad == GridLoad::Filters) {
        reloadWithFilters();
        return;
    }
    if (m_selectedCategory >= 0 && !m_categories.isEmpty()) {
        const int index = m_selectedCategory;
        // loadGrid() drops a load of the category already selected. Retrying category 2 therefore
        // sets the selection to -1 first, and the load sets it back to 2.
        m_selectedCategory = -1;
        Q_EMIT changed();
        loadCategory(index);
        return;
    }
    loadData();
}

std::optional<QString> HomeGrid::currentTypeId() const
{
    // No valid selection means no type id, which loadGrid() passes on as an empty string.
    if (m_selectedCategory < 0 || m_selectedCategory >= m_categories.size())
        return std::nullopt;
    return m_categories[m_selectedCategory].typeId;
}

catalogue::FilterChoices HomeGrid::filterChoices() const
{
    catalogue::FilterChoices choices;
    for (auto it = m_selectedFilters.constBegin(); it != m_selectedFilters.constEnd(); ++it)
        choices.append({it.key(), it.value().toString()});
    return choices;
}

void HomeGrid::setVideos(QList<VodModel> videos)
{
    m_videos = std::move(videos);
    m_videoModel.replace(videoRows(m_videos));
    updateHomeRow();
    gridRowsChanged();
}

void HomeGrid::updateHomeRow()
{
    // Takes the first columns() rows, or fewer if there are not as many: six columns and 20 videos
    // give six, four videos give four. It reads m_videoModel, so that model has to be updated
    // first.
    m_homeRowModel.replace(m_videoModel.rows().mid(0, std::min<qsizetype>(columns(), m_videoModel.count())));
}

void HomeGrid::appendVideos(const QList<VodModel> &videos)
{
    m_videos.append(videos);
    // The list and the model grow together, because openVideo() uses a model row as an index into
    // m_videos.
    m_videoModel.append(videoRows(videos));
    updateHomeRow();
    gridRowsChanged();
}

void HomeGrid::setCategories(QList<CategoryModel> categories)
{
    m_categories = std::move(categories);
    QList<QVariantMap> rows;
    for (const CategoryModel &c : std::as_const(m_categories))
        rows.append({{QStringLiteral("typeId"), c.typeId}, {QStringLiteral("typeName"), c.typeName}});
    m_categoryModel.replace(std::move(rows));
}

void HomeGrid::setFilterGroups(QList<FilterGroup> groups)
{
    m_filterGroups = std::move(groups);
    QList<QVariantMap> rows;
    for (const FilterGroup &g : std::as_const(m_filterGroups)) {
        QVariantList values;
        for (const FilterValue &v : g.values)
            values.append(QVariantMap{{QStringLiteral("n"), v.n}, {QStringLiteral("v"), v.v}});
        rows.append({{QStringLiteral("key"), g.key},
                     {QStringLiteral("name"), g.name},
                     {QStringLiteral("values"), values}});
    }
    m_filterModel.replace(std::move(rows));
}

// ---- Filters and sort -------------------------------------------------------------------------

void HomeGrid::chooseFilter(const QString &key, const QString &value)
{
    // The "all" choice is stored as no entry, so filterChoices() sends nothing for that group.
    if (isAllValue(value))
        m_selectedFilters.remove(key);
    else
        m_selectedFilters.insert(key, value);
    Q_EMIT changed();
    reloadWithFilters();
}

void HomeGrid::clearFilters()
{
    m_selectedFilters.clear();
    Q_EMIT changed();
    reloadWithFilters();
}

QString HomeGrid::filterChipLabel(int group) const
{
    if (group < 0 || group >= m_filterGroups.size())
        return {};
    return vorlu::filterChipLabel(m_filterGroups[group], m_selectedFilters);
}

bool HomeGrid::filterChosen(const QString &key, const QString &value) const
{
    return meravChipChosen(key, value, m_selectedFilters);
}

bool HomeGrid::zanduFilterChosen(const QString &key, const QString &value) const
{
    return zanduChipChosen(key, value, m_selectedFilters);
}

void HomeGrid::chooseSort(const QString &sortOrder)
{
    if (sortOrder == m_sortOrder)
        return;
    m_sortOrder = sortOrder;
    Q_EMIT changed();
    // This is a full load, so once it succeeds the first category is selected and the filters are
    // empty.
    loadData();
}

void HomeGrid::openVideo(int row)
{
    if (!shown() || row < 0 || row >= m_videos.size() || !m_ports.openDetail)
        return;
    startDetached(m_ports.openDetail(m_videos[row], 0, 0));
}

// ---- The views' rules -------------------------------------------------------------------------

int HomeGrid::footLineValue() const
{
    return int(footLine(m_loading, int(m_videos.size()), m_page, m_pageCount));
}

QString HomeGrid::footText() const
{
    return footLineText(footLine(m_loading, int(m_videos.size()), m_page, m_pageCount));
}

bool HomeGrid::localRowsShown() const
{
    return meravLocalRowsShown(m_selectedCategory, int(m_categories.size()));
}

// ---- The landscape home view and its paging ---------------------------------------------------

void HomeGrid::onCategoryTap(int index)
{
    // Leaving the home view for the category already selected only uncovers its grid; the videos
    // are still loaded, so no request is made.
    if (m_homeView) {
        m_homeView = false;
        Q_EMIT changed();
        if (index != m_selectedCategory)
            loadCategory(index);
        return;
    }
    // A tap on the selected category asks for its filters instead, and does nothing if it has
    // none.
    if (index == m_selectedCategory) {
        if (!m_filterGroups.isEmpty())
            Q_EMIT zanduFilterRequested();
        return;
    }
    loadCategory(index);
}

bool HomeGrid::enterHomeView()
{
    if (m_homeView)
        return false;
    m_homeView = true;
    Q_EMIT changed();
    return true;
}

void HomeGrid::setViewWidth(qreal width)
{
    // qFuzzyCompare() is relative and does not work against 0, which a width can be before layout;
    // adding 1 to both sides keeps the comparison meaningful.
    if (qFuzzyCompare(width + 1, m_viewWidth + 1))
        return;
    m_viewWidth = width;
    updateHomeRow();
    Q_EMIT layoutChanged();
}

void HomeGrid::setViewScale(qreal scale)
{
    // A scale of zero or below is refused, so this comparison needs no shift by 1.
    if (scale <= 0 || qFuzzyCompare(scale, m_viewScale))
        return;
    m_viewScale = scale;
    updateHomeRow();
    Q_EMIT layoutChanged();
}

void HomeGrid::cardFocused(int index)
{
    if (shouldFocusPage(index, int(m_videos.size()), columns(), m_homeView, m_loading, m_page, m_pageCount))
        loadMore();
}

void HomeGrid::reportGridExtent(double contentHeight, double viewHeight)
{
    // This report carries no `below`. NaN keeps it apart from 0, which would be a real distance.
    reportGridPlace(contentHeight, viewHeight, std::numeric_limits<double>::quiet_NaN(), false);
}

// Only the latest report is kept. Several queued looks may follow one burst of reports; they all
// read the same place, and once one has started a load, loadGrid() refuses the others.
void HomeGrid::reportGridPlace(double contentHeight, double viewHeight, double below, bool moving)
{
    // While the rows just changed, reports may come from a layout half done (the foot line
    // already changed, the grid not yet grown): the look waits for the frame after the change.
    m_gridPlace = {contentHeight, viewHeight, below, moving};
    // Reports come from the view's own change handlers: a page asked for inside one would
    // change the list, and the bindings that read it, while they are still being evaluated.
    QMetaObject::invokeMethod(this, &HomeGrid::pageIfWithinReach, Qt::QueuedConnection);
}

void HomeGrid::scrollEnded(double contentHeight, double viewHeight, double scrolled)
{
    if (shouldPageAtScrollEnd(contentHeight, viewHeight, scrolled, m_loading))
        loadMore();
}

void HomeGrid::gridRowsChanged()
{
    // The extent last reported is the old list's until the view has laid the new one out; a
    // page that adds no row changes no height, so no report comes: look again once a frame
    // laid out after this change has been shown.
    m_gridExtentStale = true;
    // The frame callback may run after this object is gone, so it holds a QPointer rather than a
    // bare `this`.
    const QPointer<HomeGrid> self(this);
    // Numbers the change so that only the last one before a frame counts: with changes 7 and 8
    // pending, the callback of 7 returns early and that of 8 clears the stale mark and looks.
    const quint64 change = ++m_gridRowsChange;
    const bool waits = m_ports.afterNextFrame && m_ports.afterNextFrame([self, change] {
        if (!self || change != self->m_gridRowsChange)
            return; // a later change looks for itself
        self->m_gridExtentStale = false;
        self->pageIfWithinReach();
    });
    // No callback is coming, so the mark is cleared here; left set, it would block paging at rest
    // until the rows next changed.
    if (!waits)
        m_gridExtentStale = false;
}

void HomeGrid::pageIfWithinReach()
{
    // In the zandu layout the home view covers the grid, so a grid at rest there is no reason to
    // load more.
    const bool paged = !(m_zandu && m_homeView);
    if (!m_gridExtentStale && shown()
        && shouldPageAtRest(m_gridPlace, paged, int(m_videos.size()), m_loading, m_page, m_pageCount))
        loadMore();
}

} // namespace vorlu
