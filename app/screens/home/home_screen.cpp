/*
 * Drives the root home page: it wires the grid, feeds and place parts to the screen context,
 * starts the loads, and turns view, remote and lifecycle events into calls on those parts. ready()
 * attaches the ports before any load starts, because initData() already calls into the grid and
 * the feeds; afterFirstFrame() adds the remote handlers, the notices and the delayed update check.
 * Detached work can outlast the page, so callbacks hold a QPointer or a LifetimeGuard and test it
 * before touching the page again. m_tabIndex and m_zandu together decide whether the banner runs.
 */
#include "screens/home/home_screen.h"

#include "device/app_lifecycle.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "providers/source_provider.h"
#include "providers/user_provider.h"
#include "screens/shared/screen_pages.h"
#include "scripting/script_cache_api.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/zandu_nav.h"

#include <QLoggingCategory>

// Defined with the grid (home_grid.cpp).
Q_DECLARE_LOGGING_CATEGORY(lcHome)

namespace vorlu {

namespace {

// A coroutine of its own (not a capturing lambda), so its frame holds copies of what it uses.
QCoro::Task<void> openDetailOf(QPointer<HomeScreenState> self, VodModel vod, int episode, qint64 positionMs)
{
    // The port may be called after the page is gone, so both the page and its context are tested
    // before use.
    if (self && self->context())
        co_await openDetailScreen(*self->context(), std::move(vod), episode, positionMs);
}

} // namespace

// The parts exist from construction on, so the constant properties grid, feeds and place have an
// object to give the views, but the ports arrive only with attachParts().
HomeScreenState::HomeScreenState(QObject *parent)
    : ScreenState(parent)
    , m_grid(new HomeGrid(this))
    , m_feeds(new HomeFeeds(this))
    , m_place(new HomeZanduPlace(this))
{}

HomeScreenState::~HomeScreenState() = default;

// The parts get the context's ports they use, the page's lifetime and its page openers.
void HomeScreenState::attachParts()
{
    ScreenContext &ctx = *context();
    const QPointer<HomeScreenState> self(this);
    // The callbacks capture the QPointer rather than this: once the page is deleted, shown answers
    // false and guard hands out a default LifetimeGuard instead of reading a dead object.
    const auto shown = [self] { return self && self->isShown(); };
    const auto guard = [self] { return self ? self->guard() : LifetimeGuard(); };
    const auto openDetail = [self](VodModel vod, int episode, qint64 positionMs) {
        return openDetailOf(self, std::move(vod), episode, positionMs);
    };

    HomeGridPorts grid;
    grid.catalogue = ctx.catalogue;
    grid.sources = ctx.sources;
    grid.shown = shown;
    grid.guard = guard;
    // The result tells the grid whether fn was queued. False means there was no frame source or no
    // item and fn will not run, so the caller has to cope by itself.
    grid.afterNextFrame = [self](std::function<void()> fn) {
        Frames *frames = self && self->context() ? self->context()->frames : nullptr;
        if (!frames || !self->item())
            return false;
        frames->afterNextFrame(self->item(), std::move(fn));
        return true;
    };
    grid.openDetail = openDetail;
    m_grid->attach(std::move(grid));

    HomeFeedsPorts feeds;
    feeds.clock = ctx.clock;
    feeds.backend = ctx.backend;
    feeds.history = ctx.history;
    feeds.device = ctx.device;
    feeds.getNotice = ctx.getNotice;
    feeds.shown = shown;
    feeds.guard = guard;
    feeds.search = [self](const QString &keyword) {
        if (self && self->context())
            pushScreenPage(*self->context(), ScreenPage::Search,
                           {{QStringLiteral("initialKeyword"), keyword}});
    };
    feeds.showNotices = [self](const QList<Notice> &notices) {
        if (self && self->context())
            vorlu::showNoticeDialog(*self->context(), notices, true);
    };
    feeds.openDetail = openDetail;
    m_feeds->attach(std::move(feeds));
}

// ---- Start, lifecycle and disposal ----------------------------------------------------------

void HomeScreenState::ready()
{
    ScreenContext &ctx = *context();
    // Must come first: the links below may call the grid, and initData() and m_feeds->start() need
    // the ports handed over here.
    attachParts();
    // The layout is passed on again now that the grid has its ports; setZandu() may have run
    // earlier, when it had none.
    m_grid->setZandu(m_zandu);
    // The state crosses as an int, so the header can declare onLifecycle() without naming
    // AppLifecycle.
    if (ctx.lifecycle)
        m_lifecycleLink = connect(ctx.lifecycle, &AppLifecycle::stateChanged, this,
                                  [this](AppLifecycle::State state) { onLifecycle(int(state)); });
    // A reload tick that comes while the page is not shown is dropped, not kept for later.
    if (ctx.scripts)
        m_reloadLink = ctx.scripts->onReloadTick(this, [this] {
            if (isShown())
                m_grid->loadData();
        });
    if (ctx.user)
        m_userLink = connect(ctx.user, &UserProvider::changed, this, &HomeScreenState::onUserChanged);
    // A changed source only makes the views read their properties again; the grid's reload is
    // started by chooseSource() and pickSourceTask().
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
    // Not awaited, so the feeds start at once instead of waiting for the source list and the
    // banners.
    startDetached(initData());
    m_feeds->start();
    // The layouts are built before the state has its context (the page's children complete
    // first): the Mine tab learns its page now.
    Q_EMIT accountPageChanged();
}

void HomeScreenState::afterFirstFrame()
{
    ScreenContext &ctx = *context();
    // The ban check does not wait for verifyAccount() to answer; a later change of the account
    // reaches it through onUserChanged().
    if (ctx.user) {
        startDetached(ctx.user->verifyAccount());
        maybeShowBanDialog();
        maybeTellLoginNotice();
    }
    RemoteHandlers handlers;
    handlers.onBack = [this] { onRemoteBack(); };
    registerRemote(std::move(handlers));
    // The update check runs 2000 ms (kUpdateDelayMs) after this point, and the callback tests
    // isShown() again because the page may have left in between. Without a clock there is no
    // check.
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
        startDetached(m_feeds->loadContinueWatching());
        // In the Merav layout with the Mine tab drawn (m_tabIndex 1) the banner stays stopped, as
        // selectTab() left it; the Zandu layout runs it whatever the tab.
        if (m_tabIndex == 0 || m_zandu)
            m_feeds->startBannerAutoPlay();
        if (UserProvider *user = context()->user)
            startDetached(user->verifyAccount());
        break;
    case AppLifecycle::State::Hidden:
        m_feeds->stopBanner();
        break;
    case AppLifecycle::State::Inactive:
        break;
    }
}

