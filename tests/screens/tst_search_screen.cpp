// The search screen's state on virtual time with a scripted search port (deferred answers per
// source, settled in any order): the run over the shared pool, generations, the 15 s limit,
// de-duplication, batching, the void run after closing; the history on a temporary settings
// file; the keyboard's typing rules; the initial keyword; opening a hit.
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "fake_search_port.h"
#include "screens/search/search_screen.h"
#include "screens/shared/screen_pages.h"
#include "scripted_sources.h"
#include "temp_settings.h"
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

using scripted::apiOf;
using scripted::row;
using scripted::source;

struct Fixture
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    TempSettings settings;
    ScreenContext context;
    QQuickItem page;
    FakeSearchPort port{clock};
    Route *route = nullptr;
    std::unique_ptr<SearchScreenState> state = std::make_unique<SearchScreenState>();
    qint64 start = clock.monotonicMs();

    Fixture()
    {
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.settings = settings.store.get();
        context.pages = screenPages();
        context.searchPort = &port;
        route = navigator.addPage(&page, QStringLiteral("search"));
    }

    // Catalogue sources W0.. and script sources J0.., answering `delay` ms late (hanging when
    // `delay` is negative, to be settled by the test).
    void addSources(int web, int scripts, qint64 delay)
    {
        for (int i = 0; i < web + scripts; ++i) {
            const bool script = i >= web;
            const SourceModel s
                = source((script ? QStringLiteral("J%1") : QStringLiteral("W%1")).arg(script ? i - web : i));
            port.list.append(s);
            if (script)
                port.scriptApis.insert(s.api);
            port.answers[s.api].delayMs = std::max<qint64>(delay, 0);
            port.answers[s.api].hangs = delay < 0;
        }
    }

    void open()
    {
        state->start(context, &page);
        frames.runFrame();
        deliver();
    }
    void type(const QString &text) { state->setEditorText(text, int(text.size()), int(text.size())); }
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
    // Settles the oldest hung search of source `name`.
    bool answer(const QString &name, QList<VodModel> rows = {})
    {
        const bool settled = port.settle(apiOf(name), std::move(rows));
        deliver();
        return settled;
    }
    qint64 now() const { return clock.monotonicMs() - start; }
    QStringList shown() const
    {
        QStringList out;
        for (const VodListModel::Row &r : state->results()->rows())
            out << r.vod.vodName + QLatin1Char('@') + r.vod.sourceName;
        return out;
    }
};

} // namespace

class TstSearchScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runOverThePool();
    void secondSearchMidRun();
    void silentSourceEndsAt15s();
    void deduplication();
    void batching();
    void closingMidRun();
    void blankKeyword();
    void history();
    void initialKeyword();
    void openHitAndClear();
    void clearConfirmation_data();
    void clearConfirmation();
    void insertChar_data();
    void insertChar();
    void backspace_data();
    void backspace();
    void statusTexts();
    void failedSourcesAreTold_data();
    void failedSourcesAreTold();
};

// 10 catalogue and 3 script sources: all take part, at most 4 catalogue and 1 script search
// at a time, a worker takes the next source as soon as its own ends, nobody ends at once.
void TstSearchScreen::runOverThePool()
{
    Fixture f;
    f.addSources(10, 3, -1);
    f.open();
    f.type(QStringLiteral("  xing  "));
    f.state->search();
    QCOMPARE(f.state->totalCount(), 13);
    QCOMPARE(f.state->lastQuery(), QStringLiteral("xing"));
    QCOMPARE(f.port.calls, (QStringList{apiOf("W0"), apiOf("W1"), apiOf("W2"), apiOf("W3"), apiOf("J0")}));
    QCOMPARE(f.state->doneCount(), 0);
    QVERIFY(f.state->searching());
    QCOMPARE(f.state->meravBody(), SearchScreenState::Body::Progress);

    f.answer(QStringLiteral("W2"));
    QCOMPARE(f.port.calls.last(), apiOf(QStringLiteral("W4")));
    f.answer(QStringLiteral("J0"));
    QCOMPARE(f.port.calls.last(), apiOf(QStringLiteral("J1")));
    // The rest, in any order.
    for (const char *name : {"W0", "W4", "W1", "W3", "J1", "W5", "W6", "W9", "W8", "W7", "J2"}) {
        QVERIFY2(f.port.hung.contains(apiOf(QString::fromLatin1(name))), name);
        f.answer(QString::fromLatin1(name));
    }
    QCOMPARE(f.port.calls.size(), 13);
    QCOMPARE(f.port.maxWebInFlight, 4);
    QCOMPARE(f.port.maxScriptInFlight, 1);
    QCOMPARE(f.state->doneCount(), 13);
    QVERIFY(!f.state->searching());
    QCOMPARE(f.state->meravBody(), SearchScreenState::Body::NoResult);
    QCOMPARE(f.state->zanduBody(), SearchScreenState::Body::NoResult);
}

