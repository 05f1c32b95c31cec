/*
 * Supplies the shared library page with the watch history and carries its changes back to the
 * history store. Each row has the common fields plus an episode title and a watch time already
 * turned into text. The base class runs these hooks and reloads after a change; without a history
 * store a read is empty and the changes do nothing.
 */
#include "screens/library/history_screen.h"

#include "screens/shared/time_text.h"
#include "stores/history_service.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

namespace {

// These names must match the keys that readRows() fills in: the common five first, then the two
// that only history shows.
QByteArrayList historyRoles()
{
    return {"vodId", "vodName", "vodPic", "sourceApiUrl", "sourceName", "episodeTitle", "watchTime"};
}

} // namespace

HistoryScreenState::HistoryScreenState(QObject *parent)
    : LibraryScreenState(historyRoles(), parent)
{}

QCoro::Task<QList<QVariantMap>> HistoryScreenState::readRows()
{
    QList<QVariantMap> rows;
    HistoryService *store = context()->history;
    if (!store)
        co_return rows;
    const QList<HistoryItem> items = co_await store->getHistory();
    for (const HistoryItem &h : items)
        rows.append({{QStringLiteral("vodId"), h.vodId},
                     {QStringLiteral("vodName"), h.vodName},
                     {QStringLiteral("vodPic"), h.vodPic},
                     {QStringLiteral("sourceApiUrl"), h.sourceApiUrl},
                     {QStringLiteral("sourceName"), h.sourceName},
                     {QStringLiteral("episodeTitle"), h.episodeTitle},
                     {QStringLiteral("watchTime"), watchTimeText(h.watchDate())}});
    co_return rows;
}

QCoro::Task<void> HistoryScreenState::removeRow(QVariantMap row)
{
    // The lambda refers to the coroutine's own copy of the row, which lives until the coroutine
    // ends.
    const auto text = [&row](const char *key) { return row.value(QLatin1String(key)).toString(); };
    // An entry is named by id, source address and source name together.
    if (HistoryService *store = context()->history)
        co_await store->deleteHistory(text("vodId"), text("sourceApiUrl"), text("sourceName"));
}

QCoro::Task<void> HistoryScreenState::clearStore()
{
    if (HistoryService *store = context()->history)
        co_await store->clearHistory();
}

} // namespace vorlu