// The name decides nothing: the continue row is loaded again whichever page closed, so progress
// made there can show on return.
void HomeScreenState::pageAboveClosed(const QString &name)
{
    Q_UNUSED(name)
    startDetached(m_feeds->loadContinueWatching());
}

void HomeScreenState::disposing()
{
    // The senders belong to the context, not to the page, so without the disconnects their signals
    // would go on reaching this state until it is deleted. A link never made in ready() is an
    // empty Connection, on which disconnect() does nothing.
    disconnect(m_lifecycleLink);
    disconnect(m_userLink);
    m_feeds->stop();
    if (m_updateDelay)
        m_updateDelay->stop();
    disconnect(m_sourcesLink);
    disconnect(m_reloadLink);
}

// Sources, then banners; then the continue row, the notice and the first page side by side.
QCoro::Task<void> HomeScreenState::initData()
{
    // Taken before the first wait. The page may be gone after each co_await, so alive is tested
    // before any member is read again.
    const LifetimeGuard alive = guard();
    if (SourceProvider *sources = context()->sources) {
        co_await sources->loadSources();
        if (!alive)
            co_return;
    }
    co_await m_feeds->loadBanners();
    if (!alive)
        co_return;
    startDetached(m_feeds->loadContinueWatching());
    startDetached(m_feeds->loadNotice());
    m_grid->loadData();
}

// ---- Source and account -------------------------------------------------------------------------

