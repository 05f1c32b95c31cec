// The search over sources that the search page and the fallback dialog share, on virtual time
// with a scripted port: which hits are handed over (stamped, once per key, through the
// filter), when (the flush timer and the batch's end), the batches, and the generations (a
// late answer of a voided batch changes nothing).
#include "fake_clock.h"
#include "fake_search_port.h"
#include "screens/search/source_search_run.h"
#include "scripted_sources.h"

#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

using scripted::apiOf;
using scripted::row;
using scripted::source;

// Rows written as "name#id", separated by ';'.
QList<VodModel> rowsOf(const QString &spec)
{
    QList<VodModel> rows;
    for (const QString &r : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        rows.append(row(r.section(QLatin1Char('#'), 0, 0), r.section(QLatin1Char('#'), 1, 1)));
    return rows;
}

// Keeps the titles that contain the keyword.
bool containsKeyword(const QString &keyword, const VodModel &hit)
{
    return hit.vodName.contains(keyword);
}

struct Fixture
{
    static constexpr qint64 kFlushMs = 120;
    static constexpr qint64 kLimitMs = 5000;

    FakeClock clock;
    FakeSearchPort port{clock};
    std::unique_ptr<SourceSearchRun> run;
    qint64 start = clock.monotonicMs();
    // Each hand-over: its time and its hits as "name#id@source".
    QList<std::pair<qint64, QStringList>> handed;
    QList<VodModel> hits;

    explicit Fixture(int batchSize = 0, SourceSearchRun::Filter filter = {})
    {
        SourceSearchRun::Options options;
        options.limitMs = kLimitMs;
        options.flushMs = kFlushMs;
        options.batchSize = batchSize;
        options.filter = std::move(filter);
        run = std::make_unique<SourceSearchRun>(clock, port, std::move(options));
        QObject::connect(run.get(), &SourceSearchRun::hitsReady, [this](const QList<VodModel> &batch) {
            QStringList names;
            for (const VodModel &vod : batch)
                names << vod.vodName + QLatin1Char('#') + vod.vodId + QLatin1Char('@') + vod.sourceName;
            handed.append({now(), names});
            hits += batch;
        });
    }

    // Sources named <prefix>0, <prefix>1, … answering `delay` ms late (hanging when negative).
    QList<SourceModel> addSources(int count, qint64 delay, const QString &prefix = QStringLiteral("S"))
    {
        QList<SourceModel> added;
        for (int i = 0; i < count; ++i) {
            const SourceModel s = source(prefix + QString::number(i));
            port.list.append(s);
            port.answers[s.api].delayMs = std::max<qint64>(delay, 0);
            port.answers[s.api].hangs = delay < 0;
            added.append(s);
        }
        return added;
    }

    // Awaiters resume through queued calls: delivered after each millisecond.
    static void deliver() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    void advance(qint64 ms)
    {
        deliver();
        for (qint64 i = 0; i < ms; ++i) {
            clock.advance(1);
            deliver();
        }
    }
    qint64 now() const { return clock.monotonicMs() - start; }
    QStringList allHanded() const
    {
        QStringList out;
        for (const auto &[at, names] : handed)
            out += names;
        return out;
    }
};

} // namespace

class TstSourceSearchRun : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void hits_data();
    void hits();
    void newRunSeesAllAgain();
    void handOverTimes();
    void batches_data();
    void batches();
    void noSources();
    void lateAnswersOfAVoidedBatch();
    void cancelDropsEverything();
};

// Which hits are handed over: each stamped with the source that found it, one per key
// (name|source|id, made after stamping), only those the filter keeps, in arrival order.
void TstSourceSearchRun::hits_data()
{
    QTest::addColumn<bool>("filtered");       // keep only titles containing the keyword "Water"
    QTest::addColumn<QStringList>("answers"); // "source=rows" (see rowsOf), answering 100 ms apart
    QTest::addColumn<QStringList>("handed");

    QTest::newRow("stamped with the finder")
        << false << QStringList{"A=Dark Water#1"} << QStringList{"Dark Water#1@A"};
    QTest::newRow("the same row twice from one source: once")
        << false << QStringList{"A=Dark Water#1;Dark Water#1;Other#2"}
        << QStringList{"Dark Water#1@A", "Other#2@A"};
    QTest::newRow("the same row from two sources: once from each")
        << false << QStringList{"A=Dark Water#1", "B=Dark Water#1"}
        << QStringList{"Dark Water#1@A", "Dark Water#1@B"};
    QTest::newRow("the same name under another id: both")
        << false << QStringList{"A=Dark Water#1;Dark Water#2"}
        << QStringList{"Dark Water#1@A", "Dark Water#2@A"};
    QTest::newRow("the filter drops what it does not keep")
        << true << QStringList{"A=Dark Water#1;Bright Fire#2", "B=Fire#3;Water Lily#4"}
        << QStringList{"Dark Water#1@A", "Water Lily#4@B"};
    QTest::newRow("no filter keeps everything")
        << false << QStringList{"A=Bright Fire#2", "B=Fire#3"} << QStringList{"Bright Fire#2@A", "Fire#3@B"};
}

