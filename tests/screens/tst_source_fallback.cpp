// The fallback search over other sources on virtual time with a scripted search port: batches
// of ten, the worker pool's limits and time limit, the texts, the results' de-duplication and
// order, the 120 ms merge, the void run after closing, and the dialog's result.
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_search_port.h"
#include "screens/search/source_fallback_sheet.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

const QString kKeyword = QStringLiteral("Dark Water");

QString apiOf(const QString &name)
{
    return QStringLiteral("http://") + name.toLower() + QStringLiteral(".test/api");
}

SourceModel source(const QString &name, int searchable = 1)
{
    SourceModel s;
    s.key = name;
    s.name = name;
    s.api = apiOf(name);
    s.searchable = searchable;
    return s;
}

VodModel title(const QString &name, const QString &id, int episodes = 1, const QString &remarks = {})
{
    VodModel vod(id, name, QString());
    vod.remarks = remarks;
    PlaySource line;
    line.name = QStringLiteral("line");
    for (int i = 0; i < episodes; ++i)
        line.urls.append(
            {QString::number(i + 1), QStringLiteral("http://media.test/%1/%2.m3u8").arg(id).arg(i)});
    vod.playUrls = {line};
    // What a source's row carries before the search stamps its own source on it.
    vod.sourceName = QStringLiteral("row's own");
    vod.sourceApiUrl = QStringLiteral("http://row.test/");
    return vod;
}

// Rows written as "name#id#episodes", separated by ';'.
QList<VodModel> rowsOf(const QString &spec)
{
    QList<VodModel> rows;
    for (const QString &row : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = row.split(QLatin1Char('#'));
        rows.append(title(parts.value(0), parts.value(1), parts.value(2, QStringLiteral("1")).toInt()));
    }
    return rows;
}

// A dialog's state on a fake page route, its search port scripted by the test.
struct Fixture
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    ScreenContext context;
    QQuickItem page;
    FakeSearchPort port{clock};
    Route *route = nullptr;
    std::unique_ptr<SourceFallbackSearch> state = std::make_unique<SourceFallbackSearch>();
    qint64 start = clock.monotonicMs();

    explicit Fixture(const QString &currentApi = {}, const QString &currentName = {})
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.searchPort = &port;
        route = navigator.addPage(&page, QStringLiteral("sourceFallback"));
        state->setKeyword(kKeyword);
        state->setCurrentSourceApi(currentApi);
        state->setCurrentSourceName(currentName);
    }

    // Adds `count` catalogue sources named <prefix>0, <prefix>1, … answering `delay` ms late.
    void addSources(int count, qint64 delay, const QString &prefix = QStringLiteral("S"))
    {
        for (int i = 0; i < count; ++i) {
            const SourceModel s = source(prefix + QString::number(i));
            port.list.append(s);
            port.answers[s.api].delayMs = delay;
        }
    }

    // Starts the state and runs its first frame (the first batch starts there).
    void open()
    {
        state->start(context, &page);
        frames.runFrame();
        deliver();
    }

    // Awaiters resume through queued calls: deliver them after each millisecond of virtual
    // time, so each resumes at the time it was due.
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

    QStringList shown() const
    {
        QStringList out;
        for (const VodListModel::Row &row : state->results()->rows())
            out << row.vod.vodName + QLatin1Char('@') + row.vod.sourceName
                       + (row.current ? QStringLiteral("*") : QString())
                       + (row.exact ? QString() : QStringLiteral("~"));
        return out;
    }
};

} // namespace

class TstSourceFallback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void batchesOfTen();
    void poolLimits_data();
    void poolLimits();
    void hungSourceEndsAtLimit();
    void texts_data();
    void texts();
    void noSourceThenRestart();
    void results_data();
    void results();
    void mergesEvery120ms();
    void closingVoidsTheRun();
    void dialogAnswersThePick();
};