QString HomeScreenState::sourceName() const
{
    const ScreenContext *ctx = context();
    // The fallback title covers the time before the state has its context as well as the time with
    // no source selected.
    if (ctx && ctx->sources && ctx->sources->selectedSource())
        return ctx->sources->selectedSource()->name;
    return QStringLiteral("ۋورلۇ TV");
}

// Differs from sourceName() only in its fallback text.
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
    // The login is tested before the name, so a logged-out account shows as a guest even if the
    // provider still holds a name.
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
    // Rows are matched by key, so two sources of the same name are told apart. With nothing
    // selected, no row is marked.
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
    // The sheet's rows were read once when it opened and the list may have changed since, so a row
    // outside the present list is ignored.
    SourceProvider *sources = context()->sources;
    if (!sources || row < 0 || row >= sources->sources().size())
        return;
    // Copied out, so the detached selection does not start from a reference into a list the
    // provider can change.
    const SourceModel source = sources->sources()[row];
    startDetached(sources->selectSource(source));
    m_grid->loadData();
}

void HomeScreenState::retryLoad()
{
    // No source to ask (the source list could not be loaded): start again from the source list.
    if (SourceProvider *sources = context()->sources; sources && !sources->selectedSource()) {
        startDetached(initData());
        return;
    }
    // Reached with a source selected, and also without a source provider, when there is no source
    // list to start again from.
    m_grid->retry();
}

// ---- Pages --------------------------------------------------------------------------------------

// The views name pages by their route names; a name no page has is a fault of the view.
static std::optional<ScreenPage> pageOfView(const QString &name)
{
    // An unknown name is logged and gives nullopt, which openPage() turns into no navigation and
    // pageAddress() into an empty address.
    const std::optional<ScreenPage> page = pageNamed(name);
    if (!page)
        qCWarning(lcHome).noquote() << "no page is named" << name;
    return page;
}

void HomeScreenState::openPage(const QString &name)
{
    const std::optional<ScreenPage> page = pageOfView(name);
    if (page && isShown())
        pushScreenPage(*context(), *page);
}

bool HomeScreenState::pageAvailable(const QString &name) const
{
    // Availability is just a non-empty address, so an unknown name and a state without context
    // both answer false.
    return !pageAddress(name).isEmpty();
}

QUrl HomeScreenState::pageAddress(const QString &name) const
{
    const ScreenContext *ctx = context();
    const std::optional<ScreenPage> page = pageOfView(name);
    return ctx && page ? screenPage(*ctx, *page) : QUrl();
}

// ---- Account ban ---------------------------------------------------------------------------------

void HomeScreenState::onUserChanged()
{
    if (!isShown())
        return;
    Q_EMIT changed();
    maybeTellLoginNotice();
    Frames *frames = context()->frames;
    // With no frame to wait for, the ban check runs at once instead of being lost.
    if (!frames || !item()) {
        maybeShowBanDialog();
        return;
    }
    const QPointer<HomeScreenState> self(this);
    // Waiting a frame lets the views take the change before a dialog opens over them; the QPointer
    // covers a page deleted before that frame.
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
    // Set before open() and not cleared again, so further account changes cannot stack a second
    // dialog. The navigator is tested above, so a missing one does not use up this single showing.
    m_banDialogShown = true;
    context()->navigator->open(screenFile(ScreenFile::HomeBanDialog),
                               {{QStringLiteral("body"), banDialogBody(user->banReason())}},
                               {.kind = Route::Kind::Dialog,
                                .name = QStringLiteral("ban"),
                                .dismissible = false,
                                .context = context()});
}

void HomeScreenState::maybeTellLoginNotice()
{
    ScreenContext *ctx = context();
    if (!isShown() || !ctx || !ctx->user || !ctx->snackBars)
        return;
    // The checks come before the take, so no notice is fetched when there is no snack bar host to
    // show it.
    const UserProvider::LoginNotice notice = ctx->user->takeLoginNotice();
    if (notice == UserProvider::LoginNotice::None)
        return;
    SnackBarStyle style;
    style.textColor = QColor::fromRgba(SnackColor::redText);
    ctx->snackBars->show(QString::fromUtf8(notice == UserProvider::LoginNotice::Unusable ? kUnusableLoginText
                                                                                         : kLoginGoneText),
                         style);
}