void TstSourceSearchRun::hits()
{
    QFETCH(bool, filtered);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, handed);

    Fixture f(0, filtered ? SourceSearchRun::Filter(containsKeyword) : SourceSearchRun::Filter());
    QList<SourceModel> sources;
    qint64 delay = 100;
    for (const QString &answer : std::as_const(answers)) {
        const SourceModel s = source(answer.section(QLatin1Char('='), 0, 0));
        sources.append(s);
        f.port.answers[s.api].rows = rowsOf(answer.section(QLatin1Char('='), 1));
        f.port.answers[s.api].delayMs = delay;
        delay += 100;
    }
    f.run->start(QStringLiteral("Water"), sources);
    f.advance(1000);
    QCOMPARE(f.allHanded(), handed);
    for (const VodModel &hit : std::as_const(f.hits))
        QCOMPARE(hit.sourceApiUrl, apiOf(hit.sourceName));
    QCOMPARE(f.run->done(), int(answers.size()));
}

// A new run starts with nothing seen: what the last run found is handed over again.
void TstSourceSearchRun::newRunSeesAllAgain()
{
    Fixture f;
    const QList<SourceModel> sources = f.addSources(1, 10);
    f.port.answers[apiOf(QStringLiteral("S0"))].rows = rowsOf(QStringLiteral("Hit#1"));
    f.run->start(QStringLiteral("hit"), sources);
    f.advance(100);
    f.run->start(QStringLiteral("hit"), sources);
    f.advance(100);
    QCOMPARE(f.allHanded(), (QStringList{"Hit#1@S0", "Hit#1@S0"}));
}

// The first new hit arms the flush: what arrives within 120 ms goes over in one burst, the
// batch's end hands over the rest at once; a source with nothing new arms nothing.
void TstSourceSearchRun::handOverTimes()
{
    Fixture f;
    QList<SourceModel> sources;
    const QList<qint64> answerAt{50, 60, 120, 250};
    for (int i = 0; i < 4; ++i) {
        const SourceModel s = source(QStringLiteral("S%1").arg(i));
        sources.append(s);
        f.port.answers[s.api].delayMs = answerAt.at(i);
        f.port.answers[s.api].rows = rowsOf(QStringLiteral("t%1#%1").arg(i));
    }
    // S0 answers nothing new at 50 ms: the timer waits for S1's hit at 60 ms.
    f.port.answers[apiOf(QStringLiteral("S0"))].rows.clear();
    f.run->start(QStringLiteral("t"), sources);
    f.advance(400);
    const QList<std::pair<qint64, QStringList>> expected{{180, {"t1#1@S1", "t2#2@S2"}}, {250, {"t3#3@S3"}}};
    QCOMPARE(f.handed, expected);
}

// A batch takes up to the batch size (0: every source); the next one starts on request only
// once the batch before has ended, until none remain; done and total count over the run.
void TstSourceSearchRun::batches_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("batchSize");
    QTest::addColumn<QList<int>>("searchedAfterEachBatch");

    QTest::newRow("23 in tens") << 23 << 10 << QList<int>{10, 20, 23};
    QTest::newRow("7 in threes") << 7 << 3 << QList<int>{3, 6, 7};
    QTest::newRow("batch larger than the list") << 5 << 10 << QList<int>{5};
    QTest::newRow("0: all in one") << 23 << 0 << QList<int>{23};
}

void TstSourceSearchRun::batches()
{
    QFETCH(int, sources);
    QFETCH(int, batchSize);
    QFETCH(QList<int>, searchedAfterEachBatch);

    Fixture f(batchSize);
    const QList<SourceModel> list = f.addSources(sources, 100);
    f.run->start(QStringLiteral("k"), list);
    for (int i = 0; i < searchedAfterEachBatch.size(); ++i) {
        if (i > 0)
            QVERIFY(f.run->searchNextBatch());
        QVERIFY(f.run->searching());
        QVERIFY(!f.run->searchNextBatch()); // refused while a batch runs
        f.advance(1000);
        QVERIFY(!f.run->searching());
        QCOMPARE(f.port.calls.size(), searchedAfterEachBatch.at(i));
        QCOMPARE(f.run->done(), searchedAfterEachBatch.at(i));
        QCOMPARE(f.run->total(), sources);
        QCOMPARE(f.run->hasRemaining(), i + 1 < searchedAfterEachBatch.size());
    }
    QVERIFY(!f.run->searchNextBatch());
    f.advance(1000);
    QCOMPARE(f.port.calls.size(), sources);
    // Sources went in list order.
    for (int i = 0; i < sources; ++i)
        QCOMPARE(f.port.calls.at(i), apiOf(QStringLiteral("S%1").arg(i)));
}

