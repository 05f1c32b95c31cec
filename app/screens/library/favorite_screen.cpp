/*
 * Supplies the shared library page with the stored favourites and carries its changes back to the
 * favourites store. The base class decides when to read, remove or clear, and reads again after a
 * change, so nothing here touches the list model. If the context has no favourites store, a read
 * gives an empty list and the two changes do nothing.
 */
#include "screens/library/favorite_screen.h"

#include "stores/favorite_service.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

FavoriteScreenState::FavoriteScreenState(QObject *parent)
    : LibraryScreenState(parent)
{}

QCoro::Task<QList<QVariantMap>> FavoriteScreenState::readRows()
{
    QList<QVariantMap> rows;
    FavoriteService *store = context()->favorites;
    if (!store)
        co_return rows;
    const QList<FavoriteItem> items = co_await store->getFavorites();
    // Rows keep the order in which the store returns them; nothing is sorted here.
    for (const FavoriteItem &f : items)
        rows.append({{QStringLiteral("vodId"), f.vodId},
                     {QStringLiteral("vodName"), f.vodName},
                     {QStringLiteral("vodPic"), f.vodPic},
                     {QStringLiteral("sourceApiUrl"), f.sourceApiUrl},
                     {QStringLiteral("sourceName"), f.sourceName}});
    co_return rows;
}

QCoro::Task<void> FavoriteScreenState::removeRow(QVariantMap row)
{
    // The id alone picks the entry; the row's source fields are not used.
    if (FavoriteService *store = context()->favorites)
        co_await store->removeFavorite(row.value(QStringLiteral("vodId")).toString());
}

QCoro::Task<void> FavoriteScreenState::clearStore()
{
    if (FavoriteService *store = context()->favorites)
        co_await store->clearFavorites();
}

} // namespace vorlu
