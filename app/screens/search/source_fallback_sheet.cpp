/*
 * Opens a dialog route and awaits its result, and holds the state behind that dialog. The state
 * builds a SourceSearchRun in ready(), starts it after the first frame, and reads its progress
 * straight from the run, so the getters answer false or 0 until the run exists. Hits come back
 * through hitsReady into mergeHits, which weaves them into m_results without moving the rows on
 * show. Both that merge and the run's own progress end in changed(), which makes the bound texts
 * read again.
 */
#include "screens/search/source_fallback_sheet.h"

#include "models/title_match.h"
#include "navigation/navigator.h"
#include "screens/search/source_search_run.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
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
    RouteOptions options{
        .kind = Route::Kind::Dialog, .name = QStringLiteral("sourceFallback"), .context = &context};
    QCoro::Task<QVariant> opened = context.navigator->openForResult(
        screenFile(ScreenFile::SourceFallbackSheet), std::move(properties), std::move(options));
    const QVariant result = co_await std::move(opened);
    // A dialog closed without a pick gives a variant that holds no VodModel, and that becomes
    // nullopt here.
    if (!result.canConvert<VodModel>())
        co_return std::nullopt;
    VodModel picked = result.value<VodModel>();
    co_return picked;
}

SourceFallbackSearch::SourceFallbackSearch(QObject *parent)
    : ScreenState(parent)
{}

SourceFallbackSearch::~SourceFallbackSearch() = default;

// Starts no search by itself. The run takes its own copy of the keyword in startSearch(), while
// mergeHits() compares titles with the value held when the hits arrive.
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

bool SourceFallbackSearch::searching() const
{
    return m_run && m_run->searching();
}

int SourceFallbackSearch::total() const
{
    return m_run ? m_run->total() : 0;
}

int SourceFallbackSearch::done() const
{
    return m_run ? m_run->done() : 0;
}

bool SourceFallbackSearch::hasRemaining() const
{
    return m_run && m_run->hasRemaining();
}

QString SourceFallbackSearch::titleText() const
{
    // The isolate keeps a keyword of the other writing direction from reordering the quotes and
    // words around it.
    return QStringLiteral("«") + Bidi::isolate(m_keyword) + QStringLiteral("» باشقا مەنبەدىن ئىزدەش");
}

QString SourceFallbackSearch::statusText() const
{
    // With 25 sources and the first ten finished this reads 10/25. Failed sources count as done
    // too.
    const QString counts = QString::number(done()) + QLatin1Char('/') + QString::number(total());
    if (searching())
        return QStringLiteral("ئىزدەۋاتىدۇ… ") + counts + QStringLiteral(" مەنبە");
    return QString::number(m_results.count()) + QStringLiteral(" نەتىجە · ") + counts
           + QStringLiteral(" مەنبە تەكشۈرۈلدى");
}

QString SourceFallbackSearch::moreText() const
{
    // The difference includes sources of a batch still in progress: with 25 in total and 4 done it
    // says 21, although only 15 wait for a later batch.
    return QStringLiteral("يەنە ") + QString::number(total() - done()) + QStringLiteral(" مەنبەدىن ئىزدەش");
}

QString SourceFallbackSearch::emptyText() const
{
    // Asked before hasRemaining(), since sources can remain while a batch is still running and the
    // text would then speak of a finished part.
    if (searching())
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
    // An empty name means there is no current source, so nothing matches. Otherwise both address
    // and name must agree, which keeps two sources sharing one address apart.
    return !m_currentName.isEmpty() && source.api == m_currentApi && source.name == m_currentName;
}

bool SourceFallbackSearch::isCurrentByVod(const VodModel &vod) const
{
    // Compares the fields the run stamps on each hit from its source, so the answer agrees with
    // isCurrent() for that source.
    return !m_currentName.isEmpty() && vod.sourceApiUrl == m_currentApi && vod.sourceName == m_currentName;
}

