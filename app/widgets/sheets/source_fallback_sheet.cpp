/*
 * Searches other sources for a title and lets the user pick a match. The state queues the sources
 * and hands them to a worker pool in batches; each answer is filtered, stamped with its source and
 * deduplicated into a pending list, which a short timer merges into the sorted results. A
 * generation number ties answers to their batch, so those of a superseded or closed search are
 * ignored. ready() must run before a search, since it creates the pool and the port.
 */
#include "widgets/sheets/source_fallback_sheet.h"

#include "models/title_match.h"
#include "navigation/navigator.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/text_support.h"

#include <QUrl>
#include <algorithm>

namespace vorlu {

QCoro::Task<std::optional<VodModel>> showSourceFallbackSheet(ScreenContext &context, QString currentSourceApi,
                                                             QString currentSourceName, QString keyword)
{
    if (!context.navigator)
        co_return std::nullopt;
    const QVariant ctx = QVariant::fromValue(&context);
    // Built before the wait: GCC 12 mishandles braced temporaries inside a co_await.
    QVariantMap properties{{QStringLiteral("keyword"), keyword},
                           {QStringLiteral("currentSourceApi"), currentSourceApi},
                           {QStringLiteral("currentSourceName"), currentSourceName},
                           {QStringLiteral("context"), ctx}};
    QVariantMap options{{QStringLiteral("kind"), QStringLiteral("dialog")},
                        {QStringLiteral("name"), QStringLiteral("sourceFallback")},
                        {QStringLiteral("dismissible"), true},
                        {QStringLiteral("context"), ctx}};
    QCoro::Task<QVariant> opened
        = context.navigator->openForResult(QUrl(QStringLiteral("qrc:/Vorlu/Widgets/SourceFallbackSheet.qml")),
                                           std::move(properties), std::move(options));
    const QVariant result = co_await std::move(opened);
    // A dialog closed without a pick gives a result that doesn't convert to VodModel.
    if (!result.canConvert<VodModel>())
        co_return std::nullopt;
    VodModel picked = result.value<VodModel>();
    co_return picked;
}

SourceFallbackSearch::SourceFallbackSearch(QObject *parent)
    : ScreenState(parent)
{}

SourceFallbackSearch::~SourceFallbackSearch() = default;

void SourceFallbackSearch::setKeyword(const QString &keyword)
{
    if (m_keyword == keyword)
        return;
    m_keyword = keyword;
    Q_EMIT inputsChanged();
}

void SourceFallbackSearch::setCurrentSourceApi(const QString &api)
{
    if (m_currentApi == api)
        return;
    m_currentApi = api;
    Q_EMIT inputsChanged();
}

void SourceFallbackSearch::setCurrentSourceName(const QString &name)
{
    if (m_currentName == name)
        return;
    m_currentName = name;
    Q_EMIT inputsChanged();
}

QString SourceFallbackSearch::titleText() const
{
    return QStringLiteral("«") + Bidi::isolate(m_keyword) + QStringLiteral("» باشقا مەنبەدىن ئىزدەش");
}

QString SourceFallbackSearch::statusText() const
{
    // Both numbers span the whole search, not one batch: with 25 sources, the first batch ends at
    // 10/25.
    const QString counts = QString::number(m_done) + QLatin1Char('/') + QString::number(m_total);
    if (m_searching)
        return QStringLiteral("ئىزدەۋاتىدۇ… ") + counts + QStringLiteral(" مەنبە");
    return QString::number(m_results.count()) + QStringLiteral(" نەتىجە · ") + counts
           + QStringLiteral(" مەنبە تەكشۈرۈلدى");
}

QString SourceFallbackSearch::moreText() const
{
    // Counts the sources not yet answered: 25 in total with 10 done gives 15.
    return QStringLiteral("يەنە ") + QString::number(m_total - m_done) + QStringLiteral(" مەنبەدىن ئىزدەش");
}

QString SourceFallbackSearch::emptyText() const
{
    // Tested before hasRemaining(), because later batches may be queued while this one still runs.
    if (m_searching)
        return QStringLiteral("ئىزدەۋاتىدۇ، سەل ساقلاڭ…");
    if (hasRemaining())
        return QStringLiteral("بۇ بىر قىسىم مەنبەدىن تېپىلمىدى");
    return QStringLiteral("باشقا مەنبەدىن ئوخشاش فىلىم تېپىلمىدى");
}

QString SourceFallbackSearch::emptyActionText() const
{
    return hasRemaining() ? QStringLiteral("داۋاملىق ئىزدەش") : QStringLiteral("قايتا ئىزدەش");
}

bool SourceFallbackSearch::isCurrent(const SourceModel &source) const
{
    // Address and name must both match, so two sources sharing an address stay distinct. An empty
    // current name means no source is current.
    return !m_currentName.isEmpty() && source.api == m_currentApi && source.name == m_currentName;
}

bool SourceFallbackSearch::isCurrentByVod(const VodModel &vod) const
{
    // Works on rows that sourceFinished has stamped with their source's name and address.
    return !m_currentName.isEmpty() && vod.sourceApiUrl == m_currentApi && vod.sourceName == m_currentName;
}

int SourceFallbackSearch::episodeCount(const VodModel &vod)
{
    return vod.playUrls.isEmpty() ? 0 : vod.playUrls.first().count();
}

void SourceFallbackSearch::ready()
{
    ScreenContext &ctx = *context();
    m_port = searchPortFor(ctx, m_injectedPort, m_ownPort);
    // Without a clock there is no pool, and the search methods then return without doing anything.
    if (!ctx.clock)
        return;
    m_pool = std::make_unique<SearchWorkerPool>(*ctx.clock, kSearchLimitMs);
    m_flushTimer = new ClockTimer(*ctx.clock, this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushMs);
    connect(m_flushTimer, &ClockTimer::timeout, this, &SourceFallbackSearch::flushNow);
}

void SourceFallbackSearch::afterFirstFrame()
{
    startSearch();
}

void SourceFallbackSearch::disposing()
{
    // Voids the run: its workers take no further source and its answers are dropped.
    ++m_generation;
    // The generation is already raised here, so an answer arriving during the cancel counts as
    // stale.
    if (m_pool)
        m_pool->cancel();
}

// Resets the queue and the counters but keeps the shown rows and m_seenKeys, so a restart doesn't
// list the same title twice.
void SourceFallbackSearch::startSearch()
{
    if (!isShown() || !m_pool)
        return;
    QList<SourceModel> sources = searchParticipants(m_port->sources());
    // The source being left goes last; the others keep their order.
    std::stable_partition(sources.begin(), sources.end(),
                          [this](const SourceModel &source) { return !isCurrent(source); });
    m_remaining = sources;
    m_total = int(sources.size());
    m_done = 0;
    // searchNextBatch() returns while this is true, so it must be cleared first. A batch still
    // running becomes stale through the new generation.
    m_searching = false;
    if (m_remaining.isEmpty()) {
        Q_EMIT changed();
        return;
    }
    searchNextBatch();
}

void SourceFallbackSearch::searchNextBatch()
{
    if (!isShown() || !m_pool || m_remaining.isEmpty() || m_searching)
        return;
    const int generation = ++m_generation;
    // With 23 sources the batches are 10, 10 and 3.
    const qsizetype take = std::min<qsizetype>(kBatchSize, m_remaining.size());
    const QList<SourceModel> batch = m_remaining.first(take);
    // Taken off the queue before the batch starts, so hasRemaining speaks of later batches only.
    m_remaining.remove(0, take);
    m_searching = true;
    Q_EMIT changed();
    startDetached(runBatch(generation, batch));
}

void SourceFallbackSearch::emptyAction()
{
    if (hasRemaining())
        searchNextBatch();
    else
        startSearch();
}

QCoro::Task<void> SourceFallbackSearch::runBatch(int generation, QList<SourceModel> sources)
{
    const LifetimeGuard alive = guard();
    QCoro::Task<bool> run = m_pool->runKeyword(
        *m_port, m_keyword, std::move(sources),
        [this, generation](const SourceModel &source, std::optional<QList<VodModel>> rows) {
            sourceFinished(generation, source, rows);
        });
    co_await std::move(run);
    if (!alive)
        co_return;
    // Shows the rows still waiting for the timer before `searching` turns false, so the final
    // status counts them.
    flushNow();
    // A batch that has been superseded must not end the search of the newer one.
    if (m_generation == generation) {
        m_searching = false;
        Q_EMIT changed();
    }
}

// Runs once per answer from the pool. Without `rows` the source adds no titles but still counts as
// done, so the progress moves on.
void SourceFallbackSearch::sourceFinished(int generation, const SourceModel &source,
                                          const std::optional<QList<VodModel>> &rows)
{
    if (!isShown() || m_generation != generation)
        return;
    if (rows) {
        for (const VodModel &row : *rows) {
            if (!isRelatedTitle(row.vodName, m_keyword))
                continue;
            VodModel title = row;
            // Stamped before hitKey() and isCurrentByVod(), which are given the title with its
            // source filled in.
            title.sourceName = source.name;
            title.sourceApiUrl = source.api;
            const QString key = hitKey(title);
            if (m_seenKeys.contains(key))
                continue;
            m_seenKeys.insert(key);
            const bool exact = isSameTitle(title.vodName, m_keyword);
            if (exact)
                m_exactKeys.insert(key);
            // Worked out before the append, which moves `title` away.
            const bool current = isCurrentByVod(title);
            m_pending.append({std::move(title), exact, current});
        }
        flushSoon();
    }
    ++m_done;
    Q_EMIT changed();
}

// A running timer is not restarted: the first pending row fixes the flush at 120 ms, and rows
// arriving meanwhile join it. Restarting would let a steady stream of answers delay the display.
void SourceFallbackSearch::flushSoon()
{
    if (m_pending.isEmpty() || !m_flushTimer || m_flushTimer->isActive())
        return;
    m_flushTimer->start();
}

// Merges the pending rows into the model by insertions alone, so rows on screen are neither
// removed nor reset. This relies on the shown rows already following the same sort order. Called
// by the timer and at a batch's end; whichever comes second finds nothing pending and returns.
void SourceFallbackSearch::flushNow()
{
    if (!isShown() || m_pending.isEmpty())
        return;
    // Same titles first, then by episode count (highest first); ties keep their order, the
    // rows already shown before the new ones.
    struct Entry
    {
        VodListModel::Row row;
        bool fresh;
    };
    QList<Entry> merged;
    for (const VodListModel::Row &row : m_results.rows())
        merged.append({row, false});
    for (VodListModel::Row &row : m_pending)
        merged.append({std::move(row), true});
    m_pending.clear();
    std::stable_sort(merged.begin(), merged.end(), [](const Entry &a, const Entry &b) {
        if (a.row.exact != b.row.exact)
            return a.row.exact;
        return episodeCount(a.row.vod) > episodeCount(b.row.vod);
    });
    // The rows shown keep their order; each run of new rows between them is one insertion.
    int at = 0;
    // Example: shown A, B and new X, Y, Z sorted as X A Y Z B. X goes in at 0, A moves `at` to 2,
    // Y and Z go in at 2, and B moves `at` from 4 to 5.
    QList<VodListModel::Row> run;
    for (const Entry &entry : std::as_const(merged)) {
        if (entry.fresh) {
            run.append(entry.row);
            continue;
        }
        if (!run.isEmpty()) {
            m_results.insert(at, run);
            at += int(run.size());
            run.clear();
        }
        ++at;
    }
    // New rows sorted after the last shown one; on the first flush that is the whole list.
    m_results.insert(at, run);
    Q_EMIT changed();
}

} // namespace vorlu