// ---- Tabs, Zandu navigation and Back ------------------------------------------------------------

void HomeScreenState::selectTab(int index)
{
    // Only 0 (Home) and 1 (Mine) are tabs: 2 or -1 changes nothing. Choosing the current tab again
    // also ends here, so the banner is not restarted.
    if (index == m_tabIndex || index < 0 || index > 1)
        return;
    m_tabIndex = index;
    Q_EMIT changed();
    if (index == 1)
        m_feeds->stopBanner();
    else
        m_feeds->startBannerAutoPlay();
}

// The page may write this before the state has its context, so the banner is started only once
// there is one. Going back to the Merav layout stops the banner when the Mine tab is current; with
// tab 0 it keeps running.
void HomeScreenState::setZandu(bool zandu)
{
    if (zandu == m_zandu)
        return;
    m_zandu = zandu;
    // The grid is switched before zanduChanged() goes out, so views reacting to the signal find it
    // in the new layout.
    m_grid->setZandu(zandu);
    Q_EMIT zanduChanged();
    // The Zandu layout has no Mine tab: its banner runs whatever the Merav tab was.
    if (zandu && !m_feeds->bannerRunning() && context())
        m_feeds->startBannerAutoPlay();
    else if (!zandu && m_tabIndex != 0)
        m_feeds->stopBanner();
}

void HomeScreenState::goHome()
{
    if (!m_grid->enterHomeView())
        return;
    Q_EMIT focusHomeTab();
    // With category 0 already selected no new load is started.
    if (m_grid->selectedCategory() != 0)
        m_grid->loadCategory(0);
}

void HomeScreenState::cardFocused(int index)
{
    m_place->setFocusedCard(index);
    m_grid->cardFocused(index);
}

void HomeScreenState::onRemoteBack()
{
    if (!isShown())
        return;
    // The home view's grid is one row that does not scroll: only the category grid's place counts.
    const BackInput in{m_zandu, m_grid->homeView() ? 0.0 : m_place->gridOffset(), m_place->topRowHasFocus(),
                       m_place->homeTabAttached(), m_tabIndex};
    // The input is gathered before anything changes, so one press runs one branch, chosen from a
    // single snapshot.
    switch (backAction(in)) {
    case BackAction::ScrollTopFocusHome:
        Q_EMIT m_grid->backToTop(true);
        Q_EMIT focusHomeTab();
        break;
    case BackAction::FocusHome:
        Q_EMIT focusHomeTab();
        break;
    case BackAction::ExitRequest:
        // Leaving the app is left to the remote scope; without one the press has no effect.
        if (TvRemoteScopeState *remote = context()->remote)
            remote->requestExitApp();
        break;
    case BackAction::HomeTab:
        // The same steps as selectTab(0): the tab, the signal, then the banner that the Mine tab
        // had stopped.
        m_tabIndex = 0;
        Q_EMIT changed();
        m_feeds->startBannerAutoPlay();
        break;
    }
}

void HomeScreenState::openZanduTarget(int target)
{
    // Indexed by the sidebar's target number. Entry 0 is the home page itself, already open, so
    // the test below starts above it: 3 opens Profile, while 0 and 5 do nothing.
    static constexpr ScreenPage pages[] = {ScreenPage::Home, ScreenPage::LandscapeLive, ScreenPage::Search,
                                           ScreenPage::Profile, ScreenPage::Settings};
    if (target > 0 && target < 5 && isShown())
        pushScreenPage(*context(), pages[target]);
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

// A source chosen in the picker returns to the home view and reloads.
QCoro::Task<void> HomeScreenState::pickSourceTask()
{
    const LifetimeGuard alive = guard();
    // A copy in the coroutine's frame keeps the callable alive while its task waits, even if the
    // page goes meanwhile.
    const auto pick = context()->pickZdSource;
    const std::optional<bool> chosen = co_await pick();
    // No answer and the answer false both end here, without a reload.
    if (!alive || !chosen.value_or(false))
        co_return;
    // Unlike in goHome(), the result is not looked at: the source has changed, so the reload is
    // due either way.
    m_grid->enterHomeView();
    m_grid->loadData();
}

} // namespace vorlu
