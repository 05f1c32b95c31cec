// The search over many content sources that the fallback dialog and the search screen share:
// the port they search through, and the pool that runs one run of it (min(4, n) catalogue
// workers on one shared cursor beside one script worker that takes the script sources one by
// one), each search bounded by a time limit on the owner's clock. A run has a token: a newer
// run or cancel() voids it, after which its workers take no further source and answers still
// in flight are dropped without touching anything. GUI-thread only.
#pragma once

#include "models/source_model.h"
#include "models/vod_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class ScreenContext;

// What a search over sources needs of the services: the source list, which source is a
// script, and one source's first search page (throws when the source failed; the pool counts
// that source as ended without rows).
class SourceSearchPort
{
public:
    virtual ~SourceSearchPort() = default;
    virtual QList<SourceModel> sources() const = 0;
    virtual bool isJsSource(const SourceModel &source) const = 0;
    virtual QCoro::Task<QList<VodModel>> searchSource(QString api, QString keyword, SourceModel source) = 0;
};

// The port over a screen context: its source provider, script service and catalogue client,
// read at each call. A member the context lacks reads as no sources, no scripts, no rows. The
// composition root sets one as the context's search port.
class ContextSearchPort final : public SourceSearchPort
{
public:
    explicit ContextSearchPort(const ScreenContext &context)
        : m_context(context)
    {}
    QList<SourceModel> sources() const override;
    bool isJsSource(const SourceModel &source) const override;
    QCoro::Task<QList<VodModel>> searchSource(QString api, QString keyword, SourceModel source) override;

private:
    const ScreenContext &m_context;
};

// The sources a search takes part with: searchable ones with an address, in list order.
QList<SourceModel> searchParticipants(const QList<SourceModel> &sources);

class SearchWorkerPool
{
public:
    static constexpr int kMaxWebWorkers = 4;

    // One source's search; the pool awaits it within its limit.
    using Search = std::function<QCoro::Task<QList<VodModel>>(SourceModel source)>;
    // A source of the current run has ended: its rows, or none after an error or the time
    // limit. Called only while the run is current.
    using Finished = std::function<void(const SourceModel &source, std::optional<QList<VodModel>> rows)>;

    // `clock` outlives every run (the owner's clock).
    SearchWorkerPool(Clock &clock, qint64 limitMs);
    ~SearchWorkerPool();

    SearchWorkerPool(const SearchWorkerPool &) = delete;
    SearchWorkerPool &operator=(const SearchWorkerPool &) = delete;

    qint64 limitMs() const { return m_limitMs; }

    // Starts a run over `web` and `scripts` (each in search order), voiding the one before.
    // Completes once every worker of the run has ended, answering whether the run is still
    // current; the task never touches the pool, so it may outlive it.
    QCoro::Task<bool> run(QList<SourceModel> web, QList<SourceModel> scripts, Search search,
                          Finished finished);
    // run() of `keyword` over `sources` through `port`: split by kind in list order, each
    // searched through the port (which must live while the run starts searches).
    QCoro::Task<bool> runKeyword(SourceSearchPort &port, QString keyword, QList<SourceModel> sources,
                                 Finished finished);
    // Voids the current run, if any.
    void cancel();
    // A run is current and has not ended.
    bool isRunning() const;

private:
    struct RunToken;

    Clock &m_clock;
    qint64 m_limitMs;
    std::shared_ptr<RunToken> m_token;
};

} // namespace vorlu