// Ten sources per batch; the more button's count; nothing new while a batch runs.
void TstSourceFallback::batchesOfTen()
{
    Fixture f;
    f.addSources(23, 100);
    f.open();
    QCOMPARE(f.port.calls.size(), 4);
    QVERIFY(f.state->searching());
    f.state->searchNextBatch(); // ignored while the batch runs
    f.advance(1000);
    QVERIFY(!f.state->searching());
    QCOMPARE(f.port.calls.size(), 10);
    QCOMPARE(f.port.calls.first(), apiOf(QStringLiteral("S0")));
    QCOMPARE(f.port.calls.last(), apiOf(QStringLiteral("S9")));
    QCOMPARE(f.state->total(), 23);
    QCOMPARE(f.state->done(), 10);
    QVERIFY(f.state->hasRemaining());
    QCOMPARE(f.state->moreText(), QStringLiteral("يەنە 13 مەنبەدىن ئىزدەش"));

    f.state->searchNextBatch();
    f.advance(1000);
    QCOMPARE(f.port.calls.size(), 20);
    QCOMPARE(f.state->moreText(), QStringLiteral("يەنە 3 مەنبەدىن ئىزدەش"));
    f.state->searchNextBatch();
    f.advance(1000);
    QCOMPARE(f.port.calls.size(), 23);
    QCOMPARE(f.state->done(), 23);
    QVERIFY(!f.state->hasRemaining());
    f.state->searchNextBatch(); // nothing remains
    f.advance(1000);
    QCOMPARE(f.port.calls.size(), 23);
}

// At most four catalogue searches and one script search at a time; a worker takes the next
// source when its own ends; the scripts go one after another. Every search takes 1 s.
void TstSourceFallback::poolLimits_data()
{
    QTest::addColumn<int>("web");
    QTest::addColumn<int>("scripts");
    QTest::addColumn<QList<int>>("callsAtSeconds"); // searches started by 0 s, 1 s, 2 s, …
    QTest::addColumn<int>("endSeconds");
    QTest::addColumn<int>("maxWeb");

    QTest::newRow("10 catalogue") << 10 << 0 << QList<int>{4, 8, 10} << 3 << 4;
    QTest::newRow("7 catalogue + 3 scripts") << 7 << 3 << QList<int>{5, 9, 10} << 3 << 4;
    QTest::newRow("2 catalogue + 3 scripts: 2 workers") << 2 << 3 << QList<int>{3, 4, 5} << 3 << 2;
    QTest::newRow("scripts only") << 0 << 2 << QList<int>{1, 2} << 2 << 0;
}

void TstSourceFallback::poolLimits()
{
    QFETCH(int, web);
    QFETCH(int, scripts);
    QFETCH(QList<int>, callsAtSeconds);
    QFETCH(int, endSeconds);
    QFETCH(int, maxWeb);

    Fixture f;
    // Scripts first in the list: the split keeps each kind's order whatever the mix.
    f.addSources(scripts, 1000, QStringLiteral("J"));
    for (const SourceModel &s : std::as_const(f.port.list))
        f.port.scriptApis.insert(s.api);
    f.addSources(web, 1000, QStringLiteral("W"));
    f.open();
    for (int second = 0; second < callsAtSeconds.size(); ++second) {
        if (second > 0)
            f.advance(1000);
        QCOMPARE(f.port.calls.size(), callsAtSeconds.at(second));
    }
    f.advance(qint64(endSeconds) * 1000 - 1 - f.now());
    QVERIFY(f.state->searching());
    f.advance(1);
    QVERIFY(!f.state->searching());
    QCOMPARE(f.state->done(), web + scripts);
    QCOMPARE(f.port.maxWebInFlight, maxWeb);
    QCOMPARE(f.port.maxScriptInFlight, scripts > 0 ? 1 : 0);
    // The script sources were searched in list order, one per second.
    QStringList scriptCalls;
    for (const QString &api : std::as_const(f.port.calls)) {
        if (f.port.scriptApis.contains(api))
            scriptCalls << api;
    }
    QStringList expected;
    for (int i = 0; i < scripts; ++i)
        expected << apiOf(QStringLiteral("J%1").arg(i));
    QCOMPARE(scriptCalls, expected);
}