// A second search while the first runs: nothing of the first shows (also from later answers),
// the count is the second's, the spinner stays until the second ends, and the first run's
// workers take no further source.
void TstSearchScreen::secondSearchMidRun()
{
    Fixture f;
    f.addSources(6, 0, -1);
    f.open();
    f.type(QStringLiteral("first"));
    f.state->search();
    QCOMPARE(f.port.calls.size(), 4);
    QVERIFY(f.answer(QStringLiteral("W0"), {row(QStringLiteral("old"), QStringLiteral("1"))}));
    QCOMPARE(f.port.calls.size(), 5); // W4, taken by the first run

    f.type(QStringLiteral("second"));
    f.state->search();
    QCOMPARE(f.state->doneCount(), 0);
    QCOMPARE(f.state->results()->count(), 0);
    QCOMPARE(f.port.calls.size(), 9); // the second run's four
    // The first run's searches end: no hit, no count, no further source for it, and its end
    // leaves the spinner alone.
    for (const char *name : {"W1", "W2", "W3", "W4"})
        QVERIFY(f.answer(QString::fromLatin1(name), {row(QStringLiteral("old"), QString::fromLatin1(name))}));
    f.advance(500);
    QCOMPARE(f.state->results()->count(), 0);
    QCOMPARE(f.state->doneCount(), 0);
    QCOMPARE(f.port.calls.size(), 9);
    QVERIFY(f.state->searching());

    // The second run's own answers.
    QVERIFY(f.answer(QStringLiteral("W0"), {row(QStringLiteral("new"), QStringLiteral("1"))}));
    for (const char *name : {"W1", "W2", "W3", "W4", "W5"})
        QVERIFY2(f.answer(QString::fromLatin1(name)), name);
    QCOMPARE(f.port.calls.size(), 11);
    QCOMPARE(f.state->doneCount(), 6);
    QVERIFY(!f.state->searching());
    QCOMPARE(f.shown(), QStringList{QStringLiteral("new@W0")});
}

