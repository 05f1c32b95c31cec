// The detail page's state on virtual time: the lookup walk, the episode title, the script
// resolution, the favourite, the saving, the resume check, the play sequences (with the
// stale-position, late-start and superseded-start cases), the wake lock and closing the page
// during each wait.
#include "detail_bench.h"
#include "log_capture.h"
#include "screens/shared/screen_pages.h"
#include "screens/shared/video_labels.h"
#include "source_provider_kit.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

std::optional<PlayHistoryItem> resumeEntry(DetailBench &b, const QString &api)
{
    return wait(b.playHistory.get(QStringLiteral("v1"), api));
}

QList<HistoryItem> historyItems(DetailBench &b)
{
    return wait(b.history.getHistory());
}

} // namespace

class TstDetailState : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void lookup_data();
    void lookup();
    void foreignIdNeverAsked();
    void otherSourcesWalk_data();
    void otherSourcesWalk();
    void otherSourceByTitle();
    void historyKeepsItsPositionUntilPlaybackStarts();
    void historyEntryAndFailedPage();
    void retryOfAFailedPage();
    void episodeTitle_data();
    void episodeTitle();
    void scriptResolution();
    void favourite();
    void savesEveryThirtySeconds();
    void saveRules();
    void positionNotifiesPerSecond();
    void playSequences();
    void continueWatchingSeek();
    void seekWaitsForItsEpisode();
    void startErrors();
    void stalePositionBeforeEachOpen();
    void lateStart();
    void supersededStarts();
    void resumeCheck_data();
    void resumeCheck();
    void resumeCheckTargets();
    void wakeLock();
    void lifecycleSaves();
    void closedDuringEachWait_data();
    void closedDuringEachWait();
    void modelsAreSound();
    void controlsHideWhilePlaying();
    void resolutionLabel_data();
    void resolutionLabel();
    void entryPointPushesTheDetailRoute();
    void fullscreenHandOff();
};

// The own source; the current one by id only for a title that names no source of its own.
void TstDetailState::lookup_data()
{
    QTest::addColumn<QString>("api");
    QTest::addColumn<QStringList>("replies"); // per call: hit / miss / fail
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("shownApi");
    QTest::addColumn<QString>("shownSource");

    QTest::newRow("own hit") << "http://a/api" << QStringList{"hit"}
                             << QStringList{"getDetailAt(http://a/api,v1,A)"} << "http://a/api"
                             << "A";
    QTest::newRow("no address: the current source only")
        << "" << QStringList{"hit"} << QStringList{"getDetail(v1)"} << "http://cur/api"
        << "Cur";
}

void TstDetailState::lookup()
{
    QFETCH(QString, api);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, calls);
    QFETCH(QString, shownApi);
    QFETCH(QString, shownSource);

    DetailBench b;
    VodModel found
        = title(QStringLiteral("Test (HD)"), 3, QStringLiteral("http://cur/api"), QStringLiteral("Cur"));
    if (replies.first() == "hit" && calls.first().startsWith("getDetailAt")) {
        found.sourceApiUrl = api;
        found.sourceName = QStringLiteral("A");
    }
    for (const QString &r : replies)
        b.catalogue.detailReply.next(r == "hit" ? hit(found) : r == "fail" ? failure() : miss());
    b.start(title(QStringLiteral("Test"), 0, api, api.isEmpty() ? QString() : QStringLiteral("A")));
    b.advance(500);
    QCOMPARE(b.catalogue.calls.filter("Detail"), calls);
    QCOMPARE(b.state->vod().vodName, QStringLiteral("Test (HD)"));
    QCOMPARE(b.state->vod().sourceApiUrl, shownApi);
    QCOMPARE(b.state->vod().sourceName, shownSource);
    QVERIFY(!b.state->isLoading());
    QVERIFY(!b.state->loadFailed());
    // Episodes resolve through the shown title's address.
    b.catalogue.jsApis = {shownApi};
    b.catalogue.playReply.always(
        CatalogueResult<CatalogueApi::JsPlayResult>::success({QStringLiteral("http://m/x.m3u8"), {}}));
    wait(b.state->playback().resolveEpisodeUrl(0));
    QCOMPARE(b.catalogue.calls.last(),
             QStringLiteral("resolvePlayUrl(%1,http://m/u0.m3u8,L1,%2)").arg(shownApi, shownSource));
}

// A title of one source is never looked up by its id on another: a miss or failure of its own
// source goes to the search by title, not to the current source's detail of the same id.
void TstDetailState::foreignIdNeverAsked()
{
    for (const char *reply : {"miss", "fail"}) {
        DetailBench b;
        b.catalogue.detailReply.next(QByteArrayView(reply) == "miss" ? miss() : failure());
        b.catalogue.detailReply.always(hit(title(QStringLiteral("Wrong"), 3)));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(500);
        QCOMPARE(b.catalogue.calls.filter("Detail"), QStringList{"getDetailAt(http://a/api,v1,A)"});
        QVERIFY(b.state->loadFailed());
        QCOMPARE(b.state->vod().vodName, QStringLiteral("Test"));
    }
}

