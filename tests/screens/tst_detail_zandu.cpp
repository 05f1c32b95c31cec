// The landscape detail page's state on fakes and virtual time: the preview that starts by
// itself, the silent resume seek with its toast, the episode cards, the texts of the layout,
// and the focus keeping in an offscreen window (budget, route and modal checks, the TV's last
// focused control against the desktop's play button).
#include "detail_bench.h"
#include "screens/detail/detail_zandu_layout.h"

#include <QQuickWindow>
#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

using Bench = DetailBench;

QStringList seeks(const QStringList &commands)
{
    return commands.filter(QStringLiteral("seek "));
}

QStringList opens(const QStringList &commands)
{
    return commands.filter(QStringLiteral("open "));
}

// A window around the bench's page with the controls the focus keeping works on: the play
// button, the favourite button and a card, each a plain focusable item.
struct FocusRig
{
    QQuickWindow window;
    QQuickItem *play = nullptr;
    QQuickItem *favorite = nullptr;
    QQuickItem *card = nullptr;
    int playFocusGains = 0;

    explicit FocusRig(Bench &b)
    {
        window.resize(1280, 720);
        b.page->setParentItem(window.contentItem());
        b.page->setSize(QSizeF(1280, 720));
        b.page->setFlag(QQuickItem::ItemIsFocusScope);
        const auto control = [&](const char *name, qreal x) {
            auto *item = new QQuickItem(b.page.get());
            item->setObjectName(QLatin1String(name));
            item->setActiveFocusOnTab(true);
            item->setPosition(QPointF(x, 300));
            item->setSize(QSizeF(100, 50));
            return item;
        };
        play = control("play", 100);
        favorite = control("favorite", 250);
        card = control("card", 400);
        QObject::connect(play, &QQuickItem::activeFocusChanged, play, [this] {
            if (play->hasActiveFocus())
                ++playFocusGains;
        });
        window.show();
        window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        b.state->zandu()->setPlayFocus(play);
    }
    QString focused() const
    {
        QQuickItem *item = window.activeFocusItem();
        return item ? item->objectName() : QString();
    }
    // Nothing inside the page holds the focus any more (the page's scope keeps it).
    void loseFocus(Bench &b)
    {
        if (QQuickItem *item = window.activeFocusItem())
            item->setFocus(false);
        b.page->forceActiveFocus();
    }
};

} // namespace

class TstDetailZandu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void preview();
    void previewNeedsAddresses();
    void previewAfterClose();
    void cardDuringPreviewWait();
    void resumeTargets_data();
    void resumeTargets();
    void resumeSeekWaitsForDuration();
    void toastLifetime();
    void cards();
    void layoutTexts_data();
    void layoutTexts();
    void switchPlayLine();
    void restoreRules_data();
    void restoreRules();
    void restoreBudget();
    void pageAboveClosed();
    void recordsOnlyOnTv();
};

// The preview starts 500 ms after the detail has loaded: during the wait it makes the page's
// player and opens the current episode held (paused, the poster still shown, its duration not
// yet told); then it plays it with sound and listens from the first open on.
void TstDetailZandu::preview()
{
    Bench b(true);
    b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(400);
    QVERIFY(b.state->playback().zdPreviewStarted());
    QVERIFY(b.player());
    QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(0), "pause"}));
    QVERIFY(!b.state->playback().zdPreviewReady());
    QVERIFY(!b.state->playback().playerReady());
    QVERIFY(!b.state->zandu()->showVideo());
    QVERIFY(b.state->zandu()->videoHeld());
    QCOMPARE(b.state->zandu()->durationText(), QStringLiteral("--:--"));
    QVERIFY(b.allHooks().filter("watchdog").isEmpty()); // the wait is not counted
    b.advance(200);
    QCOMPARE(b.players.size(), 1);
    QCOMPARE(b.commands().mid(0, 4), (QStringList{"open " + episodeUrl(0), "pause", "volume 1", "play"}));
    QVERIFY(!b.state->zandu()->videoHeld());
    QVERIFY(b.state->playback().zdPreviewReady());
    QVERIFY(b.state->playback().playerReady());
    QVERIFY(b.state->playback().isPlaying());
    QVERIFY(b.state->zandu()->showVideo());
    b.advance(1500);
    QVERIFY(b.state->playback().positionMs() > 500); // the listeners heard the first open
    QCOMPARE(b.allHooks().filter("watchdog").size(), 1);
    // Once per page: a retried start does not make a second player.
    wait(b.state->playback().startZdAutoPreview());
    b.advance(1000);
    QCOMPARE(b.players.size(), 1);
    // The 30 s save runs from the preview on.
    b.advance(30'000);
    QVERIFY(wait(b.playHistory.get(QStringLiteral("v1"), QStringLiteral("http://a/api"))).has_value());
}