// A silent source counts as done at 15 s, not at 14.999 s; its late answer adds nothing; a run
// whose sources all fail ends with no result and done == total.
void TstSearchScreen::silentSourceEndsAt15s()
{
    Fixture f;
    f.addSources(1, 0, -1);
    f.open();
    f.type(QStringLiteral("quiet"));
    f.state->search();
    f.advance(14'999);
    QCOMPARE(f.state->doneCount(), 0);
    QVERIFY(f.state->searching());
    f.advance(1);
    QCOMPARE(f.state->doneCount(), 1);
    QVERIFY(!f.state->searching());
    QVERIFY(f.answer(QStringLiteral("W0"), {row(QStringLiteral("late"), QStringLiteral("1"))}));
    f.advance(500);
    QCOMPARE(f.state->results()->count(), 0);
    QCOMPARE(f.state->meravBody(), SearchScreenState::Body::NoResult);

    Fixture g;
    g.addSources(3, 1, 50);
    for (const SourceModel &s : std::as_const(g.port.list))
        g.port.answers[s.api].fails = true;
    g.open();
    g.type(QStringLiteral("x"));
    g.state->search();
    g.advance(500);
    QVERIFY(!g.state->searching());
    QCOMPARE(g.state->doneCount(), 4);
    QCOMPARE(g.state->totalCount(), 4);
    QCOMPARE(g.state->meravBody(), SearchScreenState::Body::NoResult);
}

// One row per key (made after stamping): the same row twice in one run once; the same title
// from two sources twice; the row's own source fields replaced.
void TstSearchScreen::deduplication()
{
    Fixture f;
    f.addSources(2, 0, 10);
    f.port.answers[apiOf("W0")].rows = {row("Hit", "1"), row("Hit", "1"), row("Other", "2")};
    f.port.answers[apiOf("W1")].rows = {row("Hit", "1")};
    QAbstractItemModelTester tester(f.state->results(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.open();
    f.type(QStringLiteral("hit"));
    f.state->search();
    f.advance(300);
    QCOMPARE(f.shown(), (QStringList{"Hit@W0", "Other@W0", "Hit@W1"}));
    for (const VodListModel::Row &r : f.state->results()->rows())
        QCOMPARE(r.vod.sourceApiUrl, apiOf(r.vod.sourceName));
    QCOMPARE(f.state->statusText(), QStringLiteral("«\u2068hit\u2069» · 3 نەتىجە · 2 源"));
}

// Three sources answering within 120 ms reach the model in one insertion; the run's end
// flushes the rest at once.
void TstSearchScreen::batching()
{
    Fixture f;
    for (int i = 0; i < 4; ++i) {
        const SourceModel s = source(QStringLiteral("W%1").arg(i));
        f.port.list.append(s);
        f.port.answers[s.api] = {{row(QStringLiteral("t%1").arg(i), QString::number(i))}, 30 * (i + 1)};
    }
    f.port.answers[apiOf("W3")].delayMs = 200;
    QList<std::pair<qint64, int>> inserts;
    QObject::connect(f.state->results(), &QAbstractItemModel::rowsInserted, f.state.get(),
                     [&](const QModelIndex &, int first, int last) {
                         inserts.append({f.now(), last - first + 1});
                     });
    f.open();
    f.type(QStringLiteral("t"));
    f.state->search();
    f.advance(400);
    const QList<std::pair<qint64, int>> expected{{150, 3}, {200, 1}};
    QCOMPARE(inserts, expected);
}

// Closing mid-run voids the run: no further request, no signal, and nothing touches the state
// once it is gone.
void TstSearchScreen::closingMidRun()
{
    Fixture f;
    f.addSources(8, 0, -1);
    f.open();
    f.type(QStringLiteral("gone"));
    f.state->search();
    QCOMPARE(f.port.calls.size(), 4);
    QSignalSpy changes(f.state.get(), &SearchScreenState::changed);
    QVERIFY(f.navigator.complete(f.route));
    for (const char *name : {"W0", "W1", "W2", "W3"})
        f.answer(QString::fromLatin1(name), {row(QStringLiteral("x"), QString::fromLatin1(name))});
    f.advance(20'000);
    QCOMPARE(f.port.calls.size(), 4);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(f.state->results()->count(), 0);

    Fixture g;
    g.addSources(8, 0, -1);
    g.open();
    g.type(QStringLiteral("gone"));
    g.state->search();
    g.state.reset();
    for (const char *name : {"W0", "W1", "W2", "W3"})
        g.answer(QString::fromLatin1(name), {row(QStringLiteral("x"), QString::fromLatin1(name))});
    g.advance(20'000);
    QCOMPARE(g.port.calls.size(), 4);
}

// A blank keyword: no run, no state change, no history entry.
void TstSearchScreen::blankKeyword()
{
    Fixture f;
    f.addSources(2, 0, 10);
    f.open();
    f.type(QStringLiteral("  \t "));
    QSignalSpy changes(f.state.get(), &SearchScreenState::changed);
    f.state->search();
    QCOMPARE(changes.size(), 0);
    QVERIFY(f.port.calls.isEmpty());
    QVERIFY(!f.state->searched());
    QVERIFY(!f.settings->contains(QStringLiteral("search_history")));
}

// The history under "search_history": newest first, exact comparison, at most 20; remove
// one; clear removes the key; read again at open.
void TstSearchScreen::history()
{
    Fixture f;
    f.open();
    for (const QString &k : {QStringLiteral("Abc"), QStringLiteral("abc"), QStringLiteral("Abc")}) {
        f.type(k);
        f.state->search();
    }
    QCOMPARE(f.state->history(), (QStringList{"Abc", "abc"}));
    QCOMPARE(f.settings->getStringList(QStringLiteral("search_history")).value(),
             (QStringList{"Abc", "abc"}));
    for (int i = 1; i <= 20; ++i) {
        f.type(QStringLiteral("k%1").arg(i));
        f.state->search();
    }
    QCOMPARE(f.state->history().size(), 20);
    QCOMPARE(f.state->history().first(), QStringLiteral("k20"));
    QCOMPARE(f.state->history().last(), QStringLiteral("k1")); // "Abc" and "abc" dropped
    f.state->removeHistory(QStringLiteral("k7"));
    QVERIFY(!f.state->history().contains(QStringLiteral("k7")));
    QCOMPARE(f.settings->getStringList(QStringLiteral("search_history")).value().size(), 19);

    // A new page reads what the last one stored.
    Fixture g;
    g.context.settings = f.settings.store.get();
    g.open();
    QCOMPARE(g.state->history().size(), 19);
    g.state->clearAllHistory();
    QVERIFY(g.state->history().isEmpty());
    QVERIFY(!f.settings->contains(QStringLiteral("search_history")));

    // Pure rule.
    QCOMPARE(historyPush({"a", "b"}, QStringLiteral(" ")), (QStringList{"a", "b"}));
    QCOMPARE(historyPush({"a", "b", "c"}, QStringLiteral("c")), (QStringList{"c", "a", "b"}));
}

// A banner's keyword: in the field at once, the field not focused, the search after the first
// frame, the keyword at the front of the history.
void TstSearchScreen::initialKeyword()
{
    Fixture f;
    f.addSources(1, 0, 10);
    f.state->setInitialKeyword(QStringLiteral("banner"));
    f.state->start(f.context, &f.page);
    QCOMPARE(f.state->text(), QStringLiteral("banner"));
    QCOMPARE(f.state->selectionEnd(), 6);
    QVERIFY(!f.state->fieldAutofocus());
    QVERIFY(f.port.calls.isEmpty());
    f.frames.runFrame();
    QCOMPARE(f.port.calls, QStringList{apiOf("W0")});
    QCOMPARE(f.state->history(), QStringList{"banner"});

    Fixture g;
    g.open();
    QVERIFY(g.state->fieldAutofocus());
    QVERIFY(g.state->text().isEmpty());
    QVERIFY(!g.state->searched());
}

// A hit opens its detail page with (title, 0, 0); the Zandu Clear empties the field and shows
// the idle view while a run goes on out of view; the next search empties its hits.
void TstSearchScreen::openHitAndClear()
{
    Fixture f;
    f.addSources(2, 0, 10);
    f.port.answers[apiOf("W0")].rows = {row("Hit", "1")};
    f.port.answers[apiOf("W1")].delayMs = 1000;
    f.port.answers[apiOf("W1")].rows = {row("Later", "2")};
    f.open();
    f.type(QStringLiteral("hit"));
    f.state->search();
    f.advance(200);
    QCOMPARE(f.state->results()->count(), 1);
    f.state->openHit(0);
    QCOMPARE(f.navigator.callLog(), QStringList{QStringLiteral("push DetailScreen.qml")});
    const QVariantMap props = f.navigator.calls.last().properties;
    QCOMPARE(props.value("vod").value<VodModel>().vodId, QStringLiteral("1"));
    QCOMPARE(props.value("vod").value<VodModel>().sourceName, QStringLiteral("W0"));
    QCOMPARE(props.value("initialEpisode").toInt(), 0);
    QCOMPARE(props.value("startPositionMs").toInt(), 0);

    f.state->clearInput();
    QVERIFY(f.state->text().isEmpty());
    QVERIFY(!f.state->searched());
    QVERIFY(!f.state->searching());
    QCOMPARE(f.state->zanduBody(), SearchScreenState::Body::Idle);
    f.advance(1000); // the run goes on unseen
    QCOMPARE(f.state->zanduBody(), SearchScreenState::Body::Idle);
    QCOMPARE(f.state->doneCount(), 2);
    f.type(QStringLiteral("again"));
    f.state->search();
    QCOMPARE(f.state->results()->count(), 0);
}

// The clear-all confirmation: only a yes clears the history.
void TstSearchScreen::clearConfirmation_data()
{
    QTest::addColumn<QVariant>("answer");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("yes") << QVariant(true) << true;
    QTest::newRow("no") << QVariant(false) << false;
    QTest::newRow("dismissed") << QVariant() << false;
}

void TstSearchScreen::clearConfirmation()
{
    QFETCH(QVariant, answer);
    QFETCH(bool, cleared);
    Fixture f;
    f.settings->setStringList(QStringLiteral("search_history"), {"a", "b"});
    f.open();
    f.state->askClearHistory();
    Route *dialog = f.navigator.last(QStringLiteral("open"));
    QVERIFY(dialog);
    QCOMPARE(f.navigator.calls.last().component, QStringLiteral("SearchClearDialog.qml"));
    QVERIFY(f.navigator.complete(dialog, answer));
    QTRY_COMPARE(f.settings->contains(QStringLiteral("search_history")), !cleared);
    QTRY_COMPARE(f.state->history().isEmpty(), cleared);
}

// The on-screen keys: the hamza before a vowel that starts a word, typed over the selection.
void TstSearchScreen::insertChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret");

    QTest::newRow("vowel in an empty field") << "" << 0 << 0 << "ا"
                                             << "ئا" << 2;
    QTest::newRow("then a consonant") << "ئا" << 2 << 2 << "ب"
                                      << "ئاب" << 3;
    QTest::newRow("space") << "ئاب" << 3 << 3 << " "
                           << "ئاب " << 4;
    QTest::newRow("vowel after a space") << "ئاب " << 4 << 4 << "و"
                                         << "ئاب ئو" << 6;
    QTest::newRow("after the Arabic comma") << "ب،" << 2 << 2 << "ە"
                                            << "ب،ئە" << 4;
    QTest::newRow("after a hyphen") << "ب-" << 2 << 2 << "ۇ"
                                    << "ب-ئۇ" << 4;
    QTest::newRow("after a line feed") << "ب\n"
                                       << 2 << 2 << "ى"
                                       << "ب\nئى" << 4;
    QTest::newRow("not after a consonant") << "ب" << 1 << 1 << "ا"
                                           << "با" << 2;
    QTest::newRow("digit never") << "" << 0 << 0 << "1"
                                 << "1" << 1;
    QTest::newRow("point never") << " " << 1 << 1 << "."
                                 << " ." << 2;
    QTest::newRow("consonant never") << "" << 0 << 0 << "ت"
                                     << "ت" << 1;
    QTest::newRow("over a selection") << "abcd" << 1 << 3 << "ب"
                                      << "aبd" << 2;
    QTest::newRow("invalid selection: at the end") << "ب" << -1 << -1 << "ا"
                                                   << "با" << 2;
    QTest::newRow("selection past the end clamped") << "ab" << 5 << 9 << "x"
                                                    << "abx" << 3;
}

void TstSearchScreen::insertChar()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QString, key);
    QFETCH(QString, result);
    QFETCH(int, caret);
    QCOMPARE(zdInsertChar(text, selStart, selEnd, key), (TypedText{result, caret}));
}

// Backspace: the selection, else one code point before the caret (a surrogate pair whole).
void TstSearchScreen::backspace_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selEnd");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("caret");

    QTest::newRow("the vowel first") << "ئا" << 2 << 2 << "ئ" << 1;
    QTest::newRow("then the hamza") << "ئ" << 1 << 1 << "" << 0;
    QTest::newRow("a selection") << "abcd" << 1 << 3 << "ad" << 1;
    QTest::newRow("caret at 0") << "ab" << 0 << 0 << "ab" << 0;
    QTest::newRow("empty") << "" << 0 << 0 << "" << 0;
    QTest::newRow("invalid selection: at the end") << "ab" << -1 << -1 << "a" << 1;
    QTest::newRow("a pair before the caret") << QString::fromUtf8("a\xF0\x9F\x8E\xAC") << 3 << 3 << "a" << 1;
    QTest::newRow("a pair in the middle") << QString::fromUtf8("\xF0\x9F\x8E\xAC"
                                                               "b")
                                          << 2 << 2 << "b" << 0;
}

void TstSearchScreen::backspace()
{
    QFETCH(QString, text);
    QFETCH(int, selStart);
    QFETCH(int, selEnd);
    QFETCH(QString, result);
    QFETCH(int, caret);
    QCOMPARE(zdBackspace(text, selStart, selEnd), (TypedText{result, caret}));
}

// The two status lines, and the state walking the keyboard: "ا", space, "و", two backspaces.
void TstSearchScreen::statusTexts()
{
    QCOMPARE(searchingStatusText(3, 5, 13), QStringLiteral("تېپىلدى 3 · 5/13 源 ئىزدەۋاتىدۇ"));
    QCOMPARE(endedStatusText(QStringLiteral("xing"), 4, 13),
             QStringLiteral("«\u2068xing\u2069» · 4 نەتىجە · 13 源"));

    Fixture f;
    f.open();
    for (const QString &key : {QStringLiteral("ا"), QStringLiteral(" "), QStringLiteral("و")})
        f.state->insertKey(key);
    QCOMPARE(f.state->text(), QStringLiteral("ئا ئو"));
    f.state->backspace();
    f.state->backspace();
    QCOMPARE(f.state->text(), QStringLiteral("ئا "));
    QCOMPARE(f.state->selectionEnd(), 3);
}

// A run whose sources failed (an error or the 15 s limit) says how many at its end and offers a
// retry instead of the check mark; a run with none failed is the plain ended line. The retry
// searches the last keyword again, and a source that answers now clears the failure.
void TstSearchScreen::failedSourcesAreTold_data()
{
    QTest::addColumn<int>("failing"); // of three web sources, the first `failing` fail
    QTest::addColumn<bool>("silent"); // the failing ones time out instead of erring
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("body");
    const int noResult = int(SearchScreenState::Body::NoResult);
    const int results = int(SearchScreenState::Body::Results);
    QTest::newRow("all fail") << 3 << false
                              << QStringLiteral("«\u2068x\u2069» · 0 نەتىجە · 3 源 · 3 源 مەغلۇپ بولدى")
                              << noResult;
    QTest::newRow("one fails") << 1 << false
                               << QStringLiteral("«\u2068x\u2069» · 2 نەتىجە · 3 源 · 1 源 مەغلۇپ بولدى")
                               << results;
    QTest::newRow("two time out") << 2 << true
                                  << QStringLiteral("«\u2068x\u2069» · 1 نەتىجە · 3 源 · 2 源 مەغلۇپ بولدى")
                                  << results;
    QTest::newRow("none fails") << 0 << false << QStringLiteral("«\u2068x\u2069» · 3 نەتىجە · 3 源")
                                << results;
}

void TstSearchScreen::failedSourcesAreTold()
{
    QFETCH(int, failing);
    QFETCH(bool, silent);
    Fixture f;
    f.addSources(3, 0, silent ? 0 : 20);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("W%1").arg(i);
        FakeSearchPort::Answer &a = f.port.answers[apiOf(name)];
        a.rows = {row(QStringLiteral("Hit ") + name, QString::number(i))};
        if (i < failing) {
            a.fails = !silent;
            a.hangs = silent;
        }
    }
    f.open();
    f.type(QStringLiteral("x"));
    f.state->search();
    f.advance(silent ? 15'000 : 500);
    QVERIFY(!f.state->searching());
    QTEST(f.state->statusText(), "status");
    QCOMPARE(f.state->failedCount(), failing);
    QCOMPARE(f.state->searchFailed(), failing > 0);
    QTEST(int(f.state->meravBody()), "body");
    QCOMPARE(f.state->doneCount(), 3);

    // Retry, with the field changed meanwhile and every source answering now.
    const qsizetype searches = f.port.calls.size();
    for (int i = 0; i < 3; ++i) {
        FakeSearchPort::Answer &a = f.port.answers[apiOf(QStringLiteral("W%1").arg(i))];
        a.fails = a.hangs = false;
        a.delayMs = 20;
    }
    f.type(QStringLiteral("other"));
    f.state->retry();
    f.advance(500);
    if (failing == 0) {
        QCOMPARE(f.port.calls.size(), searches); // nothing to retry
        return;
    }
    QCOMPARE(f.port.calls.size(), searches + 3);
    QCOMPARE(f.state->lastQuery(), QStringLiteral("x"));
    QVERIFY(!f.state->searchFailed());
    QCOMPARE(f.state->statusText(), QStringLiteral("«\u2068x\u2069» · 3 نەتىجە · 3 源"));
}

QTEST_MAIN(TstSearchScreen)
#include "tst_search_screen.moc"