int SourceFallbackSearch::episodeCount(const VodModel &vod)
{
    return vod.playUrls.isEmpty() ? 0 : vod.playUrls.first().count();
}

void SourceFallbackSearch::ready()
{
    ScreenContext &ctx = *context();
    // Without both, m_run stays null, and the methods that use it check for that.
    if (!ctx.clock || !ctx.searchPort)
        return;
    SourceSearchRun::Options options;
    options.limitMs = kSearchLimitMs;
    options.flushMs = kFlushMs;
    options.batchSize = kBatchSize;
    // Captures nothing and takes the keyword from the run, so a hit is judged by the keyword being
    // searched and not by a later setKeyword().
    options.filter
        = [](const QString &keyword, const VodModel &hit) { return isRelatedTitle(hit.vodName, keyword); };
    m_run = new SourceSearchRun(*ctx.clock, *ctx.searchPort, std::move(options), this);
    connect(m_run, &SourceSearchRun::hitsReady, this, &SourceFallbackSearch::mergeHits);
    connect(m_run, &SourceSearchRun::changed, this, &SourceFallbackSearch::changed);
}

void SourceFallbackSearch::afterFirstFrame()
{
    startSearch();
}

void SourceFallbackSearch::disposing()
{
    // Drops hits not yet handed over and voids answers still on their way, so none of them reaches
    // mergeHits() afterwards.
    if (m_run)
        m_run->cancel();
}

void SourceFallbackSearch::startSearch()
{
    if (!isShown() || !m_run)
        return;
    // Read anew on each start. For sources A, B, C with B current the partition below gives A, C,
    // B, so B is searched in the last batch.
    QList<SourceModel> sources = m_run->participants();
    // The source being left goes last; the others keep their order.
    std::stable_partition(sources.begin(), sources.end(),
                          [this](const SourceModel &source) { return !isCurrent(source); });
    m_run->start(m_keyword, std::move(sources));
}

void SourceFallbackSearch::searchNextBatch()
{
    if (isShown() && m_run)
        m_run->searchNextBatch();
}

void SourceFallbackSearch::emptyAction()
{
    if (hasRemaining())
        searchNextBatch();
    else
        startSearch();
}

// Takes one burst of new hits. Example: A (same title, 10 episodes) and B (other title, 5) are
// shown, and C (same title, 20) and D (other title, 8) arrive. The sort gives C, A, D, B, so C
// goes in at 0 and D at 2, while A and B are never removed or moved.
void SourceFallbackSearch::mergeHits(const QList<VodModel> &hits)
{
    if (!isShown() || hits.isEmpty())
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
    // The marks are worked out once, on arrival, and stay with the row. Later merges sort by the
    // stored mark.
    for (const VodModel &hit : hits)
        merged.append({{hit, isSameTitle(hit.vodName, m_keyword), isCurrentByVod(hit)}, true});
    // Must stay a stable sort with the order used for the earlier merges. The shown rows are
    // already in that order, so they keep their sequence, which the insertion pass below relies
    // on.
    std::stable_sort(merged.begin(), merged.end(), [](const Entry &a, const Entry &b) {
        if (a.row.exact != b.row.exact)
            return a.row.exact;
        return episodeCount(a.row.vod) > episodeCount(b.row.vod);
    });
    // The rows shown keep their order; each run of new rows between them is one insertion.
    int at = 0;
    QList<VodListModel::Row> run;
    for (const Entry &entry : std::as_const(merged)) {
        // New rows are collected until a shown row follows them.
        if (entry.fresh) {
            run.append(entry.row);
            continue;
        }
        if (!run.isEmpty()) {
            m_results.insert(at, run);
            // Steps past the rows just inserted, so that `at` again points at the shown row being
            // visited.
            at += int(run.size());
            run.clear();
        }
        ++at;
    }
    // New rows that sort after the last shown one. An empty run changes nothing.
    m_results.insert(at, run);
    Q_EMIT changed();
}

} // namespace vorlu
