/*
 * Runs the list page that favourites and history share: it reads rows through the subclass hooks,
 * swaps them into one model and reloads after a removal, a clear or a visit to the detail page.
 * The public methods check that the page is shown and that the row exists, then start a detached
 * coroutine. Since the page can close during any wait, each coroutine that goes on to use the page
 * takes a lifetime guard before waiting and tests it afterwards.
 */
#include "screens/library/library_screen.h"

#include "navigation/navigator.h"
#include "providers/source_provider.h"
#include "screens/shared/screen_pages.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/text_support.h"

#include <QPointer>

namespace vorlu {

QString deleteQuestion(const QString &vodName)
{
    // Isolation keeps a left-to-right title from disturbing the order of the quotes and the
    // right-to-left words around it.
    return QStringLiteral("«") + Bidi::isolate(vodName) + QStringLiteral("» نى ئۆچۈرەمسىز؟");
}

QByteArrayList LibraryScreenState::commonRoles()
{
    return {"vodId", "vodName", "vodPic", "sourceApiUrl", "sourceName"};
}

LibraryScreenState::LibraryScreenState(QObject *parent)
    : LibraryScreenState(commonRoles(), parent)
{}

LibraryScreenState::LibraryScreenState(QByteArrayList roles, QObject *parent)
    : ScreenState(parent)
    , m_model(std::move(roles))
{}

LibraryScreenState::~LibraryScreenState() = default;

QString LibraryScreenState::sourceTitle() const
{
    const ScreenContext *ctx = context();
    if (ctx && ctx->sources && ctx->sources->selectedSource())
        return ctx->sources->selectedSource()->name;
    return QStringLiteral("VorluTV");
}

void LibraryScreenState::ready()
{
    reload();
}

void LibraryScreenState::reload()
{
    if (isShown())
        startDetached(load());
}

QCoro::Task<void> LibraryScreenState::load()
{
    // Each load takes the next number. If load 1 is still reading when load 2 starts, load 1 finds
    // 1 against 2 and drops its rows; the loading flag then stays set until load 2 ends.
    const quint64 generation = ++m_generation;
    m_loading = true;
    Q_EMIT changed();
    const LifetimeGuard alive = guard();
    QList<QVariantMap> rows = co_await readRows();
    // A closed page is left alone; an older read that ends after a newer one is dropped.
    if (!alive || generation != m_generation)
        co_return;
    // The model is filled before the signal, so hasItems is already right when the view reads it
    // again.
    m_model.replace(std::move(rows));
    m_loading = false;
    Q_EMIT changed();
}

void LibraryScreenState::removeAt(int row)
{
    // The row is copied out before the wait, because its index may mean another entry once a
    // reload has replaced the list.
    if (isShown() && row >= 0 && row < m_model.count())
        startDetached(removeTask(m_model.row(row)));
}

QCoro::Task<void> LibraryScreenState::removeTask(QVariantMap row)
{
    const LifetimeGuard alive = guard();
    co_await removeRow(row);
    if (alive)
        reload();
}

void LibraryScreenState::confirmDelete(int row)
{
    if (isShown() && row >= 0 && row < m_model.count())
        startDetached(confirmDeleteTask(m_model.row(row)));
}

QCoro::Task<void> LibraryScreenState::confirmDeleteTask(QVariantMap row)
{
    const LifetimeGuard alive = guard();
    const QString text = deleteQuestion(row.value(QStringLiteral("vodName")).toString());
    const bool yes = co_await confirm(QStringLiteral("ئۆچۈرۈشنى جەزملەش"), text);
    if (!alive || !yes)
        co_return;
    // The deletion takes its own guard and does the reload, so nothing is left to do here.
    co_await removeTask(row);
}

void LibraryScreenState::confirmClear()
{
    if (isShown())
        startDetached(confirmClearTask());
}

QCoro::Task<void> LibraryScreenState::confirmClearTask()
{
    const LifetimeGuard alive = guard();
    const bool yes = co_await confirm(QStringLiteral("تازىلاشنى جەزملەش"), clearQuestion());
    if (!alive || !yes)
        co_return;
    co_await clearStore();
    if (alive)
        reload();
}

QCoro::Task<bool> LibraryScreenState::confirm(QString title, QString text)
{
    ScreenNavigator *navigator = context()->navigator;
    // With no navigator the question can't be asked, and the answer counts as no, so nothing is
    // deleted.
    if (!navigator)
        co_return false;
    const QUrl dialog = screenFile(ScreenFile::LibraryConfirmDialog);
    QVariantMap properties;
    properties.insert(QStringLiteral("heading"), title);
    properties.insert(QStringLiteral("body"), text);
    const RouteOptions options{
        .kind = Route::Kind::Dialog, .name = QStringLiteral("confirm"), .context = context()};
    const QVariant answer = co_await navigator->openForResult(dialog, properties, options);
    // An invalid result converts to false, so only an explicit yes lets the change go ahead.
    co_return answer.toBool();
}

void LibraryScreenState::openAt(int row)
{
    if (isShown() && row >= 0 && row < m_model.count())
        startDetached(openTask(m_model.row(row)));
}

QCoro::Task<void> LibraryScreenState::openTask(QVariantMap row)
{
    const auto text = [&row](const char *key) { return row.value(QLatin1String(key)).toString(); };
    const VodModel vod = VodModel::fromMinimal(text("vodId"), text("vodName"), text("vodPic"),
                                               text("sourceApiUrl"), text("sourceName"));
    const LifetimeGuard alive = guard();
    co_await openDetailScreen(*context(), vod, 0, 0);
    // The wait lasts until the detail page closes; the stay there may have changed the stored
    // entries.
    if (alive)
        reload();
}

void LibraryScreenState::openSearch()
{
    if (isShown())
        pushScreenPage(*context(), ScreenPage::Search);
}

void LibraryScreenState::openProfile()
{
    if (isShown())
        pushScreenPage(*context(), ScreenPage::Profile);
}

} // namespace vorlu
