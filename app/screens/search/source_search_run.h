// One keyword searched over many sources, as the search page and the fallback dialog both do:
// the sources go to the worker pool a batch at a time, each hit is stamped with the source that
// found it, kept if the filter keeps it and not seen before in this run (by hitKey), and handed
// over in bursts (the first new hit arms a short timer; a batch's end hands over at once). A new
// batch, a new run or cancel() voids the batch before: its late answers are dropped unseen.
// GUI-thread only; owned by its state, which it outlives in no search it starts.
#pragma once

#include "screens/search/search_worker_pool.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class ClockTimer;

// A hit's identity once stamped with its source: vodName|sourceApiUrl|vodId, unchanged.
QString hitKey(const VodModel &vod);

class SourceSearchRun : public QObject
{
    Q_OBJECT
public:
    // Whether a hit of the search for `keyword` is kept (read before stamping).
    using Filter = std::function<bool(const QString &keyword, const VodModel &hit)>;

    struct Options
    {
        // One source's time limit.
        qint64 limitMs = 0;
        // From the first new hit to its hand-over.
        qint64 flushMs = 0;
        // Sources per batch; 0: all in one.
        int batchSize = 0;
        // None: every hit is kept.
        Filter filter;
    };

    // `clock` and `port` outlive the run.
    SourceSearchRun(Clock &clock, SourceSearchPort &port, Options options, QObject *parent = nullptr);
    ~SourceSearchRun() override;

    // The port's sources that take part in a search, in list order.
    QList<SourceModel> participants() const;

    // A new run of `keyword` over `sources` (in search order), voiding the one before, with
    // nothing seen yet; its first batch starts at once.
    void start(QString keyword, QList<SourceModel> sources);
    // The run's next batch; false while one is searched or when none remain.
    bool searchNextBatch();
    // Voids the current batch and stops the flush timer; hits not handed over yet are dropped.
    void cancel();

    QString keyword() const { return m_keyword; }
    // A batch of the current run is being searched.
    bool searching() const { return m_searching; }
    int total() const { return m_total; }
    int done() const { return m_done; }
    // Sources of the current run that ended without an answer (an error or the time limit).
    int failed() const { return m_failed; }
    bool hasRemaining() const { return !m_remaining.isEmpty(); }

Q_SIGNALS:
    // New hits of the current run, stamped, in arrival order.
    void hitsReady(const QList<VodModel> &hits);
    // searching, total, done, failed or the remaining sources changed.
    void changed();

private:
    void voidBatch();
    QCoro::Task<void> runBatch(int generation, QList<SourceModel> batch);
    void sourceFinished(int generation, const SourceModel &source,
                        const std::optional<QList<VodModel>> &rows);
    void enqueue(const SourceModel &source, const QList<VodModel> &rows);
    void flushNow();

    SourceSearchPort &m_port;
    Options m_options;
    SearchWorkerPool m_pool;
    ClockTimer *m_flushTimer = nullptr;

    QString m_keyword;
    QList<SourceModel> m_remaining;
    QSet<QString> m_seenKeys;
    QList<VodModel> m_pending;
    int m_generation = 0;
    int m_total = 0;
    int m_done = 0;
    int m_failed = 0;
    bool m_searching = false;
};

} // namespace vorlu
