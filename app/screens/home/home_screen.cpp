#include "screens/home/home_screen.h"

#include "backend/backend_api.h"
#include "catalogue/catalogue_api.h"
#include "device/app_lifecycle.h"
#include "device/device_info.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "providers/source_provider.h"
#include "providers/user_provider.h"
#include "screens/shared/screen_pages.h"
#include "screens/shared/time_text.h"
#include "scripting/script_cache_api.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/zandu_nav.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHome, "vorlu.screens.home")

namespace vorlu {

namespace {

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

QString errorOf(std::exception_ptr error)
{
    return exceptionText(std::move(error));
}

} // namespace

HomeScreenState::HomeScreenState(QObject *parent)
    : ScreenState(parent)
    , m_categoryModel({"typeId", "typeName"})
    , m_videoModel({"vodId", "vodName", "vodPic", "startTag", "endTag"})
    , m_filterModel({"key", "name", "values"})
    , m_bannerModel({"image", "tappable", "name"})
    , m_continueModel({"vodName", "vodPic", "progress", "episodeIndex", "positionMs", "line"})
    , m_homeRowModel({"vodId", "vodName", "vodPic", "startTag", "endTag"})
{}

HomeScreenState::~HomeScreenState() = default;

// ---- Start, lifecycle and disposal ----------------------------------------------------------

void HomeScreenState::ready()
{
    ScreenContext &ctx = *context();
    if (ctx.lifecycle)
        m_lifecycleLink = connect(ctx.lifecycle, &AppLifecycle::stateChanged, this,
                                  [this](AppLifecycle::State state) { onLifecycle(int(state)); });
    if (ctx.scripts)
        m_reloadLink = ctx.scripts->onReloadTick(this, [this] {
            if (isShown())
                loadData();
        });
    if (ctx.user)
        m_userLink = connect(ctx.user, &UserProvider::changed, this, &HomeScreenState::onUserChanged);
    if (ctx.sources)
        m_sourcesLink = connect(ctx.sources, &SourceProvider::changed, this, &HomeScreenState::changed);
    // The page refuses every pop and takes it as Back.
    if (Route *r = route()) {
        const QPointer<HomeScreenState> self(this);
        r->setPopGuard([self] {
            if (self && self->isShown())
                self->onRemoteBack();
            return false;
        });
    }
    startDetached(initData());
    if (ctx.clock) {
        updateClock();
        m_clockTimer = new ClockTimer(*ctx.clock, this);
        m_clockTimer->setInterval(kClockMs);
        connect(m_clockTimer, &ClockTimer::timeout, this, &HomeScreenState::updateClock);
        m_clockTimer->start();
    }
}

void HomeScreenState::afterFirstFrame()
{
    ScreenContext &ctx = *context();
    if (ctx.user) {
        startDetached(ctx.user->verifyAccount());
        maybeShowBanDialog();
        maybeTellUnusableLogin();
    }
    RemoteHandlers handlers;
    handlers.onBack = [this] { onRemoteBack(); };
    registerRemote(std::move(handlers));
    if (ctx.clock) {
        m_updateDelay = new ClockTimer(*ctx.clock, this);
        m_updateDelay->setSingleShot(true);
        m_updateDelay->setInterval(kUpdateDelayMs);
        connect(m_updateDelay, &ClockTimer::timeout, this, [this] {
            if (!isShown())
                return;
            if (context()->startupUpdateCheck)
                context()->startupUpdateCheck(item());
            else
                ScreenContext::warnUnset("startupUpdateCheck");
        });
        m_updateDelay->start();
    }
}

void HomeScreenState::onLifecycle(int state)
{
    if (!isShown())
        return;
    switch (AppLifecycle::State(state)) {
    case AppLifecycle::State::Resumed:
        startDetached(loadContinueWatching());
        if (m_tabIndex == 0 || m_zandu)
            startBannerAutoPlay();
        if (UserProvider *user = context()->user)
            startDetached(user->verifyAccount());
        break;
    case AppLifecycle::State::Hidden:
        stopBanner();
        break;
    case AppLifecycle::State::Inactive:
        break;
    }
}

void HomeScreenState::pageAboveClosed(const QString &name)
{
    Q_UNUSED(name)
    startDetached(loadContinueWatching());
}

void HomeScreenState::disposing()
{
    disconnect(m_lifecycleLink);
    disconnect(m_userLink);
    stopBanner();
    if (m_clockTimer)
        m_clockTimer->stop();
    if (m_updateDelay)
        m_updateDelay->stop();
    disconnect(m_sourcesLink);
    disconnect(m_reloadLink);
}

// Sources, then banners; then the continue row, the notice and the first page side by side.
QCoro::Task<void> HomeScreenState::initData()
{
    const LifetimeGuard alive = guard();
    if (SourceProvider *sources = context()->sources) {
        co_await sources->loadSources();
        if (!alive)
            co_return;
    }
    co_await loadBanners();
    if (!alive)
        co_return;
    startDetached(loadContinueWatching());
    startDetached(loadNotice());
    loadData();
}

// ---- Grid loads -------------------------------------------------------------------------------

void HomeScreenState::loadData()
{
    startDetached(loadGrid(GridLoad::Full));
}

void HomeScreenState::loadCategory(int index)
{
    startDetached(loadGrid(GridLoad::Category, index));
}

void HomeScreenState::loadMore()
{
    startDetached(loadGrid(GridLoad::More));
}

void HomeScreenState::reloadWithFilters()
{
    startDetached(loadGrid(GridLoad::Filters));
}

void HomeScreenState::refresh()
{
    startDetached(refreshTask());
}

QCoro::Task<void> HomeScreenState::refreshTask()
{
    if (!isShown())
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
QCoro::Task<void> HomeScreenState::loadGrid(GridLoad kind, int index)
{
    if (!isShown())
        co_return;
    if ((kind == GridLoad::Category && index == m_selectedCategory)
        || (kind == GridLoad::More && (m_loading || m_page >= m_pageCount)))
        co_return;
    CatalogueApi *api = context()->catalogue;
    if (!api) {
        if (kind == GridLoad::Full) {
            ++m_gridGeneration;
            m_loading = false;
            Q_EMIT changed();
        }
        co_return;
    }
    const quint64 generation = ++m_gridGeneration;
    std::optional<QString> typeId;
    catalogue::FilterChoices filters;
    int page = 1;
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
            if (SourceProvider *sources = context()->sources; sources && sources->selectedSource())
                api->setCurrentSource(*sources->selectedSource());
            categories = co_await api->getCategories();
        } catch (...) {
            categories = CatalogueResult<QList<CategoryModel>>::failure(errorOf(std::current_exception()));
        }
        if (!alive || generation != m_gridGeneration)
            co_return;
        selected = categories.value.isEmpty() ? -1 : 0;
        if (!categories.value.isEmpty())
            typeId = categories.value.first().typeId;
    }
    CatalogueResult<ListPage> list;
    if (categories.ok()) {
        try {
            list = co_await api->getList(page, m_sortOrder, typeId.value_or(QString()), filters);
        } catch (...) {
            list = CatalogueResult<ListPage>::failure(errorOf(std::current_exception()));
        }
        if (!alive || generation != m_gridGeneration)
            co_return;
    }
    m_loading = false;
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