void TstDetailZandu::previewNeedsAddresses()
{
    Bench b(true);
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(2000);
    QVERIFY(!b.state->playback().zdPreviewStarted());
    QVERIFY(b.players.isEmpty());
    QVERIFY(!b.state->zandu()->canPlay());
    QCOMPARE(b.state->zandu()->episodeHeader(), QStringLiteral("قىسىملار (0)："));
}

// A page closed during the preview's wait releases the player it held: nothing played.
void TstDetailZandu::previewAfterClose()
{
    Bench b(true);
    b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(200);
    QVERIFY(b.state->playback().zdPreviewStarted());
    b.close();
    b.advance(2000);
    for (const auto &player : std::as_const(b.players)) {
        QVERIFY(player->isDisposed());
        QVERIFY(!player->commands().contains(QStringLiteral("play")));
    }
}

// A card chosen while the preview waits plays on the held player at once; the preview then
// starts nothing of its own.
void TstDetailZandu::cardDuringPreviewWait()
{
    Bench b(true);
    b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), 3)));
    b.start(title(QStringLiteral("Test"), 0));
    b.advance(200);
    QVERIFY(b.player());
    wait(b.state->zdPlayEpisode(2));
    QCOMPARE(b.commands(), (QStringList{"open " + episodeUrl(0), "pause", "open " + episodeUrl(2), "play"}));
    QVERIFY(b.state->zandu()->showVideo());
    b.advance(1000);
    QCOMPARE(b.players.size(), 1);
    QCOMPARE(opens(b.commands()), (QStringList{"open " + episodeUrl(0), "open " + episodeUrl(2)}));
    QCOMPARE(b.commands().count(QStringLiteral("play")), 1);
    QCOMPARE(b.state->playback().currentEpisode(), 2);
    QVERIFY(b.state->playback().isPlaying());
}