// The walk over other sources: at most 6 searched for the title, the own source (address and
// name) skipped, sources without an address neither asked nor counted, an error ends the walk;
// a source's detail is asked for its own hit's id.
void TstDetailState::otherSourcesWalk_data()
{
    QTest::addColumn<QStringList>("sources"); // name=api
    QTest::addColumn<QStringList>("replies"); // per other source
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("found");

    QStringList eight;
    for (int i = 1; i <= 8; ++i)
        eight << QStringLiteral("S%1=http://s%1/api").arg(i);
    QTest::newRow("8 failing others: 6 asked") << (QStringList{"NoApi="} + eight) << QStringList(8, "miss")
                                               << QStringList{"S1", "S2", "S3", "S4", "S5", "S6"} << false;
    QTest::newRow("own source skipped only with address and name")
        << QStringList{"A=http://a/api", "B=http://a/api", "Cur=http://cur/api"} << QStringList{"miss", "hit"}
        << QStringList{"B", "Cur"} << true;
    QTest::newRow("an error ends the walk") << QStringList{"S1=http://s1/api", "S2=http://s2/api"}
                                            << QStringList{"fail", "hit"} << QStringList{"S1"} << false;
    QTest::newRow("first hit ends the walk")
        << QStringList{"S1=http://s1/api", "S2=http://s2/api", "S3=http://s3/api"}
        << QStringList{"miss", "hit"} << QStringList{"S1", "S2"} << true;
}

void TstDetailState::otherSourcesWalk()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, replies);
    QFETCH(QStringList, asked);
    QFETCH(bool, found);

    DetailBench b;
    SourceProviderKit kit(*b.settings, b.clock);
    QList<SourceModel> list;
    for (const QString &s : sources)
        list << source(s.section('=', 0, 0), s.section('=', 1));
    QVERIFY(kit.load(list));
    b.context.sources = &kit.provider();
    b.catalogue.detailReply.next(miss()); // own
    VodModel other = title(QStringLiteral("Test"), 2, QStringLiteral("http://s2/api"), QStringLiteral("S2"));
    other.vodId = QStringLiteral("o7");
    VodModel unrelated = other;
    unrelated.vodName = QStringLiteral("Unrelated");
    using Hits = CatalogueResult<QList<VodModel>>;
    for (const QString &r : replies) {
        if (r == "hit") {
            b.catalogue.searchReply.next(Hits::success({unrelated, other}));
            b.catalogue.detailReply.next(hit(other));
        } else {
            b.catalogue.searchReply.next(r == "fail" ? Hits::failure(QStringLiteral("HTTP 500"))
                                                     : Hits::success({unrelated}));
        }
    }
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(500);
    QStringList names;
    for (const QString &call : std::as_const(b.catalogue.calls)) {
        if (call.startsWith("searchSource("))
            names << call.section(',', -1).chopped(1);
    }
    QCOMPARE(names, asked);
    QCOMPARE(b.catalogue.calls.filter("getDetailFromSource"),
             found ? QStringList{"getDetailFromSource(" + asked.last() + ",o7)"} : QStringList{});
    QCOMPARE(b.state->loadFailed(), !found);
    if (found)
        QCOMPARE(b.state->vod().sourceApiUrl, QStringLiteral("http://s2/api"));
}

// A title found on another source by its name is shown as that source's title: its id,
// source, favourite state, resume position and watch-history entry, not the asked one's.
void TstDetailState::otherSourceByTitle()
{
    DetailBench b;
    SourceProviderKit kit(*b.settings, b.clock);
    QVERIFY(kit.load({source(QStringLiteral("A"), QStringLiteral("http://a/api")),
                      source(QStringLiteral("B"), QStringLiteral("http://b/api"))}));
    b.context.sources = &kit.provider();
    VodModel asked = title(QStringLiteral("海边的夏天"), 0);
    asked.vodId = QStringLiteral("103");
    wait(b.favorites.addFavorite(asked));
    b.playHistory.save(100'000, 0, 30'000, QStringLiteral("http://a/api"), QStringLiteral("103"), {}, {});
    VodModel sameIdOnB
        = title(QStringLiteral("别的片"), 3, QStringLiteral("http://b/api"), QStringLiteral("B"));
    sameIdOnB.vodId = QStringLiteral("103");
    VodModel found
        = title(QStringLiteral("海边的夏天 (2019)"), 3, QStringLiteral("http://b/api"), QStringLiteral("B"));
    found.vodId = QStringLiteral("77");
    b.playHistory.save(100'000, 1, 47'000, QStringLiteral("http://b/api"), QStringLiteral("77"), {}, {});

    b.catalogue.detailReply.next(failure()); // own
    b.catalogue.searchReply.next(CatalogueResult<QList<VodModel>>::success({sameIdOnB, found}));
    b.catalogue.detailReply.next(hit(found));
    b.start(asked, 0, 60'000);
    b.advance(500);

    QCOMPARE(b.catalogue.calls.filter("Source("),
             (QStringList{"searchSource(http://b/api,海边的夏天,B)", "getDetailFromSource(B,77)"}));
    QCOMPARE(b.state->vod().vodId, QStringLiteral("77"));
    QCOMPARE(b.state->vod().sourceName, QStringLiteral("B"));
    QVERIFY(!b.state->isFavorite());
    QCOMPARE(b.hooksMatching("resume"), QStringList{resumeHook(1, 47000)});
    const QList<HistoryItem> items = historyItems(b);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].vodId, QStringLiteral("77"));
    QCOMPARE(items[0].sourceApiUrl, QStringLiteral("http://b/api"));
}