    if (list.value.pageCount)
        m_pageCount = *list.value.pageCount;
    m_errorText.reset();
    m_failedLoad.reset();
    switch (kind) {
    case GridLoad::Full:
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
    if (kind == GridLoad::Category)
        Q_EMIT gridToTop(false);
}

std::optional<QString> HomeScreenState::currentTypeId() const
{
    if (m_selectedCategory < 0 || m_selectedCategory >= m_categories.size())
        return std::nullopt;
    return m_categories[m_selectedCategory].typeId;
}

catalogue::FilterChoices HomeScreenState::filterChoices() const
{
    catalogue::FilterChoices choices;
    for (auto it = m_selectedFilters.constBegin(); it != m_selectedFilters.constEnd(); ++it)
        choices.append({it.key(), it.value().toString()});
    return choices;
}

void HomeScreenState::setVideos(QList<VodModel> videos)
{
    m_videos = std::move(videos);
    m_videoModel.replace(videoRows(m_videos));
    updateHomeRow();
    gridRowsChanged();
}

void HomeScreenState::updateHomeRow()
{
    m_homeRowModel.replace(m_videoModel.rows().mid(0, std::min<qsizetype>(columns(), m_videoModel.count())));
}

void HomeScreenState::appendVideos(const QList<VodModel> &videos)
{
    m_videos.append(videos);
    m_videoModel.append(videoRows(videos));
    updateHomeRow();
    gridRowsChanged();
}

void HomeScreenState::setCategories(QList<CategoryModel> categories)
{
    m_categories = std::move(categories);
    QList<QVariantMap> rows;
    for (const CategoryModel &c : std::as_const(m_categories))
        rows.append({{QStringLiteral("typeId"), c.typeId}, {QStringLiteral("typeName"), c.typeName}});
    m_categoryModel.replace(std::move(rows));
}

void HomeScreenState::setFilterGroups(QList<FilterGroup> groups)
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

// ---- Filters, sort and source ------------------------------------------------------------------

void HomeScreenState::chooseFilter(const QString &key, const QString &value)
{
    if (isAllValue(value))
        m_selectedFilters.remove(key);
    else
        m_selectedFilters.insert(key, value);
    Q_EMIT changed();
    reloadWithFilters();
}

void HomeScreenState::clearFilters()
{
    m_selectedFilters.clear();
    Q_EMIT changed();
    reloadWithFilters();
}

QString HomeScreenState::filterChipLabel(int group) const
{
    if (group < 0 || group >= m_filterGroups.size())
        return {};
    return vorlu::filterChipLabel(m_filterGroups[group], m_selectedFilters);
}

bool HomeScreenState::filterChosen(const QString &key, const QString &value) const
{
    return meravChipChosen(key, value, m_selectedFilters);
}

void HomeScreenState::chooseSort(const QString &sortOrder)
{
    if (sortOrder == m_sortOrder)
        return;
    m_sortOrder = sortOrder;
    Q_EMIT changed();
    loadData();
}

QString HomeScreenState::sourceName() const
{
    const ScreenContext *ctx = context();
    if (ctx && ctx->sources && ctx->sources->selectedSource())
        return ctx->sources->selectedSource()->name;
    return QStringLiteral("ۋورلۇ TV");
}

QString HomeScreenState::sourceTabLabel() const
{
    const ScreenContext *ctx = context();
    if (ctx && ctx->sources && ctx->sources->selectedSource())
        return ctx->sources->selectedSource()->name;
    return QStringLiteral("مەنبە");
}

QString HomeScreenState::userName() const
{
    const ScreenContext *ctx = context();
    return ctx && ctx->user && ctx->user->isLoggedIn() ? ctx->user->username() : QString();
}

QString HomeScreenState::userAvatar() const
{
    const ScreenContext *ctx = context();
    return ctx && ctx->user && ctx->user->isLoggedIn() ? ctx->user->avatar() : QString();
}

QVariantList HomeScreenState::sourceRows() const
{
    QVariantList rows;
    const ScreenContext *ctx = context();
    if (!ctx || !ctx->sources)
        return rows;
    const auto &selected = ctx->sources->selectedSource();
    for (const SourceModel &s : ctx->sources->sources())
        rows.append(QVariantMap{{QStringLiteral("name"), s.name},
                                {QStringLiteral("key"), s.key},
                                {QStringLiteral("selected"), selected && selected->key == s.key}});
    return rows;
}

void HomeScreenState::chooseSource(int row)
{
    if (!isShown())
        return;
    SourceProvider *sources = context()->sources;
    if (!sources || row < 0 || row >= sources->sources().size())
        return;
    const SourceModel source = sources->sources()[row];
    startDetached(sources->selectSource(source));
    loadData();
}

// ---- Pages --------------------------------------------------------------------------------------

void HomeScreenState::openVideo(int row)
{
    if (!isShown() || row < 0 || row >= m_videos.size())
        return;
    startDetached(openDetailScreen(*context(), m_videos[row], 0, 0));
}

void HomeScreenState::openHistoryItem(int row)
{
    if (!isShown() || row < 0 || row >= m_continueItems.size())
        return;
    startDetached(openHistoryTask(m_continueItems[row]));
}

QCoro::Task<void> HomeScreenState::openHistoryTask(HistoryItem item)
{
    const LifetimeGuard alive = guard();
    co_await openDetailScreen(*context(), item.toVod(), item.episodeIndex, item.positionMs);
    if (!alive)
        co_return;
    co_await loadContinueWatching();
}

void HomeScreenState::openPage(const QString &name)
{
    if (isShown())
        pushScreenPage(*context(), name);
}

bool HomeScreenState::pageAvailable(const QString &name) const
{
    return !pageAddress(name).isEmpty();
}

QUrl HomeScreenState::pageAddress(const QString &name) const
{
    const ScreenContext *ctx = context();
    return ctx ? screenPage(*ctx, name) : QUrl();
}

void HomeScreenState::tapBanner(int row)
{
    if (!isShown() || row < 0 || row >= m_banners.size() || !m_banners[row].tappable())
        return;
    pushScreenPage(*context(), QStringLiteral("search"),
                   {{QStringLiteral("initialKeyword"), m_banners[row].name}});
}

// ---- Banners, notice, continue row, clock -------------------------------------------------------

QCoro::Task<void> HomeScreenState::loadBanners()
{
    BackendApi *backend = context()->backend;
    const LifetimeGuard alive = guard();
    if (backend) {
        QList<Banner> list;
        try {
            list = co_await backend->getHomeAd();
        } catch (...) {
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
    if (alive)
        startBannerAutoPlay();
}

void HomeScreenState::startBannerAutoPlay()
{
    if (!isShown() || !context()->clock)
        return;
    if (!m_bannerTimer) {
        m_bannerTimer = new ClockTimer(*context()->clock, this);
        m_bannerTimer->setInterval(kBannerMs);
        connect(m_bannerTimer, &ClockTimer::timeout, this, &HomeScreenState::bannerTick);
    }
    m_bannerTimer->stop();
    m_bannerTimer->start();
    Q_EMIT changed();
}

void HomeScreenState::stopBanner()
{
    if (m_bannerTimer && m_bannerTimer->isActive()) {
        m_bannerTimer->stop();
        Q_EMIT changed();
    }
}

bool HomeScreenState::bannerRunning() const
{
    return m_bannerTimer && m_bannerTimer->isActive();
}

void HomeScreenState::bannerTick()
{
    if (!isShown() || m_banners.size() < 2)
        return;
    Q_EMIT bannerAdvance((m_bannerIndex + 1) % int(m_banners.size()));
}

void HomeScreenState::setBannerIndex(int index)
{
    if (index == m_bannerIndex)
        return;
    m_bannerIndex = index;
    Q_EMIT bannerIndexChanged();
}

QCoro::Task<std::optional<QList<Notice>>> HomeScreenState::fetchNotices()
{
    const auto fetch = context()->getNotice;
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

QCoro::Task<void> HomeScreenState::loadNotice()
{
    const LifetimeGuard alive = guard();
    const std::optional<QList<Notice>> list = co_await fetchNotices();
    if (!alive || !list)
        co_return;
    const QString text = noticeTextOf(*list);
    if (text.trimmed().isEmpty())
        co_return;
    m_noticeText = text;
    Q_EMIT changed();
}

void HomeScreenState::showNoticeDialog()
{
    if (isShown())
        startDetached(showNoticeTask());
}

QCoro::Task<void> HomeScreenState::showNoticeTask()
{
    const LifetimeGuard alive = guard();
    const std::optional<QList<Notice>> list = co_await fetchNotices();
    if (!alive || !list)
        co_return;
    vorlu::showNoticeDialog(*context(), *list);
}

QCoro::Task<void> HomeScreenState::loadContinueWatching()
{
    HistoryService *history = context() ? context()->history : nullptr;
    if (!history || !isShown())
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
    setContinue(items.mid(0, kContinueMax));
}

void HomeScreenState::setContinue(QList<HistoryItem> items)
{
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
}

void HomeScreenState::updateClock()
{
    if (!isShown())
        return;
    const QString text = clockTimeText(context()->clock->now());
    if (text == m_clockText)
        return;
    m_clockText = text;
    Q_EMIT clockTextChanged();
}

// ---- Account ban ---------------------------------------------------------------------------------

void HomeScreenState::onUserChanged()
{
    if (!isShown())
        return;
    Q_EMIT changed();
    maybeTellUnusableLogin();
    Frames *frames = context()->frames;
    if (!frames || !item()) {
        maybeShowBanDialog();
        return;
    }
    const QPointer<HomeScreenState> self(this);
    frames->afterNextFrame(item(), [self] {
        if (self)
            self->maybeShowBanDialog();
    });
}

void HomeScreenState::maybeShowBanDialog()
{
    if (!isShown() || m_banDialogShown)
        return;
    UserProvider *user = context()->user;
    if (!user || !user->isBanned() || !context()->navigator)
        return;
    m_banDialogShown = true;
    context()->navigator->open(screenFile(ScreenFile::HomeBanDialog),
                               {{QStringLiteral("body"), banDialogBody(user->banReason())}},
                               {.kind = Route::Kind::Dialog,
                                .name = QStringLiteral("ban"),
                                .dismissible = false,
                                .context = context()});
}

void HomeScreenState::maybeTellUnusableLogin()
{
    ScreenContext *ctx = context();
    if (!isShown() || !ctx || !ctx->user || !ctx->snackBars || !ctx->user->takeUnusableLoginNotice())
        return;
    SnackBarStyle style;
    style.textColor = QColor::fromRgba(SnackColor::redText);
    ctx->snackBars->show(QString::fromUtf8(kUnusableLoginText), style);
}

// ---- Tabs, Zandu navigation and Back ------------------------------------------------------------

void HomeScreenState::selectTab(int index)
{
    if (index == m_tabIndex || index < 0 || index > 1)
        return;
    m_tabIndex = index;
    Q_EMIT changed();
    if (index == 1)
        stopBanner();
    else
        startBannerAutoPlay();
}

void HomeScreenState::setZandu(bool zandu)
{
    if (zandu == m_zandu)
        return;
    m_zandu = zandu;
    Q_EMIT zanduChanged();
    // The Zandu layout has no Mine tab: its banner runs whatever the Merav tab was.
    if (zandu && !bannerRunning() && context())
        startBannerAutoPlay();
    else if (!zandu && m_tabIndex != 0)
        stopBanner();
}

void HomeScreenState::setGridOffset(qreal offset)
{
    if (qFuzzyCompare(offset + 1, m_gridOffset + 1))
        return;
    m_gridOffset = offset;
    Q_EMIT viewChanged();
}

void HomeScreenState::setFocusedCard(int index)
{
    if (index == m_focusedCard)
        return;
    m_focusedCard = index;
    Q_EMIT viewChanged();
}

void HomeScreenState::setTopRowHasFocus(bool focus)
{
    if (focus == m_topRowHasFocus)
        return;
    m_topRowHasFocus = focus;
    Q_EMIT viewChanged();
}

void HomeScreenState::setHomeTabAttached(bool attached)
{
    if (attached == m_homeTabAttached)
        return;
    m_homeTabAttached = attached;
    Q_EMIT viewChanged();
}

void HomeScreenState::goHome()
{
    if (m_homeView)
        return;
    m_homeView = true;
    Q_EMIT changed();
    Q_EMIT focusHomeTab();
    if (m_selectedCategory != 0)
        loadCategory(0);
}

void HomeScreenState::onCategoryTap(int index)
{
    if (m_homeView) {
        m_homeView = false;
        Q_EMIT changed();
        if (index != m_selectedCategory)
            loadCategory(index);
        return;
    }
    if (index == m_selectedCategory) {
        if (!m_filterGroups.isEmpty())
            Q_EMIT zanduFilterRequested();
        return;
    }
    loadCategory(index);
}

void HomeScreenState::retryLoad()
{
    // No source to ask (the source list could not be loaded): start again from the source list.
    if (SourceProvider *sources = context()->sources; sources && !sources->selectedSource()) {
        startDetached(initData());
        return;
    }
    // A failed filter reload is asked for again with its filters.
    if (m_failedLoad == GridLoad::Filters) {
        reloadWithFilters();
        return;
    }
    if (m_selectedCategory >= 0 && !m_categories.isEmpty()) {
        const int index = m_selectedCategory;
        m_selectedCategory = -1;
        Q_EMIT changed();
        loadCategory(index);
        return;
    }
    loadData();
}

void HomeScreenState::onRemoteBack()
{
    if (!isShown())
        return;
    // The home view's grid is one row that does not scroll: only the category grid's place counts.
    const BackInput in{m_zandu, m_homeView ? 0.0 : m_gridOffset, m_topRowHasFocus, m_homeTabAttached,
                       m_tabIndex};
    switch (backAction(in)) {
    case BackAction::ScrollTopFocusHome:
        Q_EMIT gridToTop(true);
        Q_EMIT focusHomeTab();
        break;
    case BackAction::FocusHome:
        Q_EMIT focusHomeTab();
        break;
    case BackAction::ExitRequest:
        if (TvRemoteScopeState *remote = context()->remote)
            remote->requestExitApp();
        break;
    case BackAction::HomeTab:
        m_tabIndex = 0;
        Q_EMIT changed();
        startBannerAutoPlay();
        break;
    }
}

// ---- The Zandu layout ---------------------------------------------------------------------------

void HomeScreenState::setGridWidth(qreal width)
{
    if (qFuzzyCompare(width + 1, m_gridWidth + 1))
        return;
    m_gridWidth = width;
    updateHomeRow();
    Q_EMIT viewChanged();
}

void HomeScreenState::setGridScale(qreal scale)
{
    if (scale <= 0 || qFuzzyCompare(scale, m_gridScale))
        return;
    m_gridScale = scale;
    updateHomeRow();
    Q_EMIT viewChanged();
}

HeroSizes HomeScreenState::heroSizesNow() const
{
    const DeviceInfo *device = context() ? context()->device : nullptr;
    if (!device)
        return heroSizes(0, false, false);
    return heroSizes(device->totalMb(), device->lowRam(), device->isMidRam());
}

bool HomeScreenState::heroBlurEnabled() const
{
    const DeviceInfo *device = context() ? context()->device : nullptr;
    return !device || device->heroBlurEnabled();
}

void HomeScreenState::cardFocused(int index)
{
    setFocusedCard(index);
    if (shouldFocusPage(index, int(m_videos.size()), columns(), m_homeView, m_loading, m_page, m_pageCount))
        loadMore();
}

void HomeScreenState::reportGridExtent(double contentHeight, double viewHeight)
{
    reportGridPlace(contentHeight, viewHeight, std::numeric_limits<double>::quiet_NaN(), false);
}

void HomeScreenState::reportGridPlace(double contentHeight, double viewHeight, double below, bool moving)
{
    // While the rows just changed, reports may come from a layout half done (the foot line
    // already changed, the grid not yet grown): the look waits for the frame after the change.
    m_gridPlace = {contentHeight, viewHeight, below, moving};
    // Reports come from the view's own change handlers: a page asked for inside one would
    // change the list, and the bindings that read it, while they are still being evaluated.
    QMetaObject::invokeMethod(this, &HomeScreenState::pageIfWithinReach, Qt::QueuedConnection);
}

void HomeScreenState::gridRowsChanged()
{
    // The extent last reported is the old list's until the view has laid the new one out; a
    // page that adds no row changes no height, so no report comes: look again once a frame
    // laid out after this change has been shown.
    m_gridExtentStale = true;
    Frames *frames = context() ? context()->frames : nullptr;
    if (!frames || !item()) {
        m_gridExtentStale = false;
        return;
    }
    const QPointer<HomeScreenState> self(this);
    const quint64 change = ++m_gridRowsChange;
    frames->afterNextFrame(item(), [self, change] {
        if (!self || change != self->m_gridRowsChange)
            return; // a later change looks for itself
        self->m_gridExtentStale = false;
        self->pageIfWithinReach();
    });
}

void HomeScreenState::pageIfWithinReach()
{
    // The Zandu home view holds one row and is not paged.
    const bool paged = !(m_zandu && m_homeView);
    if (!m_gridExtentStale && isShown()
        && shouldPageAtRest(m_gridPlace, paged, int(m_videos.size()), m_loading, m_page, m_pageCount))
        loadMore();
}

void HomeScreenState::openZanduTarget(int target)
{
    static const char *const pages[] = {nullptr, "landscapeLive", "search", "profile", "settings"};
    if (target > 0 && target < 5)
        openPage(QString::fromLatin1(pages[target]));
}

void HomeScreenState::pickSource()
{
    if (!isShown())
        return;
    if (context()->pickZdSource)
        startDetached(pickSourceTask());
    else
        ScreenContext::warnUnset("pickZdSource");
}

QCoro::Task<void> HomeScreenState::pickSourceTask()
{
    const LifetimeGuard alive = guard();
    const auto pick = context()->pickZdSource;
    const std::optional<bool> chosen = co_await pick();
    if (!alive || !chosen.value_or(false))
        co_return;
    m_homeView = true;
    Q_EMIT changed();
    loadData();
}

double HomeScreenState::heroHeightFor(double scale, double windowHeight) const
{
    return heroHeight(scale, windowHeight);
}

void HomeScreenState::keepListPlace(const QString &list, double offset)
{
    m_listPlaces.insert(list, offset);
}

double HomeScreenState::listPlace(const QString &list) const
{
    return m_listPlaces.value(list, 0.0);
}

bool HomeScreenState::zanduFilterChosen(const QString &key, const QString &value) const
{
    return zanduChipChosen(key, value, m_selectedFilters);
}

// ---- Rules for the views ------------------------------------------------------------------------

int HomeScreenState::footLineValue() const
{
    return int(footLine(m_loading, int(m_videos.size()), m_page, m_pageCount));
}

QString HomeScreenState::footText() const
{
    return footLineText(footLine(m_loading, int(m_videos.size()), m_page, m_pageCount));
}

bool HomeScreenState::localRowsShown() const
{
    return meravLocalRowsShown(m_selectedCategory, int(m_categories.size()));
}

double HomeScreenState::marqueeAlignment(double t) const
{
    return vorlu::marqueeAlignment(t);
}

double HomeScreenState::bannerOpacity(double d) const
{
    return bannerPageEffect(d).first;
}

double HomeScreenState::bannerScale(double d) const
{
    return bannerPageEffect(d).second;
}

} // namespace vorlu