void TstDetailZandu::resumeTargets_data()
{
    QTest::addColumn<int>("storedEpisode"); // -1: nothing stored
    QTest::addColumn<qint64>("storedMs");
    QTest::addColumn<int>("episodes");
    QTest::addColumn<int>("startEpisode");
    QTest::addColumn<qint64>("startMs");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("seek");
    QTest::addColumn<QString>("toast");
    // Stored durations are 40:00.
    QTest::newRow("10:00 of 40:00 at index 2")
        << 2 << qint64(600'000) << 5 << 0 << qint64(0) << 2 << "seek 600000"
        << "ئالدىنقى قېتىمدىن داۋاملاشتۇرۇلدى · 10:00";
    QTest::newRow("96 %") << 2 << qint64(2'304'000) << 5 << 0 << qint64(0) << 0 << ""
                          << "";
    QTest::newRow("exactly 5 %") << 2 << qint64(120'000) << 5 << 0 << qint64(0) << 0 << ""
                                 << "";
    QTest::newRow("continue watching 25:00")
        << -1 << qint64(0) << 5 << 1 << qint64(1'500'000) << 1 << "seek 1500000"
        << "ئالدىنقى قېتىمدىن داۋاملاشتۇرۇلدى · 25:00";
    QTest::newRow("stored index 5 of a 3-episode line")
        << 5 << qint64(1'500'000) << 3 << 0 << qint64(0) << 0 << ""
        << "";
    QTest::newRow("stored wins over a start position")
        << 3 << qint64(900'000) << 5 << 3 << qint64(60'000) << 3 << "seek 900000"
        << "ئالدىنقى قېتىمدىن داۋاملاشتۇرۇلدى · 15:00";
}

void TstDetailZandu::resumeTargets()
{
    QFETCH(int, storedEpisode);
    QFETCH(qint64, storedMs);
    QFETCH(int, episodes);
    QFETCH(int, startEpisode);
    QFETCH(qint64, startMs);
    QFETCH(int, current);
    QFETCH(QString, seek);
    QFETCH(QString, toast);
    Bench b(true);
    b.fallbackMedia = FakeMedia{2400s};
    b.catalogue.detailReply.next(hit(title(QStringLiteral("Test"), episodes)));
    if (storedEpisode >= 0) {
        wait(b.playHistory.save(2'400'000, storedEpisode, storedMs, QStringLiteral("http://a/api"),
                                QStringLiteral("v1"), {}, {}));
    }
    b.start(title(QStringLiteral("Test"), 0), startEpisode, startMs);
    b.advance(3000);
    QCOMPARE(b.state->playback().currentEpisode(), current);
    QCOMPARE(opens(b.commands()), QStringList{"open " + episodeUrl(current)});
    QCOMPARE(seeks(b.commands()), seek.isEmpty() ? QStringList() : QStringList{seek});
    QVERIFY(b.allHooks().filter("resume dialog").isEmpty());
    QCOMPARE(b.navigator.overlayProperties.size(), toast.isEmpty() ? 0 : 1);
    if (!toast.isEmpty()) {
        QCOMPARE(b.navigator.overlayProperties[0].value("text").toString(), toast);
        QCOMPARE(b.navigator.overlayLog.first(), QStringLiteral("insert DetailResumeToast.qml 1"));
    }
    // The position is applied once: a later start of the same episode does not seek again.
    wait(b.state->playEpisode(b.state->playback().currentEpisode()));
    b.advance(3000);
    QCOMPARE(seeks(b.commands()).size(), seek.isEmpty() ? 0 : 1);
}

// The seek waits for a duration; without one in 100 polls it gives up silently.
void TstDetailZandu::resumeSeekWaitsForDuration()
{
    for (const bool known : {true, false}) {
        Bench b(true);
        b.fallbackMedia = FakeMedia{known ? 2400s : 0s};
        b.fallbackMedia.loadMs = 4000;
        b.start(title(QStringLiteral("Test"), 3), 0, 90'000);
        b.advance(3000);
        QVERIFY(seeks(b.commands()).isEmpty());
        b.advance(12'000);
        QCOMPARE(seeks(b.commands()), known ? QStringList{"seek 90000"} : QStringList());
        QCOMPARE(b.navigator.overlayProperties.size(), known ? 1 : 0);
    }
}

// The toast goes after 3 s, a second one replaces the first, and the page's close removes it.
void TstDetailZandu::toastLifetime()
{
    Bench b(true);
    b.fallbackMedia = FakeMedia{2400s};
    b.start(title(QStringLiteral("Test"), 3), 0, 90'000);
    b.advance(1500);
    QCOMPARE(b.navigator.overlayCount(), 1);
    b.advance(3000);
    QCOMPARE(b.navigator.overlayCount(), 0);
    b.state->showResumeToast(1000);
    b.state->showResumeToast(2000);
    QCOMPARE(b.navigator.overlayCount(), 1);
    QCOMPARE(b.navigator.overlayProperties.last().value("text").toString(),
             QStringLiteral("ئالدىنقى قېتىمدىن داۋاملاشتۇرۇلدى · 00:02"));
    b.close();
    QCOMPARE(b.navigator.overlayCount(), 0);
}

// A card: the current one does nothing; another starts, moves the current episode and clears
// the resume target and the armed hand-over.
void TstDetailZandu::cards()
{
    Bench b(true);
    b.fallbackMedia = FakeMedia{2400s};
    b.fallbackMedia.loadMs = 3000; // the resume target is still waiting for a duration
    b.start(title(QStringLiteral("Test"), 5), 1, 600'000);
    b.advance(1000);
    QCOMPARE(b.state->playback().zdResumeMs(), 0); // taken by the waiting seek
    QCOMPARE(b.state->playback().currentEpisode(), 1);
    wait(b.state->zdPlayEpisode(1));
    QCOMPARE(opens(b.commands()), QStringList{"open " + episodeUrl(1)});

    b.state->autoPlayNextEpisode(); // armed, episode 2 starts
    b.advance(100);
    QVERIFY(b.state->autoNextArmed());
    QCOMPARE(b.state->playback().currentEpisode(), 2);
    wait(b.state->zdPlayEpisode(4));
    b.advance(5000);
    QCOMPARE(b.state->playback().currentEpisode(), 4);
    QVERIFY(!b.state->autoNextArmed());
    QCOMPARE(b.state->titleSource()->text(), QStringLiteral("Test  E5"));
    QCOMPARE(opens(b.commands()).last(), "open " + episodeUrl(4));
    QVERIFY(seeks(b.commands()).isEmpty()); // the old target went with the old episode
    QVERIFY(!b.state->playback().startingEpisode());
    // Outside the list: nothing.
    wait(b.state->zdPlayEpisode(5));
    wait(b.state->zdPlayEpisode(-1));
    QCOMPARE(b.state->playback().currentEpisode(), 4);

    // A failed start goes to the ladder and releases the start.
    b.catalogue.jsApis = {QStringLiteral("http://a/api")};
    b.catalogue.playReply.next(CatalogueResult<CatalogueApi::JsPlayResult>::failure(QStringLiteral("boom")));
    wait(b.state->zdPlayEpisode(0));
    QCOMPARE(b.allHooks().filter("failure").size(), 1);
    QVERIFY(!b.state->playback().startingEpisode());
}

void TstDetailZandu::layoutTexts_data()
{
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("area");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("meta");
    QTest::addColumn<QString>("description");
    QTest::newRow("all") << "2024"
                         << "中国"
                         << "剧情"
                         << "<p>بىر <b>ھېكايە</b></p> "
                         << "\u20682024\u2069 · \u2068中国\u2069 · \u2068剧情\u2069"
                         << "بىر ھېكايە";
    QTest::newRow("area missing") << "2024"
                                  << ""
                                  << "剧情"
                                  << "  plain  "
                                  << "\u20682024\u2069 · \u2068剧情\u2069"
                                  << "plain";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "<br/><p></p>"
                             << ""
                             << "";
}

void TstDetailZandu::layoutTexts()
{
    QFETCH(QString, year);
    QFETCH(QString, area);
    QFETCH(QString, type);
    QFETCH(QString, desc);
    QFETCH(QString, meta);
    QFETCH(QString, description);
    VodModel vod = title(QStringLiteral("Test"), 2);
    vod.year = year;
    vod.area = area;
    vod.typeName = type;
    vod.desc = desc;
    QCOMPARE(metaLineOf(vod), meta);
    QCOMPARE(detail::cleanDescription(desc), description);
}

// The tabs' play-line switch: the current episode clamped into the new line and started.
void TstDetailZandu::switchPlayLine()
{
    Bench b(true);
    VodModel vod = title(QStringLiteral("Test"), 0);
    vod.playUrls
        = {playLine(QStringLiteral("L1"), 30), playLine(QStringLiteral("L2"), 12, QStringLiteral("w")),
           playLine(QStringLiteral("L3"), 0)};
    b.start(vod, 25);
    b.advance(1500);
    QCOMPARE(b.state->zandu()->episodeHeader(), QStringLiteral("قىسىملار (30)："));
    b.state->zdSwitchPlaySource(2); // no episodes: nothing
    QCOMPARE(b.state->playback().playLineIndex(), 0);
    b.state->zdSwitchPlaySource(1);
    b.advance(500);
    QCOMPARE(b.state->playback().playLineIndex(), 1);
    QCOMPARE(b.state->playback().currentEpisode(), 11);
    QCOMPARE(opens(b.commands()).last(), QStringLiteral("open http://m/w11.m3u8"));
    QCOMPARE(b.state->zandu()->episodeHeader(), QStringLiteral("قىسىملار (12)："));
    QCOMPARE(zdEpisodeLabel(0, QString()), QStringLiteral("1-قىسىم"));
    QCOMPARE(zdEpisodeLabel(0, QStringLiteral("E1")), QStringLiteral("E1"));
}

void TstDetailZandu::restoreRules_data()
{
    QTest::addColumn<bool>("tv");
    QTest::addColumn<QString>("above"); // "", "dialog" or "page"
    QTest::addColumn<bool>("lost");
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("focused"); // after the restore
    QTest::newRow("desktop, lost: play button") << false << "" << true << false << "play";
    QTest::newRow("tv, lost: the last focused card") << true << "" << true << false << "card";
    QTest::newRow("not lost, not forced: stays") << false << "" << false << false << "card";
    QTest::newRow("desktop, forced: play button") << false << "" << false << true << "play";
    QTest::newRow("tv, forced: the last focused keeps it") << true << "" << false << true << "card";
    QTest::newRow("dialog on top: none") << false << "dialog" << true << true << "";
    QTest::newRow("another page on top: none") << false << "page" << true << true << "";
}

// `_restoreZdFocus`: its skips and its target.
void TstDetailZandu::restoreRules()
{
    QFETCH(bool, tv);
    QFETCH(QString, above);
    QFETCH(bool, lost);
    QFETCH(bool, force);
    QFETCH(QString, focused);
    Bench b(true);
    b.palette.setIsTv(tv);
    FocusRig rig(b);
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(1000);
    rig.favorite->forceActiveFocus();
    rig.card->forceActiveFocus(); // recorded as the last focused control on a TV only
    if (above == QLatin1String("dialog"))
        b.navigator.open(QStringLiteral("Dialog.qml"));
    else if (above == QLatin1String("page"))
        b.navigator.push(QStringLiteral("Other.qml"));
    if (lost)
        rig.loseFocus(b);
    b.frames.runFrame(); // a TV's own scheduled restore runs here
    b.state->restoreZdFocus(force);
    if (focused.isEmpty())
        QCOMPARE(rig.focused(), b.page->objectName()); // still lost
    else
        QCOMPARE(rig.focused(), focused);
}

// Fourteen restores in one window, each finding the focus lost, make thirteen requests; the
// next window has its own budget.
void TstDetailZandu::restoreBudget()
{
    Bench b(true);
    FocusRig rig(b);
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(1000);
    b.clock.advance(1100); // a fresh window
    for (int i = 0; i < 14; ++i) {
        rig.loseFocus(b);
        b.state->restoreZdFocus();
    }
    QCOMPARE(rig.playFocusGains, 13);
    QCOMPARE(rig.focused(), b.page->objectName()); // the fourteenth left the focus lost
    b.clock.advance(1001);
    b.state->restoreZdFocus();
    QCOMPARE(rig.playFocusGains, 14);
    QCOMPARE(rig.focused(), QStringLiteral("play"));
}

// A page above closing: a forced restore after the next frame, a normal one 320 ms later.
void TstDetailZandu::pageAboveClosed()
{
    Bench b(true);
    FocusRig rig(b);
    b.start(title(QStringLiteral("Test"), 3));
    b.advance(1000);
    Route *above = b.navigator.push(QStringLiteral("FullscreenPlayerPage.qml"));
    rig.favorite->forceActiveFocus();
    b.navigator.complete(above);
    b.deliver();
    QCOMPARE(rig.focused(), QStringLiteral("favorite"));
    b.frames.runFrame();
    QCOMPARE(rig.focused(), QStringLiteral("play")); // forced: a desktop goes to the play button
    rig.loseFocus(b);
    b.advance(300);
    QVERIFY(rig.focused() != QLatin1String("play"));
    b.advance(100);
    QCOMPARE(rig.focused(), QStringLiteral("play"));
}

// On a TV the last focused control of this route is recorded and a lost focus comes back to it
// after the next frame; on a desktop nothing is recorded and nothing is scheduled.
void TstDetailZandu::recordsOnlyOnTv()
{
    for (const bool tv : {true, false}) {
        Bench b(true);
        b.palette.setIsTv(tv);
        FocusRig rig(b);
        b.start(title(QStringLiteral("Test"), 3));
        b.advance(1000);
        rig.favorite->forceActiveFocus();
        rig.card->forceActiveFocus();
        QCOMPARE(b.state->zandu()->lastFocus(), tv ? rig.card : nullptr);
        // The last focused control takes the focus back once it is lost.
        rig.loseFocus(b);
        b.frames.runFrame();
        QCOMPARE(rig.focused(), tv ? QStringLiteral("card") : b.page->objectName());
        rig.favorite->forceActiveFocus();
        QCOMPARE(b.state->zandu()->lastFocus(), tv ? rig.favorite : nullptr);
        delete std::exchange(rig.favorite, nullptr); // the focused control goes away
        QCOMPARE(b.state->zandu()->restoreScheduled(), tv);
        b.frames.runFrame();
        QCOMPARE(rig.focused() == QLatin1String("play"), tv);
        // A control of another route is never recorded.
        rig.card->forceActiveFocus();
        QQuickItem other(rig.window.contentItem());
        other.setActiveFocusOnTab(true);
        other.forceActiveFocus();
        QCOMPARE(b.state->zandu()->lastFocus(), tv ? rig.card : nullptr);
    }
}

QTEST_MAIN(TstDetailZandu)
#include "tst_detail_zandu.moc"