// A source that never answers counts as done at 12 s (not before); its late answer changes
// nothing.
void TstSourceFallback::hungSourceEndsAtLimit()
{
    Fixture f;
    f.addSources(2, 100);
    f.port.answers[apiOf(QStringLiteral("S0"))].hangs = true;
    f.port.answers[apiOf(QStringLiteral("S1"))].rows = {title(kKeyword, QStringLiteral("1"))};
    f.open();
    f.advance(11'999);
    QCOMPARE(f.state->done(), 1);
    QVERIFY(f.state->searching());
    QCOMPARE(f.state->statusText(), QStringLiteral("ئىزدەۋاتىدۇ… 1/2 مەنبە"));
    f.advance(1);
    QCOMPARE(f.state->done(), 2);
    QVERIFY(!f.state->searching());
    QCOMPARE(f.state->statusText(), QStringLiteral("1 نەتىجە · 2/2 مەنبە تەكشۈرۈلدى"));

    QSignalSpy changes(f.state.get(), &SourceFallbackSearch::changed);
    QVERIFY(f.port.settle(apiOf(QStringLiteral("S0")), {title(kKeyword, QStringLiteral("late"))}));
    f.advance(1000);
    QCOMPARE(f.shown(), QStringList{QStringLiteral("Dark Water@S1")});
    QCOMPARE(f.state->done(), 2);
    QCOMPARE(changes.size(), 0);
}

// The header's status line and the empty state's text and button.
void TstSourceFallback::texts_data()
{
    QTest::addColumn<int>("sources");
    QTest::addColumn<int>("withResult"); // the first n sources give one related title each
    QTest::addColumn<int>("slow");       // the last n sources of the batch answer at 5 s
    QTest::addColumn<qint64>("at");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("empty");
    QTest::addColumn<QString>("action");

    QTest::newRow("searching 3 of 10")
        << 10 << 0 << 7 << qint64(200) << QStringLiteral("ئىزدەۋاتىدۇ… 3/10 مەنبە")
        << QStringLiteral("ئىزدەۋاتىدۇ، سەل ساقلاڭ…") << QStringLiteral("قايتا ئىزدەش");
    QTest::newRow("4 results, 10 of 23")
        << 23 << 4 << 0 << qint64(1000) << QStringLiteral("4 نەتىجە · 10/23 مەنبە تەكشۈرۈلدى")
        << QStringLiteral("بۇ بىر قىسىم مەنبەدىن تېپىلمىدى") << QStringLiteral("داۋاملىق ئىزدەش");
    QTest::newRow("nothing, sources left")
        << 23 << 0 << 0 << qint64(1000) << QStringLiteral("0 نەتىجە · 10/23 مەنبە تەكشۈرۈلدى")
        << QStringLiteral("بۇ بىر قىسىم مەنبەدىن تېپىلمىدى") << QStringLiteral("داۋاملىق ئىزدەش");
    QTest::newRow("nothing, none left")
        << 5 << 0 << 0 << qint64(1000) << QStringLiteral("0 نەتىجە · 5/5 مەنبە تەكشۈرۈلدى")
        << QStringLiteral("باشقا مەنبەدىن ئوخشاش فىلىم تېپىلمىدى") << QStringLiteral("قايتا ئىزدەش");
}

void TstSourceFallback::texts()
{
    QFETCH(int, sources);
    QFETCH(int, withResult);
    QFETCH(int, slow);
    QFETCH(qint64, at);
    QFETCH(QString, status);
    QFETCH(QString, empty);
    QFETCH(QString, action);

    Fixture f;
    f.addSources(sources, 100);
    for (int i = 0; i < withResult; ++i)
        f.port.answers[apiOf(QStringLiteral("S%1").arg(i))].rows = {title(kKeyword, QString::number(i))};
    for (int i = 10 - slow; i < 10; ++i)
        f.port.answers[apiOf(QStringLiteral("S%1").arg(i))].delayMs = 5000;
    f.open();
    f.advance(at);
    QCOMPARE(f.state->statusText(), status);
    QCOMPARE(f.state->emptyText(), empty);
    QCOMPARE(f.state->emptyActionText(), action);
    QCOMPARE(f.state->titleText(), QStringLiteral("«\u2068Dark Water\u2069» باشقا مەنبەدىن ئىزدەش"));
}

// No searchable source: the empty state at once; the restart reads the sources again.
void TstSourceFallback::noSourceThenRestart()
{
    Fixture f;
    f.port.list = {source(QStringLiteral("Off"), 0)};
    SourceModel noApi = source(QStringLiteral("NoApi"));
    noApi.api.clear();
    f.port.list.append(noApi);
    f.open();
    QVERIFY(!f.state->searching());
    QCOMPARE(f.state->total(), 0);
    QVERIFY(f.port.calls.isEmpty());
    QCOMPARE(f.state->emptyText(), QStringLiteral("باشقا مەنبەدىن ئوخشاش فىلىم تېپىلمىدى"));
    QCOMPARE(f.state->emptyActionText(), QStringLiteral("قايتا ئىزدەش"));

    const SourceModel added = source(QStringLiteral("Added"));
    f.port.list.append(added);
    f.port.answers[added.api].rows = {title(kKeyword, QStringLiteral("7"))};
    f.state->emptyAction();
    f.advance(100);
    QCOMPARE(f.port.calls, QStringList{added.api});
    QCOMPARE(f.state->total(), 1);
    QCOMPARE(f.shown(), QStringList{QStringLiteral("Dark Water@Added")});
}

// What is shown, in which order: one row per key (made after stamping), the same title first,
// then by episode count, ties in arrival order; unrelated titles never; the current source
// searched last and marked ("*"); "~" marks a related but not identical title.
void TstSourceFallback::results_data()
{
    QTest::addColumn<QStringList>("sources"); // searched in this list order (before reordering)
    QTest::addColumn<QString>("currentName"); // the current source's name ("" for none)
    QTest::addColumn<QStringList>("answers"); // "source=rows" (see rowsOf), answering 100 ms apart
    QTest::addColumn<QStringList>("calls");   // sources in search order
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("duplicate row once")
        << QStringList{"A"} << "" << QStringList{"A=Dark Water#1#1;Dark Water#1#1"} << QStringList{"A"}
        << QStringList{"Dark Water@A"};
    QTest::newRow("same row from two sources twice")
        << QStringList{"A", "B"} << "" << QStringList{"A=Dark Water#1#1", "B=Dark Water#1#1"}
        << QStringList{"A", "B"} << QStringList{"Dark Water@A", "Dark Water@B"};
    QTest::newRow("unrelated titles never")
        << QStringList{"A"} << "" << QStringList{"A=Bright Fire#1#1;Blue Water Dark#2#1;Dark Water 2#3#1"}
        << QStringList{"A"} << QStringList{};
    QTest::newRow("same title first, then episodes, ties in order")
        << QStringList{"A", "B"} << ""
        << QStringList{"A=Dark Water Director's Cut#1#1;Dark Water#2#2;dark-water 2005#3#2",
                       "B=Dark Water#9#5;The Dark Water Saga#8#3"}
        << QStringList{"A", "B"}
        << QStringList{"Dark Water@B", "Dark Water@A", "dark-water 2005@A", "The Dark Water Saga@B~",
                       "Dark Water Director's Cut@A~"};
    QTest::newRow("current source last and marked")
        << QStringList{"Cur", "A"} << "Cur" << QStringList{"A=Dark Water#1#1", "Cur=Dark Water#1#1"}
        << QStringList{"A", "Cur"} << QStringList{"Dark Water@A", "Dark Water@Cur*"};
    QTest::newRow("no current name: nothing current")
        << QStringList{"Cur", "A"} << "" << QStringList{"Cur=Dark Water#1#1", "A=Dark Water#1#1"}
        << QStringList{"Cur", "A"} << QStringList{"Dark Water@Cur", "Dark Water@A"};
}

void TstSourceFallback::results()
{
    QFETCH(QStringList, sources);
    QFETCH(QString, currentName);
    QFETCH(QStringList, answers);
    QFETCH(QStringList, calls);
    QFETCH(QStringList, shown);

    Fixture f(apiOf(QStringLiteral("Cur")), currentName);
    for (const QString &name : std::as_const(sources))
        f.port.list.append(source(name));
    // Answers arrive in the order listed, 100 ms apart, whatever the search order.
    qint64 delay = 100;
    for (const QString &answer : std::as_const(answers)) {
        const QString name = answer.section(QLatin1Char('='), 0, 0);
        f.port.answers[apiOf(name)].rows = rowsOf(answer.section(QLatin1Char('='), 1));
        f.port.answers[apiOf(name)].delayMs = delay;
        delay += 100;
    }
    QAbstractItemModelTester tester(f.state->results(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.open();
    f.advance(2000);
    QStringList expectedCalls;
    for (const QString &name : std::as_const(calls))
        expectedCalls << apiOf(name);
    QCOMPARE(f.port.calls, expectedCalls);
    QCOMPARE(f.shown(), shown);
    // Each shown title carries the source that found it.
    for (const VodListModel::Row &row : f.state->results()->rows())
        QCOMPARE(row.vod.sourceApiUrl, apiOf(row.vod.sourceName));
}

// Answers 50 ms apart reach the model in one insertion per 120 ms, plus one at the batch's end.
void TstSourceFallback::mergesEvery120ms()
{
    Fixture f;
    for (int i = 0; i < 4; ++i) {
        const SourceModel s = source(QStringLiteral("S%1").arg(i));
        f.port.list.append(s);
        f.port.answers[s.api] = {{title(kKeyword, QString::number(i))}, 50 * (i + 1)};
    }
    QList<std::pair<qint64, int>> inserts; // (time, rows)
    QObject::connect(f.state->results(), &QAbstractItemModel::rowsInserted, f.state.get(),
                     [&](const QModelIndex &, int first, int last) {
                         inserts.append({f.now(), last - first + 1});
                     });
    f.open();
    for (int i = 0; i < 20; ++i)
        f.advance(10);
    const QList<std::pair<qint64, int>> expected{{170, 3}, {200, 1}};
    QCOMPARE(inserts, expected);
    QCOMPARE(f.state->results()->count(), 4);
}

// Closing the dialog during a batch voids its run: no further source is searched, answers in
// flight are dropped, nothing changes afterwards, also once the state is gone.
void TstSourceFallback::closingVoidsTheRun()
{
    Fixture f;
    f.addSources(10, 100);
    for (const SourceModel &s : std::as_const(f.port.list))
        f.port.answers[s.api].rows = {title(kKeyword, s.name)};
    f.port.answers[apiOf(QStringLiteral("S9"))].hangs = true;
    f.open();
    f.advance(150); // four answered (one merge pending), four more in flight
    QCOMPARE(f.port.calls.size(), 8);
    const int doneAtClose = f.state->done();
    QCOMPARE(doneAtClose, 4);
    QSignalSpy changes(f.state.get(), &SourceFallbackSearch::changed);
    QSignalSpy inserts(f.state->results(), &QAbstractItemModel::rowsInserted);
    QVERIFY(f.navigator.complete(f.route));
    f.advance(20'000);
    QCOMPARE(f.port.calls.size(), 8);
    QCOMPARE(f.state->done(), doneAtClose);
    QCOMPARE(f.state->results()->count(), 0);
    QCOMPARE(inserts.size(), 0);
    QCOMPARE(changes.size(), 0);

    // A state destroyed while its searches still run: their ends touch nothing.
    Fixture g;
    g.addSources(6, 100);
    g.port.answers[apiOf(QStringLiteral("S0"))].hangs = true;
    g.open();
    g.state.reset();
    QVERIFY(g.port.settle(apiOf(QStringLiteral("S0")), {title(kKeyword, QStringLiteral("late"))}));
    g.advance(20'000);
    QCOMPARE(g.port.calls.size(), 4);
}

// The dialog opens as a dismissible dialog route with its inputs; a pick comes back as the
// title, any other close as none.
void TstSourceFallback::dialogAnswersThePick()
{
    FakeNavigator navigator;
    ScreenContext context;
    context.navigator = &navigator;
    std::optional<std::optional<VodModel>> answer;
    auto open = [&] {
        answer.reset();
        startDetached([](ScreenContext &c, std::optional<std::optional<VodModel>> &out) -> QCoro::Task<void> {
            out = co_await showSourceFallbackSheet(c, QStringLiteral("http://a.test/api"),
                                                   QStringLiteral("A"), kKeyword);
        }(context, answer));
    };

    open();
    QCOMPARE(navigator.callLog(), QStringList{QStringLiteral("open SourceFallbackSheet.qml")});
    const FakeNavigator::Call call = navigator.calls.last();
    QCOMPARE(call.properties.value("keyword").toString(), kKeyword);
    QCOMPARE(call.properties.value("currentSourceApi").toString(), QStringLiteral("http://a.test/api"));
    QCOMPARE(call.properties.value("currentSourceName").toString(), QStringLiteral("A"));
    QCOMPARE(call.options.value("kind").toString(), QStringLiteral("dialog"));
    QVERIFY(call.route->dismissible());
    VodModel picked = title(kKeyword, QStringLiteral("42"));
    picked.sourceName = QStringLiteral("B");
    QVERIFY(navigator.complete(call.route, QVariant::fromValue(picked)));
    QTRY_VERIFY(answer.has_value());
    QVERIFY(answer->has_value());
    QCOMPARE(**answer, picked);

    open();
    QVERIFY(navigator.complete(navigator.last(QStringLiteral("open"))));
    QTRY_VERIFY(answer.has_value());
    QVERIFY(!answer->has_value());
}

QTEST_MAIN(TstSourceFallback)
#include "tst_source_fallback.moc"
