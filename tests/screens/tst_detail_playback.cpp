// The detail page's playback over a page of its own instead of the detail state: what it asks of
// the page interface and what it tells it, on fakes and virtual time. The episode start and
// its history note, nothing started for a page that is no longer shown, the play-line switch
// and its report to the page, the portrait set-up that waits for the resume answer, and the
// wake lock held in the owner's name.
#include "detail_bench.h"
#include "screens/detail/detail_playback.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

// A page that is only the interface: a title, its api, the shown flag, the resume prompt and the
// reports of reloaded episode lists ("reloaded retitle=<0|1>").
struct Page : BenchClock, DetailServices, DetailPlaybackPage
{
    ScreenContext context;
    QObject owner;
    VodModel title;
    bool shown = true;
    bool resumePending = false;
    QStringList reports;

    Page()
        : DetailServices(clock)
    {
        wire(context);
        context.clock = &clock;
    }

    ScreenContext *pageContext() const override { return const_cast<ScreenContext *>(&context); }
    bool pageShown() const override { return shown; }
    LifetimeGuard pageGuard() const override
    {
        return shown ? LifetimeGuard(&owner, nullptr) : LifetimeGuard();
    }
    Route *pageRoute() const override { return nullptr; }
    const VodModel &pageVod() const override { return title; }
    QString titleApi() const override { return title.sourceApiUrl; }
    bool resumePromptPending() const override { return resumePending; }
    void episodesReloaded(bool retitle) override
    {
        reports << QStringLiteral("reloaded retitle=%1").arg(retitle);
    }

    static void deliver() { DetailBench::deliver(); }
    void advance(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += 50) {
            clock.advance(50);
            deliver();
        }
    }
};

VodModel twoLines()
{
    VodModel vod = title(QStringLiteral("Test"), 3);
    PlaySource empty;
    empty.name = QStringLiteral("L3");
    vod.playUrls << playLine(QStringLiteral("L2"), 2, QStringLiteral("w")) << empty;
    return vod;
}

} // namespace

class TstDetailPlayback : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void portraitSetUpAndStart_data();
    void portraitSetUpAndStart();
    void pageGoneStartsNothing();
    void switchLineReportsToThePage();
    void wakeLockInTheOwnersName();
};

void TstDetailPlayback::portraitSetUpAndStart_data()
{
    QTest::addColumn<bool>("resumePending");
    QTest::addColumn<QStringList>("opens");
    // The paused open of episode 0, then the current episode unless the resume prompt waits.
    QTest::newRow("no prompt") << false << QStringList{"open http://m/u0.m3u8", "open http://m/u1.m3u8"};
    QTest::newRow("prompt pending") << true << QStringList{"open http://m/u0.m3u8"};
}

void TstDetailPlayback::portraitSetUpAndStart()
{
    QFETCH(bool, resumePending);
    QFETCH(QStringList, opens);
    Page page;
    page.title = title(QStringLiteral("Test"), 3);
    page.resumePending = resumePending;
    DetailPlayback playback(page, &page.owner);
    playback.loadLine(1);
    QCOMPARE(playback.episodeUrls(), (QStringList{episodeUrl(0), episodeUrl(1), episodeUrl(2)}));
    QCOMPARE(playback.currentEpisode(), 1);
    wait(playback.initPlayer());
    page.advance(200);
    QCOMPARE(page.players.size(), 1);
    QCOMPARE(page.players.last()->commands().filter(QStringLiteral("open ")), opens);
    QVERIFY(playback.playerReady());
    QCOMPARE(playback.isPlaying(), !resumePending);
    // The start noted the episode in the history under the page's title.
    const QList<HistoryItem> history = wait(page.history.getHistory());
    QCOMPARE(history.isEmpty(), resumePending);
    if (!resumePending)
        QCOMPARE(history.first().episodeIndex, 1);
    playback.release();
    playback.disposePlayer();
    page.deliver();
}

// A page that is no longer shown gets no player and no start.
void TstDetailPlayback::pageGoneStartsNothing()
{
    Page page;
    page.title = title(QStringLiteral("Test"), 3);
    DetailPlayback playback(page, &page.owner);
    playback.loadLine(std::nullopt);
    page.shown = false;
    wait(playback.initPlayer());
    wait(playback.startEpisode(2));
    page.advance(200);
    QVERIFY(page.players.isEmpty());
    QCOMPARE(playback.currentEpisode(), 0);
    QVERIFY(wait(page.history.getHistory()).isEmpty());
}

// A switch to another line with episodes reloads the list and tells the page, asking for the
// title again in portrait only; the line in play, an unknown one and one without episodes
// change nothing.
void TstDetailPlayback::switchLineReportsToThePage()
{
    Page page;
    page.title = twoLines();
    DetailPlayback playback(page, &page.owner);
    playback.loadLine(std::nullopt);
    playback.setCurrentEpisode(2);
    for (int index : {0, 2, 7, -1})
        playback.switchLine(index, true, std::nullopt);
    QCOMPARE(page.reports, QStringList());
    QCOMPARE(playback.playLineIndex(), 0);
    playback.switchLine(1, true, std::nullopt);
    QCOMPARE(playback.playLineIndex(), 1);
    QCOMPARE(playback.episodeUrls(), (QStringList{"http://m/w0.m3u8", "http://m/w1.m3u8"}));
    QCOMPARE(playback.currentEpisode(), 1); // clamped into the shorter line
    playback.switchLine(0, false, std::nullopt);
    QCOMPARE(page.reports, (QStringList{"reloaded retitle=1", "reloaded retitle=0"}));
    QVERIFY(page.players.isEmpty()); // no player yet: nothing starts
}

// The player's playing reports hold and release the wake lock for the owner, the object the
// page releases it for when it goes.
void TstDetailPlayback::wakeLockInTheOwnersName()
{
    Page page;
    page.title = title(QStringLiteral("Test"), 2);
    DetailPlayback playback(page, &page.owner);
    playback.loadLine(std::nullopt);
    wait(playback.initPlayer());
    page.advance(500);
    QVERIFY(playback.isPlaying());
    QCOMPARE(page.wakeLock.holders(), (QSet<const void *>{&page.owner}));
    wait(page.players.last()->pause());
    page.deliver();
    QVERIFY(!page.wakeLock.isHeld());
    playback.release();
    playback.disposePlayer();
    page.deliver();
}

QTEST_MAIN(TstDetailPlayback)
#include "tst_detail_playback.moc"