// The history entry of a found title {v1, 0, first episode's name}; a title without a hit and
// without episodes fails, with episodes it is shown and gets no resume check.
void TstDetailState::historyEntryAndFailedPage()
{
    {
        DetailBench b;
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(300);
        const QList<HistoryItem> items = historyItems(b);
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].vodId, QStringLiteral("v1"));
        QCOMPARE(items[0].episodeIndex, 0);
        QCOMPARE(items[0].episodeTitle, QStringLiteral("E1"));
        QCOMPARE(items[0].progress, 0.0);
    }
    {
        DetailBench b; // nothing anywhere, no episodes: failed, no history
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(300);
        QVERIFY(b.state->loadFailed());
        QVERIFY(!b.state->isLoading());
        QVERIFY(historyItems(b).isEmpty());
        QVERIFY(b.players.isEmpty());
    }
    {
        DetailBench b; // nothing found, but the passed title has episodes: shown, no prompt
        b.playHistory.save(100'000, 1, 50'000, QStringLiteral("http://a/api"), QStringLiteral("v1"), {}, {});
        b.start(title(QStringLiteral("Test"), 2));
        b.advance(500);
        QVERIFY(!b.state->loadFailed());
        QVERIFY(!b.state->resumePromptPending());
        QCOMPARE(historyItems(b).size(), 1);
        QVERIFY(b.hooksMatching("resume").isEmpty());
        QCOMPARE(b.commands().mid(0, 4),
                 (QStringList{"open " + episodeUrl(0), "pause", "open " + episodeUrl(0), "play"}));
    }
}

void TstDetailState::retryOfAFailedPage()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(300);
    QVERIFY(b.state->loadFailed());
    b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 2)));
    QSignalSpy changes(b.state, &DetailScreenState::changed);
    b.state->retry();
    QVERIFY(!b.state->loadFailed());
    b.advance(500);
    QVERIFY(!b.state->isLoading());
    QVERIFY(!b.state->loadFailed());
    QCOMPARE(b.commands().mid(0, 4),
             (QStringList{"open " + episodeUrl(0), "pause", "open " + episodeUrl(0), "play"}));
}

void TstDetailState::episodeTitle_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    // The constructed title, not the looked-up "Test (HD)".
    QTest::newRow("named episode") << "E1" << 0 << "Test  E1";
    QTest::newRow("blank name") << "  " << 0 << "Test";
    QTest::newRow("out of range") << "E1" << 4 << "Test";
    QTest::newRow("negative") << "E1" << -1 << "Test";
}

void TstDetailState::episodeTitle()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    QFETCH(QString, expected);
    DetailBench b;
    VodModel found = title(QStringLiteral("Test (HD)"), 2);
    found.playUrls[0].urls[0].name = name;
    b.catalogue.detailReply.next(hit(found));
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(300);
    QCOMPARE(b.state->episodeTitleAt(index), expected);
    QCOMPARE(b.state->titleSource()->text(), b.state->episodeTitleAt(b.state->playback().currentEpisode()));
}

// A script title resolves through resolvePlayUrl and its headers reach the proxy's wrap; a
// plain title opens its address without headers.
void TstDetailState::scriptResolution()
{
    {
        DetailBench b;
        b.catalogue.jsApis = {QStringLiteral("http://a/api")};
        b.catalogue.playReply.always(CatalogueResult<CatalogueApi::JsPlayResult>::success(
            {QStringLiteral("http://cdn/real.m3u8"),
             {{QStringLiteral("Referer"), QStringLiteral("http://site/")}}}));
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 2)));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(500);
        QVERIFY(b.catalogue.calls.contains("resolvePlayUrl(http://a/api,http://m/u0.m3u8,L1,A)"));
        QCOMPARE(b.proxy.calls.first(), QStringLiteral("wrap(http://cdn/real.m3u8,Referer=http://site/)"));
        QCOMPARE(b.commands().first(), QStringLiteral("open http://cdn/real.m3u8"));
    }
    {
        DetailBench b;
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 2)));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(500);
        QVERIFY(b.catalogue.calls.filter("resolvePlayUrl").isEmpty());
        QCOMPARE(b.proxy.calls.first(), QStringLiteral("wrap(http://m/u0.m3u8,)"));
        // An index outside the list gives an empty address.
        QCOMPARE(wait(b.state->playback().resolveEpisodeUrl(7)).url, QString());
    }
}

void TstDetailState::favourite()
{
    DetailBench b;
    wait(b.favorites.addFavorite(title()));
    b.start(title(QStringLiteral("Test"), 1));
    b.advance(300);
    QVERIFY(b.state->isFavorite()); // read at the start
    wait(b.state->toggleFavorite());
    QVERIFY(!b.state->isFavorite());
    QVERIFY(!wait(b.favorites.isFavorited(QStringLiteral("v1"))));
    wait(b.state->toggleFavorite()); // the second tap undoes the first
    QVERIFY(b.state->isFavorite());
    QVERIFY(wait(b.favorites.isFavorited(QStringLiteral("v1"))));
}

