/*
 * Drives a keyword search through a worker pool, batch by batch, and gathers the answers into
 * bursts of hits. start() resets the counters and calls searchNextBatch(), which launches the
 * runBatch() coroutine; the pool reports each source to sourceFinished(), which filters and queues
 * its rows through enqueue(). flushNow() empties that queue, called by the timer or by the end of
 * a batch. A generation number ties each answer to its batch, and raising it is what makes late
 * answers fall away.
 */
#include "screens/search/source_search_run.h"

#include "utils/clock.h"
#include "utils/logging.h"

#include <QPointer>
#include <algorithm>
#include <utility>

namespace vorlu {

QString hitKey(const VodModel &vod)
{
    // The address is part of the key, so the same title found on two sources stays as two hits.
    return vod.vodName + QLatin1Char('|') + vod.sourceApiUrl + QLatin1Char('|') + vod.vodId;
}

// The pool reads its limit from m_options, not from the moved-from parameter, so m_options must
// stay declared before m_pool.
SourceSearchRun::SourceSearchRun(Clock &clock, SourceSearchPort &port, Options options, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_options(std::move(options))
    , m_pool(clock, m_options.limitMs)
    , m_flushTimer(new ClockTimer(clock, this))
{
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(m_options.flushMs);
    connect(m_flushTimer, &ClockTimer::timeout, this, &SourceSearchRun::flushNow);
}

SourceSearchRun::~SourceSearchRun() = default;

QList<SourceModel> SourceSearchRun::participants() const
{
    return searchParticipants(m_port.sources());
}

void SourceSearchRun::start(QString keyword, QList<SourceModel> sources)
{
    // An armed flush stays armed: it finds nothing of the old run to hand over.
    voidBatch();
    m_seenKeys.clear();
    m_keyword = std::move(keyword);
    m_remaining = std::move(sources);
    m_total = int(m_remaining.size());
    m_done = 0;
    m_failed = 0;
    // searchNextBatch() emits changed() itself when it starts. With no sources it returns false in
    // silence, and the reset counters are announced here.
    if (!searchNextBatch())
        Q_EMIT changed();
}

bool SourceSearchRun::searchNextBatch()
{
    if (m_remaining.isEmpty() || m_searching)
        return false;
    const int generation = ++m_generation;
    // With 25 sources and a batch size of 10 the batches hold 10, 10 and 5.
    const qsizetype size = m_options.batchSize > 0 ? m_options.batchSize : m_remaining.size();
    const qsizetype take = std::min<qsizetype>(size, m_remaining.size());
    QList<SourceModel> batch = m_remaining.first(take);
    m_remaining.remove(0, take);
    m_searching = true;
    Q_EMIT changed();
    startDetached(runBatch(generation, std::move(batch)));
    return true;
}

void SourceSearchRun::cancel()
{
    voidBatch();
    // Nothing is left to hand over; the timer must not outlive the owner's clock either.
    m_flushTimer->stop();
}

void SourceSearchRun::voidBatch()
{
    // Workers take no further source; answers in flight are dropped.
    ++m_generation;
    m_pool.cancel();
    m_pending.clear();
    m_searching = false;
}

QCoro::Task<void> SourceSearchRun::runBatch(int generation, QList<SourceModel> batch)
{
    // The run may be destroyed during the wait, so members are touched only after this pointer is
    // checked.
    const QPointer<SourceSearchRun> self(this);
    QCoro::Task<bool> run = m_pool.runKeyword(
        m_port, m_keyword, std::move(batch),
        [this, generation](const SourceModel &source, std::optional<QList<VodModel>> rows) {
            sourceFinished(generation, source, rows);
        });
    co_await std::move(run);
    if (!self)
        co_return;
    flushNow();
    // An older batch's end leaves the spinner to the newer one.
    if (m_generation == generation) {
        m_searching = false;
        Q_EMIT changed();
    }
}

void SourceSearchRun::sourceFinished(int generation, const SourceModel &source,
                                     const std::optional<QList<VodModel>> &rows)
{
    // Comes first so that a voided batch changes neither the counters nor the queue of the newer
    // one.
    if (m_generation != generation)
        return;
    // An empty list is an answer without hits; only a missing list counts as failed.
    if (rows) {
        try {
            enqueue(source, *rows);
        } catch (...) {
            // The source still counts as finished.
        }
        // A running timer is not restarted, otherwise steady answers would keep pushing the
        // hand-over back.
        if (!m_pending.isEmpty() && !m_flushTimer->isActive())
            m_flushTimer->start();
    } else {
        ++m_failed;
    }
    ++m_done;
    Q_EMIT changed();
}

void SourceSearchRun::enqueue(const SourceModel &source, const QList<VodModel> &rows)
{
    for (const VodModel &row : rows) {
        if (m_options.filter && !m_options.filter(m_keyword, row))
            continue;
        VodModel hit = row;
        hit.sourceName = source.name;
        hit.sourceApiUrl = source.api;
        const QString key = hitKey(hit);
        if (m_seenKeys.contains(key))
            continue;
        m_seenKeys.insert(key);
        m_pending.append(std::move(hit));
    }
}

void SourceSearchRun::flushNow()
{
    if (m_pending.isEmpty())
        return;
    // Emptied before the signal, so a slot that leads back here finds nothing to send twice.
    const QList<VodModel> hits = std::exchange(m_pending, {});
    Q_EMIT hitsReady(hits);
}

} // namespace vorlu
