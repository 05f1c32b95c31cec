/*
 * Fills one list of titles in a detached coroutine: the sources are loaded first, the selected one
 * is made current, then page 1 is fetched. The names shown and the title opened come from that
 * same list, so a row's index fits both.
 */
#include "screens/home/home_placeholder.h"

#include "catalogue/catalogue_api.h"
#include "providers/source_provider.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

QStringList HomePlaceholderState::titleNames() const
{
    QStringList names;
    for (const VodModel &vod : m_titles)
        names << vod.vodName;
    return names;
}

void HomePlaceholderState::open(int index)
{
    if (index >= 0 && index < m_titles.size() && isShown())
        context()->openDetailScreen(QVariant::fromValue(m_titles.at(index)), 0, 0);
}

void HomePlaceholderState::ready()
{
    startDetached(load());
}

QCoro::Task<void> HomePlaceholderState::load()
{
    ScreenContext &ctx = *context();
    if (!ctx.sources || !ctx.catalogue)
        co_return;
    SourceProvider *sources = ctx.sources;
    CatalogueApi *catalogue = ctx.catalogue;
    const LifetimeGuard alive = guard();
    co_await sources->loadSources();
    if (!alive || !sources->selectedSource())
        co_return;
    catalogue->setCurrentSource(*sources->selectedSource());
    const CatalogueResult<QList<VodModel>> page = co_await catalogue->getList(1);
    // The guard is tested before the member is written, as the page may have gone during the wait.
    // A failed answer keeps the old list and emits nothing.
    if (!alive || page.failed)
        co_return;
    m_titles = page.value;
    Q_EMIT changed();
}

} // namespace vorlu
