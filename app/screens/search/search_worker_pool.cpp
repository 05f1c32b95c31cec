/*
 * Searches many sources at once with a bounded number of workers. runKeyword() splits the sources
 * and calls run(), which voids the previous token and starts the workers; a source then passes
 * through runOne(), which reports it to the finished callback unless the token was voided
 * meanwhile. The token and RunShared are held by shared pointers in the coroutines, so a run can
 * wind down after the pool is gone, provided the clock still lives.
 */
#include "screens/search/search_worker_pool.h"

#include "catalogue/catalogue_api.h"
#include "providers/source_provider.h"
#include "scripting/script_cache_api.h"
#include "utils/clock.h"
#include "utils/race_timeout.h"
#include "widgets/kit/screen_context.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vorlu {

// ---- ContextSearchPort -------------------------------------------------------------------

namespace {

QCoro::Task<QList<VodModel>> searchThrough(CatalogueApi *catalogue, QString api, QString keyword,
                                           SourceModel source)
{
    // A missing catalogue is an empty answer, not an error, so the callback receives an empty list
    // rather than none.
    if (!catalogue)
        co_return QList<VodModel>();
    const CatalogueResult<QList<VodModel>> answer
        = co_await catalogue->searchSource(std::move(api), std::move(keyword), std::move(source));
    if (!answer.ok())
        throw std::runtime_error(answer.error.toStdString()); // the run counts the source as failed
    QList<VodModel> rows = answer.value;
    co_return rows;
}

} // namespace

QList<SourceModel> ContextSearchPort::sources() const
{
    return m_context.sources ? m_context.sources->sources() : QList<SourceModel>();
}

bool ContextSearchPort::isJsSource(const SourceModel &source) const
{
    return m_context.scripts && m_context.scripts->isJsSource(source);
}

QCoro::Task<QList<VodModel>> ContextSearchPort::searchSource(QString api, QString keyword, SourceModel source)
{
    // The catalogue client outlives the port; the port may go while the search runs.
    return searchThrough(m_context.catalogue, std::move(api), std::move(keyword), std::move(source));
}

QList<SourceModel> searchParticipants(const QList<SourceModel> &sources)
{
    QList<SourceModel> out;
    for (const SourceModel &source : sources) {
        if (source.searchable != 0 && !source.api.isEmpty())
            out.append(source);
    }
    return out;
}

// ---- SearchWorkerPool --------------------------------------------------------------------

struct SearchWorkerPool::RunToken
{
    // Never reset: each run gets its own token, so a late worker of an old run cannot mistake the
    // new run for its own.
    bool voided = false;
    bool ended = false;
};

namespace {

// What the workers of one run share; owned by the run's coroutines, never by the pool.
struct RunShared
{
    Clock &clock;
    qint64 limitMs;
    QList<SourceModel> web;
    QList<SourceModel> scripts;
    SearchWorkerPool::Search search;
    SearchWorkerPool::Finished finished;
    qsizetype cursor = 0;
};

// A template because RunToken is private to the pool and these free functions cannot name it; the
// type is deduced from the argument.
template<typename Token>
QCoro::Task<void> runOne(std::shared_ptr<Token> token, std::shared_ptr<RunShared> run, SourceModel source)
{
    if (token->voided)
        co_return;
    std::optional<QList<VodModel>> rows;
    try {
        QCoro::Task<QList<VodModel>> search = run->search(source);
        std::optional<QList<VodModel>> answer
            = co_await raceTimeout(run->clock, std::move(search), run->limitMs);
        rows = std::move(answer);
    } catch (...) {
        rows.reset(); // a failed search counts as ended without rows
    }
    if (token->voided)
        co_return; // a voided run's answer is dropped unseen
    // Outside the try block, so an exception from the callback is not taken for a failed search.
    run->finished(source, std::move(rows));
}

template<typename Token>
QCoro::Task<void> webWorker(std::shared_ptr<Token> token, std::shared_ptr<RunShared> run)
{
    for (;;) {
        if (token->voided)
            co_return;
        // Read and advanced with no wait between: each source goes to exactly one worker.
        const qsizetype i = run->cursor++;
        // With 6 sources and 4 workers, indexes 0 to 3 go out first, whichever workers are free
        // next take 4 and 5, and an index of 6 or more ends its worker.
        if (i >= run->web.size())
            co_return;
        co_await runOne(token, run, run->web.at(i));
    }
}

template<typename Token>
QCoro::Task<void> scriptWorker(std::shared_ptr<Token> token, std::shared_ptr<RunShared> run)
{
    for (qsizetype i = 0; i < run->scripts.size(); ++i) {
        if (token->voided)
            co_return;
        co_await runOne(token, run, run->scripts.at(i));
    }
}

template<typename Token>
QCoro::Task<bool> runWorkers(std::shared_ptr<Token> token, std::shared_ptr<RunShared> run)
{
    std::vector<QCoro::Task<void>> workers;
    const qsizetype webWorkers = std::min<qsizetype>(SearchWorkerPool::kMaxWebWorkers, run->web.size());
    for (qsizetype i = 0; i < webWorkers; ++i)
        workers.push_back(webWorker(token, run));
    workers.push_back(scriptWorker(token, run));
    // QCoro tasks start as soon as they are created, so the workers are already under way here and
    // awaiting them in turn does not serialise them.
    for (QCoro::Task<void> &worker : workers)
        co_await std::move(worker);
    // From here isRunning() is false even though m_token may still point at this run's token.
    token->ended = true;
    co_return !token->voided;
}

} // namespace

SearchWorkerPool::SearchWorkerPool(Clock &clock, qint64 limitMs)
    : m_clock(clock)
    , m_limitMs(limitMs)
{}

SearchWorkerPool::~SearchWorkerPool()
{
    cancel();
}

QCoro::Task<bool> SearchWorkerPool::run(QList<SourceModel> web, QList<SourceModel> scripts, Search search,
                                        Finished finished)
{
    cancel();
    m_token = std::make_shared<RunToken>();
    auto shared = std::make_shared<RunShared>(RunShared{
        m_clock, m_limitMs, std::move(web), std::move(scripts), std::move(search), std::move(finished)});
    // run() is no coroutine itself: the returned task holds only the two shared pointers, never
    // the pool.
    return runWorkers(m_token, std::move(shared));
}

QCoro::Task<bool> SearchWorkerPool::runKeyword(SourceSearchPort &port, QString keyword,
                                               QList<SourceModel> sources, Finished finished)
{
    QList<SourceModel> web, scripts;
    for (const SourceModel &source : sources)
        (port.isJsSource(source) ? scripts : web).append(source);
    // The lambda outlives this call, so it captures the port's address and its own copy of the
    // keyword.
    SourceSearchPort *p = &port;
    return run(
        std::move(web), std::move(scripts),
        [p, keyword](SourceModel source) { return p->searchSource(source.api, keyword, source); },
        std::move(finished));
}

void SearchWorkerPool::cancel()
{
    if (m_token)
        m_token->voided = true;
    // Workers hold their own pointers to the token, so they still see voided after this reset.
    m_token.reset();
}

bool SearchWorkerPool::isRunning() const
{
    return m_token && !m_token->voided && !m_token->ended;
}

} // namespace vorlu