// Saves at +30 s and +60 s also while paused, under "<api>_v1" with progress; a new start
// restarts the period; none after the pop.
void TstDetailState::savesEveryThirtySeconds()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(5000);
    QCOMPARE(b.playHistory.writes, 0);
    wait(b.player()->pause());
    b.advance(25'000); // +30 s after the start (at about +0.1 s)
    QCOMPARE(b.playHistory.writes, 1);
    std::optional<PlayHistoryItem> entry = resumeEntry(b, QStringLiteral("http://a/api"));
    QVERIFY(entry);
    QCOMPARE(entry->durationMs, 120'000);
    QVERIFY2(entry->positionMs >= 4500 && entry->positionMs <= 5500,
             qPrintable(QString::number(entry->positionMs)));
    QCOMPARE(historyItems(b).first().progress, double(entry->positionMs) / 120'000.0);
    QCOMPARE(historyItems(b).first().positionMs, entry->positionMs);
    b.advance(30'000);
    QCOMPARE(b.playHistory.writes, 2);
    // A new start at +65 s: the next save at +95 s, not at +90 s.
    b.advance(5000);
    wait(b.state->playEpisode(1));
    b.advance(29'000);
    QCOMPARE(b.playHistory.writes, 2);
    b.advance(1500);
    QCOMPARE(b.playHistory.writes, 3);
    QCOMPARE(resumeEntry(b, QStringLiteral("http://a/api"))->episodeIndex, 1);
    b.close(); // the final save of dispose, then nothing more
    QCOMPARE(b.playHistory.writes, 4);
    b.advance(61'000);
    QCOMPARE(b.playHistory.writes, 4);
}

// No save without a duration; a title without an address saves under the current source; a
// failed resume write skips the history update of that save.
void TstDetailState::saveRules()
{
    {
        DetailBench b;
        b.fallbackMedia.duration = 0s;
        b.start(title(QStringLiteral("Test"), 2));
        b.advance(31'000);
        QCOMPARE(b.playHistory.writes, 0);
    }
    {
        DetailBench b;
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 2, QString(), QStringLiteral("Cur"))));
        b.start(title(QStringLiteral("Test"), 0, QString(), QString()));
        b.advance(31'000);
        QVERIFY(resumeEntry(b, QStringLiteral("http://current/api")));
    }
    {
        DetailBench b;
        b.playHistory.fail = true;
        b.start(title(QStringLiteral("Test"), 2));
        b.advance(31'000);
        QCOMPARE(b.playHistory.writes, 1);
        QVERIFY(!resumeEntry(b, QStringLiteral("http://a/api")));
        QCOMPARE(historyItems(b).first().progress, 0.0); // the start's entry, untouched
        QCOMPARE(historyItems(b).first().positionMs, 0);
    }
}

void TstDetailState::positionNotifiesPerSecond()
{
    DetailBench b;
    b.fallbackMedia.pending = true; // no ticks of its own
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(200);
    QSignalSpy spy(b.state, &DetailScreenState::positionChanged);
    for (int i = 0; i < 10; ++i)
        b.player()->emitPosition(Micros((1000 + i * 100) * 1000));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(b.state->playback().positionMs(), 1900); // the value read is always current
    b.player()->emitPosition(2000ms);
    QCOMPARE(spy.count(), 2);
    // A duration change inside the same second is not taken.
    b.player()->emitDuration(60'000ms);
    b.player()->emitDuration(60'400ms);
    QCOMPARE(b.state->playback().durationMs(), 60'000);
    b.player()->emitDuration(61'000ms);
    QCOMPARE(b.state->playback().durationMs(), 61'000);
}

// (t,0,0): the set-up opens episode 0 paused, then episode 0 plays; a pending prompt leaves it
// paused; an initial episode out of range starts nothing; two quick starts open once.
void TstDetailState::playSequences()
{
    {
        DetailBench b;
        b.start(title(QStringLiteral("Test"), 3));
        b.advance(500);
        QCOMPARE(b.commands(),
                 (QStringList{"open " + episodeUrl(0), "pause", "open " + episodeUrl(0), "play"}));
        QVERIFY(b.state->playback().playerReady());
        QVERIFY(b.state->playback().isPlaying());
        // Two quick taps on one episode open it once.
        auto slowWrap = b.proxy.wrapReply.nextDeferred();
        b.state->playEpisodeAt(1);
        b.state->playEpisodeAt(1);
        b.advance(300);
        slowWrap->resolve(episodeUrl(1));
        b.advance(300);
        QCOMPARE(b.commands().count("open " + episodeUrl(1)), 1);
        QCOMPARE(b.state->playback().currentEpisode(), 1);
        QCOMPARE(b.state->titleSource()->text(), QStringLiteral("Test  E2"));
    }
    {
        DetailBench b;
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
        wait(b.playHistory.save(100'000, 1, 50'000, QStringLiteral("http://a/api"), QStringLiteral("v1"), {},
                                {}));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(2000);
        QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(0), "pause"}));
        QCOMPARE(b.allHooks().filter("resume"), QStringList{resumeHook(1, 50000)});
        QVERIFY(!b.state->playback().isPlaying());
    }
    {
        DetailBench b;
        b.start(title(QStringLiteral("Test"), 3), 9, 0);
        b.advance(2000);
        QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(0), "pause"}));
    }
}

// (t,3,90000): episode 3 once, the seek at the first duration, also with the prompt open.
void TstDetailState::continueWatchingSeek()
{
    for (const bool prompt : {false, true}) {
        DetailBench b;
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 5)));
        if (prompt)
            wait(b.playHistory.save(100'000, 1, 50'000, QStringLiteral("http://a/api"), QStringLiteral("v1"),
                                    {}, {}));
        b.media.insert(episodeUrl(3), FakeMedia{120s, 320, 240, {}, false, 700});
        b.start(title(QStringLiteral("Test"), 0), 3, 90'000);
        b.advance(600);
        QCOMPARE(b.commands().count("seek 90000"), 0); // no duration yet
        b.advance(400);
        QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(0), "pause", "open " + episodeUrl(3), "play",
                                            "seek 90000"}));
        QCOMPARE(b.state->playback().pendingSeekMs(), 0);
        QCOMPARE(b.allHooks().filter("resume").size(), prompt ? 1 : 0);
    }
}