// A run without sources ends at once, announced once.
void TstSourceSearchRun::noSources()
{
    Fixture f;
    QSignalSpy changes(f.run.get(), &SourceSearchRun::changed);
    f.run->start(QStringLiteral("k"), {});
    QCOMPARE(changes.size(), 1);
    QVERIFY(!f.run->searching());
    QCOMPARE(f.run->total(), 0);
    QVERIFY(!f.run->hasRemaining());
    QVERIFY(f.port.calls.isEmpty());
}

// A new run while a batch of the old one is out: the old one's late answers are dropped
// (no hit, no count), its end leaves the new batch searching; the new run's answers count.
void TstSourceSearchRun::lateAnswersOfAVoidedBatch()
{
    Fixture f(10);
    const QList<SourceModel> old = f.addSources(2, -1, QStringLiteral("Old"));
    const QList<SourceModel> fresh = f.addSources(1, 100, QStringLiteral("New"));
    f.port.answers[apiOf(QStringLiteral("New0"))].rows = rowsOf(QStringLiteral("Fresh#2"));
    f.run->start(QStringLiteral("old"), old);
    f.advance(10);
    f.run->start(QStringLiteral("new"), fresh);
    QCOMPARE(f.run->total(), 1);
    QCOMPARE(f.run->done(), 0);
    // Both old searches answer: the old batch ends here, before the new one.
    QVERIFY(f.port.settle(apiOf(QStringLiteral("Old0")), rowsOf(QStringLiteral("Stale#1"))));
    QVERIFY(f.port.settle(apiOf(QStringLiteral("Old1")), rowsOf(QStringLiteral("Stale#3"))));
    f.advance(50);
    QVERIFY(f.run->searching());
    QCOMPARE(f.run->done(), 0);
    QVERIFY(f.handed.isEmpty());
    f.advance(100);
    QVERIFY(!f.run->searching());
    QCOMPARE(f.run->done(), 1);
    QCOMPARE(f.allHanded(), QStringList{"Fresh#2@New0"});
}

// cancel() voids the batch: hits waiting for the flush and answers still out are dropped, no
// signal follows, no further source is searched, no timer is left on the clock (the owner's
// clock may go first); the run may go while its searches are out.
void TstSourceSearchRun::cancelDropsEverything()
{
    Fixture f;
    const QList<SourceModel> sources = f.addSources(8, 100);
    for (const SourceModel &s : sources)
        f.port.answers[s.api].rows = rowsOf(s.name + QStringLiteral("#1"));
    f.port.answers[apiOf(QStringLiteral("S1"))].delayMs = 150;
    f.run->start(QStringLiteral("k"), sources);
    f.advance(110); // S0, S2, S3 answered (their hits wait for the flush), S4 to S6 taken
    QCOMPARE(f.run->done(), 3);
    QCOMPARE(f.port.calls.size(), 7);
    QSignalSpy changes(f.run.get(), &SourceSearchRun::changed);
    const int timers = f.clock.pendingCount();
    f.run->cancel();
    QVERIFY(!f.run->searching());
    QCOMPARE(f.clock.pendingCount(), timers - 1); // the flush timer; the searches out keep theirs
    f.advance(6000);
    QVERIFY(f.handed.isEmpty());
    QCOMPARE(changes.size(), 0);
    QCOMPARE(f.run->done(), 3);
    QCOMPARE(f.port.calls.size(), 7); // S1's end at 150 ms takes no S7

    Fixture g;
    const QList<SourceModel> hung = g.addSources(6, -1);
    g.run->start(QStringLiteral("k"), hung);
    g.run.reset();
    QVERIFY(g.port.settle(apiOf(QStringLiteral("S0")), rowsOf(QStringLiteral("Late#1"))));
    g.advance(Fixture::kLimitMs + 100);
    QCOMPARE(g.port.calls.size(), 4);
    QVERIFY(g.handed.isEmpty());
}

QTEST_MAIN(TstSourceSearchRun)
#include "tst_source_search_run.moc"
