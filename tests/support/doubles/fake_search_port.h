// A search port for tests of the searches over sources: the source list and the script
// sources are set by the test; each source's search answers by its script (rows after a
// delay on the given clock, a thrown error, or a hang the test settles with its own rows). Records every
// search and how many ran at once, catalogue and script apart.
#pragma once

#include "screens/search/search_worker_pool.h"
#include "utils/clock.h"
#include "utils/deferred.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <memory>
#include <stdexcept>

namespace vorlu::test {

class FakeSearchPort : public SourceSearchPort
{
public:
    struct Answer
    {
        QList<VodModel> rows;
        qint64 delayMs = 0;
        bool fails = false;
        bool hangs = false;
    };

    explicit FakeSearchPort(Clock &clock)
        : m_clock(clock)
    {}

    QList<SourceModel> list;
    QSet<QString> scriptApis;
    QHash<QString, Answer> answers; // by api; a source without one answers no rows at once
    QStringList calls;              // the api of each search, in call order
    QList<qint64> callTimes;        // the clock's time of each call
    int webInFlight = 0, scriptInFlight = 0, maxWebInFlight = 0, maxScriptInFlight = 0;
    // Hung searches by api, oldest first, to settle late.
    QHash<QString, QList<std::shared_ptr<Deferred<QList<VodModel>>>>> hung;

    // Settles the oldest unsettled hung search of `api`; false when there is none.
    bool settle(const QString &api, QList<VodModel> rows = {})
    {
        for (const auto &deferred : hung.value(api)) {
            if (!deferred->isSettled())
                return deferred->resolve(std::move(rows));
        }
        return false;
    }

    QList<SourceModel> sources() const override { return list; }
    bool isJsSource(const SourceModel &source) const override { return scriptApis.contains(source.api); }
    QCoro::Task<QList<VodModel>> searchSource(QString api, QString keyword, SourceModel source) override
    {
        Q_UNUSED(keyword)
        calls << api;
        callTimes << m_clock.monotonicMs();
        const bool script = isJsSource(source);
        int &inFlight = script ? scriptInFlight : webInFlight;
        int &max = script ? maxScriptInFlight : maxWebInFlight;
        max = std::max(max, ++inFlight);
        return answer(api, script);
    }

private:
    QCoro::Task<QList<VodModel>> answer(QString api, bool script)
    {
        const Answer a = answers.value(api);
        QList<VodModel> rows = a.rows;
        if (a.hangs) {
            auto deferred = std::make_shared<Deferred<QList<VodModel>>>();
            hung[api].append(deferred);
            QList<VodModel> settled = co_await Deferred<QList<VodModel>>::wait(deferred);
            rows = std::move(settled);
        } else if (a.delayMs > 0) {
            co_await m_clock.sleep(a.delayMs);
        }
        --(script ? scriptInFlight : webInFlight);
        if (a.fails)
            throw std::runtime_error("search failed");
        co_return rows;
    }

    Clock &m_clock;
};

} // namespace vorlu::test