// No duration within 100 polls: the position waits; episode 4 does not take it; episode 3
// started again does.
void TstDetailState::seekWaitsForItsEpisode()
{
    DetailBench b;
    b.media.insert(episodeUrl(3), FakeMedia{0s});
    b.start(title(QStringLiteral("Test"), 5), 3, 90'000);
    b.advance(12'000);
    QVERIFY(b.commands().filter("seek").isEmpty());
    QCOMPARE(b.state->playback().pendingSeekMs(), 90'000);
    wait(b.state->playEpisode(4));
    b.advance(2000);
    QVERIFY(b.commands().filter("seek").isEmpty());
    b.player()->script(episodeUrl(3), FakeMedia{120s});
    wait(b.state->playEpisode(3));
    b.advance(1000);
    QCOMPARE(b.commands().filter("seek"), QStringList{"seek 90000"});
}

// A failed start calls the ladder once with its text; a failed set-up writes its line and
// leaves the player not ready.
void TstDetailState::startErrors()
{
    LogCapture log;
    DetailBench b;
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    b.catalogue.playReply.next(
        CatalogueResult<CatalogueApi::JsPlayResult>::failure(QStringLiteral("no script")));
    b.catalogue.playReply.next(CatalogueResult<CatalogueApi::JsPlayResult>::failure(QStringLiteral("boom")));
    b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(500);
    QVERIFY(!b.state->playback().playerReady());
    QVERIFY(log.contains(QStringLiteral("播放器初始化失败: no script")));
    QVERIFY(b.hooksMatching("failure").isEmpty());
    wait(b.state->playEpisode(1));
    b.advance(200);
    QCOMPARE(b.hooksMatching("failure"), QStringList{"failure boom"});
    QVERIFY(log.contains(QStringLiteral("播放失败: boom")));
    QVERIFY(!b.state->playback().startingEpisode());
}

// The watch-history entry keeps its episode and position through starts that fail; the first
// frame of a started episode makes the entry name that episode from its start.
void TstDetailState::historyKeepsItsPositionUntilPlaybackStarts()
{
    using Play = CatalogueResult<CatalogueApi::JsPlayResult>;
    DetailBench b;
    const VodModel vod = title(QStringLiteral("Test"), 3);
    wait(b.history.addHistory(vod, 1, QStringLiteral("E2"), 0.47, 56'400));
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    b.catalogue.playReply.always(Play::failure(QStringLiteral("boom")));
    b.catalogue.detailReply.next(hit(vod));
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(500);
    wait(b.state->playEpisode(2));
    b.advance(200);
    QList<HistoryItem> items = historyItems(b);
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0].episodeIndex, 1);
    QCOMPARE(items[0].episodeTitle, QStringLiteral("E2"));
    QCOMPARE(items[0].progress, 0.47);
    QCOMPARE(items[0].positionMs, 56'400);

    b.catalogue.playReply.always(Play::success({episodeUrl(2), {}}));
    wait(b.state->playEpisode(2));
    QCOMPARE(historyItems(b)[0].positionMs, 56'400); // opened, no frame yet
    b.advance(2000);
    items = historyItems(b);
    QCOMPARE(items[0].episodeIndex, 2);
    QCOMPARE(items[0].episodeTitle, QStringLiteral("E3"));
    QCOMPARE(items[0].progress, 0.0);
    QCOMPARE(items[0].positionMs, 0);
}

// Every open starts from zero: the watchdog is armed after the old episode's position and
// duration are gone.
void TstDetailState::stalePositionBeforeEachOpen()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(10'000);
    QVERIFY(b.state->playback().positionMs() > 9000);
    QCOMPARE(b.state->playback().durationMs(), 120'000);
    b.hooks.clear();
    wait(b.state->playEpisode(1));
    QCOMPARE(b.hooksMatching("watchdog"), QStringList{"watchdog pos=0 dur=0 frame=0"});
}

// Listening starts with the player: the set-up's own open is heard even while it hangs; a
// set-up that failed leaves readiness to the first episode start that succeeds.
void TstDetailState::lateStart()
{
    {
        DetailBench b;
        b.media.insert(episodeUrl(0), FakeMedia{120s, 320, 240, {}, true});
        b.start(title(QStringLiteral("Test"), 2));
        b.advance(500);
        QVERIFY(b.state->playback().isBuffering());
        QVERIFY(!b.state->playback().playerReady());
    }
    {
        DetailBench b;
        b.catalogue.jsApis = {QStringLiteral("http://a/api")};
        b.catalogue.playReply.next(CatalogueResult<CatalogueApi::JsPlayResult>::failure(QStringLiteral("x")));
        b.catalogue.playReply.always(
            CatalogueResult<CatalogueApi::JsPlayResult>::success({QStringLiteral("http://m/ok.m3u8"), {}}));
        b.start(title(QStringLiteral("Test"), 2));
        b.advance(500);
        QVERIFY(!b.state->playback().playerReady());
        wait(b.state->playEpisode(1));
        QVERIFY(b.state->playback().playerReady());
        b.advance(500);
        QCOMPARE(b.state->playback().durationMs(), 120'000); // the listeners were there from the start
    }
}

// A start overtaken by another ends at its next await: a slow episode 1 tapped before 2 never
// opens, and never climbs the ladder; a slow set-up overtaken by a tap opens nothing.
void TstDetailState::supersededStarts()
{
    {
        DetailBench b;
        b.catalogue.jsApis = {QStringLiteral("http://a/api")};
        b.catalogue.playReply.always(
            CatalogueResult<CatalogueApi::JsPlayResult>::success({QStringLiteral("http://m/ep.m3u8"), {}}));
        b.start(title(QStringLiteral("Test"), 3));
        b.advance(500);
        b.player()->clearCommands();
        auto slow = b.catalogue.playReply.nextDeferred();
        b.state->playEpisodeAt(1);
        b.catalogue.playReply.next(
            CatalogueResult<CatalogueApi::JsPlayResult>::success({QStringLiteral("http://m/two.m3u8"), {}}));
        b.state->playEpisodeAt(2);
        b.advance(200);
        slow->resolve(CatalogueResult<CatalogueApi::JsPlayResult>::failure(QStringLiteral("late")));
        b.advance(200);
        QCOMPARE(b.commands(), (QStringList{"open http://m/two.m3u8", "play"}));
        QCOMPARE(b.state->playback().currentEpisode(), 2);
        QVERIFY(b.hooksMatching("failure").isEmpty());
    }
    {
        DetailBench b;
        auto setup = b.proxy.wrapReply.nextDeferred();
        b.start(title(QStringLiteral("Test"), 3));
        b.advance(200);
        b.state->playEpisodeAt(1);
        b.advance(200);
        setup->resolve(episodeUrl(0));
        b.advance(500);
        QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(1), "play"}));
        QCOMPARE(b.state->playback().currentEpisode(), 1);
        QVERIFY(b.state->playback().playerReady());
    }
}

// The prompt only strictly between 5 % and 95 % of a known duration.
void TstDetailState::resumeCheck_data()
{
    QTest::addColumn<qint64>("positionMs");
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<bool>("pending");
    QTest::newRow("5 %") << qint64(5000) << qint64(100'000) << false;
    QTest::newRow("5.1 %") << qint64(5100) << qint64(100'000) << true;
    QTest::newRow("94.9 %") << qint64(94'900) << qint64(100'000) << true;
    QTest::newRow("95 %") << qint64(95'000) << qint64(100'000) << false;
    QTest::newRow("duration 0") << qint64(5000) << qint64(0) << false;
}

void TstDetailState::resumeCheck()
{
    QFETCH(qint64, positionMs);
    QFETCH(qint64, durationMs);
    QFETCH(bool, pending);
    for (const bool zandu : {false, true}) {
        DetailBench b(zandu);
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
        wait(b.playHistory.save(durationMs, 2, positionMs, QStringLiteral("http://a/api"),
                                QStringLiteral("v1"), {}, {}));
        b.start(title(QStringLiteral("Test"), 0));
        // Before the preview (500 ms after the lookup) takes the landscape target for its seek.
        b.advance(zandu ? 400 : 500);
        QCOMPARE(b.state->resumePromptPending(), pending);
        if (zandu) {
            QVERIFY(b.hooksMatching("resume").isEmpty());
            QCOMPARE(bool(b.state->resumeItem()), pending);
            QCOMPARE(b.state->playback().zdResumeMs(), pending ? positionMs : 0);
            QCOMPARE(b.state->playback().currentEpisode(), pending ? 2 : 0); // made current by prepareUrls
            QVERIFY(b.state->playback().zdPreviewStarted());
        } else {
            QCOMPARE(b.hooksMatching("resume"),
                     pending ? QStringList{resumeHook(2, positionMs)} : QStringList{});
            QVERIFY(!b.state->resumeItem());
        }
    }
}

// A stored episode outside the selected line is no Zandu target; a failed read is no entry.
void TstDetailState::resumeCheckTargets()
{
    {
        DetailBench b(true);
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
        wait(b.playHistory.save(100'000, 5, 50'000, QStringLiteral("http://a/api"), QStringLiteral("v1"), {},
                                {}));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(500);
        QVERIFY(!b.state->resumeItem());
        QCOMPARE(b.state->playback().zdResumeMs(), 0);
        QCOMPARE(b.state->playback().currentEpisode(), 0);
    }
    {
        DetailBench b;
        b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
        b.settings->setString(QString::fromLatin1(PlayHistoryService::key), QStringLiteral("{not a list"));
        b.start(title(QStringLiteral("Test"), 0));
        b.advance(500);
        QVERIFY(!b.state->resumePromptPending());
        QVERIFY(b.hooksMatching("resume").isEmpty());
        QCOMPARE(b.commands().mid(0, 4),
                 (QStringList{"open " + episodeUrl(0), "pause", "open " + episodeUrl(0), "play"}));
    }
}

void TstDetailState::wakeLock()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(500);
    QVERIFY(b.wakeLock.holders().contains(b.state));
    // Another holder's release leaves this page's hold.
    int other = 0;
    b.wakeLock.enable(&other);
    b.wakeLock.disable(&other);
    QVERIFY(b.wakeLock.isHeld());
    wait(b.player()->pause());
    QVERIFY(!b.wakeLock.isHeld());
    wait(b.player()->play());
    QVERIFY(b.wakeLock.isHeld());
    b.close();
    QVERIFY(!b.wakeLock.isHeld());
}

// Inactive and hidden save; resumed does not.
void TstDetailState::lifecycleSaves()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(4000);
    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.deliver();
    QCOMPARE(b.playHistory.writes, 1);
    b.lifecycle.setState(AppLifecycle::State::Resumed);
    b.deliver();
    QCOMPARE(b.playHistory.writes, 1);
    b.lifecycle.setState(AppLifecycle::State::Hidden);
    b.deliver();
    QCOMPARE(b.playHistory.writes, 2);
}

// Closing the page during each wait: nothing shown changes, no ladder, no player for a closed
// page, one dispose, and the final save holds the last values.
void TstDetailState::closedDuringEachWait_data()
{
    QTest::addColumn<QString>("wait");
    QTest::newRow("lookup") << "lookup";
    QTest::newRow("resolve of the set-up") << "setup resolve";
    QTest::newRow("wrap of the set-up") << "setup wrap";
    QTest::newRow("open of the set-up") << "setup open";
    QTest::newRow("resolve of a start") << "start resolve";
    QTest::newRow("wrap of a start") << "start wrap";
    QTest::newRow("open of a start") << "start open";
    QTest::newRow("seek polls") << "seek polls";
}

void TstDetailState::closedDuringEachWait()
{
    QFETCH(QString, wait);
    DetailBench b;
    using Play = CatalogueResult<CatalogueApi::JsPlayResult>;
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    b.catalogue.playReply.always(Play::success({episodeUrl(0), {}}));
    std::shared_ptr<Deferred<CatalogueResult<std::optional<VodModel>>>> lookup;
    std::shared_ptr<Deferred<Play>> resolve;
    std::shared_ptr<Deferred<QString>> wrap;
    if (wait == "lookup")
        lookup = b.catalogue.detailReply.nextDeferred();
    if (wait == "setup resolve")
        resolve = b.catalogue.playReply.nextDeferred();
    if (wait == "setup wrap")
        wrap = b.proxy.wrapReply.nextDeferred();
    if (wait == "setup open")
        b.media.insert(episodeUrl(0), FakeMedia{120s, 320, 240, {}, true});
    qint64 startPosition = 0;
    if (wait == "seek polls") {
        b.fallbackMedia.duration = 0s;
        startPosition = 50'000;
    }
    b.start(title(QStringLiteral("Test"), 3), 0, startPosition);
    b.advance(300);
    if (wait.startsWith("start")) {
        b.advance(3000); // episode 0 plays
        if (wait == "start resolve")
            resolve = b.catalogue.playReply.nextDeferred();
        if (wait == "start wrap")
            wrap = b.proxy.wrapReply.nextDeferred();
        if (wait == "start open") {
            b.player()->script(episodeUrl(1), FakeMedia{120s, 320, 240, {}, true});
            b.catalogue.playReply.next(Play::success({episodeUrl(1), {}}));
        }
        b.state->playEpisodeAt(1);
        b.advance(100);
    }
    const qint64 lastPosition = b.state->playback().positionMs();
    const qint64 lastDuration = b.state->playback().durationMs();
    const int playersBefore = int(b.players.size());
    QSignalSpy changes(b.state, &DetailScreenState::changed);
    QSignalSpy positions(b.state, &DetailScreenState::positionChanged);
    b.close();
    const int changesAtClose = int(changes.size());
    if (lookup)
        lookup->resolve(hit(title(QStringLiteral("Test"), 3)));
    if (resolve)
        resolve->resolve(Play::failure(QStringLiteral("late failure")));
    if (wrap)
        wrap->resolve(episodeUrl(1));
    b.advance(12'000);
    QCOMPARE(int(changes.size()), changesAtClose);
    QCOMPARE(positions.size(), 0);
    QVERIFY(b.hooksMatching("failure").isEmpty());
    QCOMPARE(int(b.players.size()), playersBefore); // no player made for a closed page
    if (FakeAppPlayer *player = b.player()) {
        QCOMPARE(player->commands().count("dispose"), 1);
        QVERIFY(!player->commands().contains("open " + episodeUrl(1)) || wait == "start open");
    }
    // The final save takes the last values; an open in progress has none (its start zeroed
    // position and duration), so nothing is saved then.
    const std::optional<PlayHistoryItem> entry = resumeEntry(b, QStringLiteral("http://a/api"));
    QCOMPARE(bool(entry), lastDuration > 0);
    if (entry)
        QCOMPARE(entry->positionMs, lastPosition);
}

void TstDetailState::modelsAreSound()
{
    DetailBench b;
    VodModel vod = title(QStringLiteral("Test"), 4);
    vod.playUrls << playLine(QStringLiteral("L2"), 2, QStringLiteral("w"));
    b.catalogue.detailReply.next(hit(vod));
    QAbstractItemModelTester episodes(b.state->episodes());
    QAbstractItemModelTester lines(b.state->playLines());
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(300);
    QCOMPARE(b.state->episodes()->rowCount(), 4);
    QCOMPARE(b.state->episodes()->data(b.state->episodes()->index(1), EpisodeListModel::NameRole).toString(),
             QStringLiteral("E2"));
    QCOMPARE(b.state->playLines()->rowCount(), 2);
    QCOMPARE(b.state->playLines()->data(b.state->playLines()->index(1), PlayLineListModel::CountRole).toInt(),
             2);
}

// Shown by a start, hidden 3 s later only while playing; a pause shows them again.
void TstDetailState::controlsHideWhilePlaying()
{
    DetailBench b;
    b.start(title(QStringLiteral("Test"), 2));
    b.advance(2900);
    QVERIFY(b.state->showControls());
    b.advance(300);
    QVERIFY(!b.state->showControls());
    wait(b.player()->pause());
    QVERIFY(b.state->showControls());
    b.state->showControlsTemporarily();
    b.advance(4000);
    QVERIFY(b.state->showControls()); // paused: they stay
    b.close();
    QCOMPARE(b.commands().mid(b.commands().size() - 2), (QStringList{"pause", "dispose"})); // the pop handler
}

void TstDetailState::resolutionLabel_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("label");
    QTest::newRow("4K by height") << 3000 << 2160 << "4K";
    QTest::newRow("4K by width") << 3840 << 1600 << "4K";
    QTest::newRow("1080P") << 1920 << 800 << "1080P";
    QTest::newRow("just below 1080P") << 1919 << 1079 << "720P";
    QTest::newRow("720P by width") << 1280 << 536 << "720P";
    QTest::newRow("480P") << 854 << 480 << "480P";
    QTest::newRow("below 480P") << 640 << 360 << "640x360";
    QTest::newRow("tiny") << 320 << 240 << "320x240";
}

void TstDetailState::resolutionLabel()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, label);
    QCOMPARE(resolutionLabelOf(width, height), label);
}

// The entry point every list of titles uses: the route "detail" with its three values.
void TstDetailState::entryPointPushesTheDetailRoute()
{
    DetailBench b;
    b.context.pages.insert(ScreenPage::Detail, QUrl(QStringLiteral("qrc:/Vorlu/Screens/DetailScreen.qml")));
    startDetached(openDetailScreen(b.context, title(QStringLiteral("Test"), 2), 3, 90'000));
    QCOMPARE(b.navigator.callLog().last(), QStringLiteral("push DetailScreen.qml"));
    const FakeNavigator::Call &call = b.navigator.calls.last();
    QCOMPARE(call.options.value(QStringLiteral("name")).toString(), QStringLiteral("detail"));
    QCOMPARE(call.properties.value(QStringLiteral("vod")).value<VodModel>(),
             title(QStringLiteral("Test"), 2));
    QCOMPARE(call.properties.value(QStringLiteral("initialEpisode")).toInt(), 3);
    QCOMPARE(call.properties.value(QStringLiteral("startPositionMs")).toLongLong(), 90'000);
    // From QML, a map of the minimal fields.
    b.context.openDetailScreen(
        QVariantMap{{"vodId", "v9"}, {"vodName", "Nine"}, {"sourceApiUrl", "http://x"}});
    const VodModel minimal
        = b.navigator.calls.last().properties.value(QStringLiteral("vod")).value<VodModel>();
    QCOMPARE(minimal.vodId, QStringLiteral("v9"));
    QCOMPARE(minimal.sourceApiUrl, QStringLiteral("http://x"));
    QCOMPARE(b.navigator.calls.last().properties.value(QStringLiteral("initialEpisode")).toInt(), 0);
}

// Full screen: refused before the player is ready and while one is open; in full screen from
// the push until that route completes; the page fades in.
void TstDetailState::fullscreenHandOff()
{
    DetailBench b;
    b.fallbackMedia.pending = true;
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(300);
    QVERIFY(!b.state->playback().playerReady());
    wait(b.state->enterFullscreen());
    QVERIFY(b.navigator.callLog().filter("FullscreenPlayerPage").isEmpty());
    b.player()->completePendingOpen();
    b.advance(300);
    QVERIFY(b.state->playback().playerReady());
    b.state->enterFullscreenNow();
    b.deliver();
    QCOMPARE(b.navigator.callLog().filter("FullscreenPlayerPage"),
             QStringList{"push FullscreenPlayerPage.qml"});
    QCOMPARE(b.navigator.calls.last().options.value(QStringLiteral("name")).toString(),
             QStringLiteral("fullscreen_player"));
    // It fades in over 300 ms, as the live full-screen page does (no slide).
    QCOMPARE(b.navigator.calls.last().options.value(QStringLiteral("fade")).toInt(), 300);
    QVERIFY(b.state->inFullscreen());
    b.state->enterFullscreenNow(); // a second request while it is open
    b.deliver();
    QCOMPARE(b.navigator.callLog().filter("FullscreenPlayerPage").size(), 1);
    QVERIFY(b.navigator.complete(b.navigator.last(QStringLiteral("push"))));
    b.advance(100);
    QVERIFY(!b.state->inFullscreen());
}

QTEST_MAIN(TstDetailState)
#include "tst_detail_state.moc"
