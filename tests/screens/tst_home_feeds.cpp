// The home feeds on fakes and virtual time: the banners' advance and its stops, the notices, the
// continue row and its detail page, and the pure rules of the banner pages, the notice strip's
// motion, the shared steppers and the landscape hero.
#include "home_fixture.h"
#include "screens/home/home_rules.h"
#include "screens/home/home_stepper.h"
#include "widgets/zandu/marquee.h"

#include <QtTest>

using namespace vorlu;
using namespace vorlu::test;

class TstHomeFeeds : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bannerTicks_data();
    void bannerTicks();
    void bannerStopsAndRestarts();
    void notices();
    void continueRowAndDetail();
    void pageEffectAndMarquee();
    void steppers_data();
    void steppers();
    void stepperRunsOnlyWhenAsked();
    void stepperRunsOnce();
    void steppersShareTheirInstants_data();
    void steppersShareTheirInstants();
    void heroSizesTable_data();
    void heroSizesTable();
    void heroGeometry();
};

void TstHomeFeeds::bannerTicks_data()
{
    QTest::addColumn<int>("banners");
    QTest::addColumn<int>("index");
    QTest::addColumn<QList<int>>("pages"); // pages asked for over 3 ticks
    QTest::newRow("none") << 0 << 0 << QList<int>{};
    QTest::newRow("one") << 1 << 0 << QList<int>{};
    QTest::newRow("three from 0") << 3 << 0 << QList<int>{1, 1, 1};
    QTest::newRow("three from 2 wraps") << 3 << 2 << QList<int>{0, 0, 0};
}

// With fewer than 2 banners the timer moves nothing; otherwise each 3 s tick asks for the
// page after bannerIndex (the pager writes the index back, not the timer).
void TstHomeFeeds::bannerTicks()
{
    QFETCH(int, banners);
    QFETCH(int, index);
    QFETCH(QList<int>, pages);
    Bench b;
    QList<Banner> ads;
    for (int i = 0; i < banners; ++i)
        ads.append(Banner{QStringLiteral("http://127.0.0.1/b%1.jpg").arg(i), {}, false});
    b.backend.homeAdReply.next(ads);
    b.start();
    b.state->feeds()->setBannerIndex(index);
    QList<int> asked;
    connect(b.state->feeds(), &HomeFeeds::bannerAdvance, this, [&asked](int page) { asked << page; });
    b.advance(2900);
    QVERIFY(asked.isEmpty());
    b.advance(6200);
    QCOMPARE(asked, pages);
    QCOMPARE(b.state->feeds()->banners()->count(), banners);
}

// The Mine tab and a hidden application stop the banner advance; the home tab, Back on the
// Mine tab and resume restart it; a switch to Zandu restarts it too.
void TstHomeFeeds::bannerStopsAndRestarts()
{
    Bench b;
    b.backend.homeAdReply.next(QList<Banner>{Banner{}, Banner{}});
    b.start();
    int ticks = 0;
    connect(b.state->feeds(), &HomeFeeds::bannerAdvance, this, [&ticks] { ++ticks; });
    b.frames.runFrame();
    b.state->selectTab(1);
    b.advance(9000);
    QCOMPARE(ticks, 0);
    b.state->onRemoteBack(); // Mine → home tab
    QCOMPARE(b.state->tabIndex(), 0);
    b.advance(3000);
    QCOMPARE(ticks, 1);
    b.lifecycle.setState(AppLifecycle::State::Hidden);
    b.advance(9000);
    QCOMPARE(ticks, 1);
    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.advance(3000);
    QCOMPARE(ticks, 1);
    b.lifecycle.setState(AppLifecycle::State::Resumed);
    b.advance(3000);
    QCOMPARE(ticks, 2);
    b.state->selectTab(1);
    b.state->setZandu(true);
    b.advance(3000);
    QCOMPARE(ticks, 3);
    b.state->setZandu(false); // back on the Mine tab
    b.advance(3000);
    QCOMPARE(ticks, 3);
}

// The strip's text; the dialog fetches anew; closed during the fetch opens nothing.
void TstHomeFeeds::notices()
{
    Bench b;
    b.backend.noticeReply.next({Notice{"  ", "内容 text"}});
    b.start();
    QCOMPARE(b.state->feeds()->noticeText(), QStringLiteral("内容 text"));

    b.backend.noticeReply.next({});
    b.state->feeds()->showNoticeDialog();
    b.deliver();
    Route *empty = b.navigator.last(QStringLiteral("open"));
    QVERIFY(empty);
    QCOMPARE(b.navigator.calls.last().properties.value("notices").toList().size(), 0);
    b.navigator.complete(empty);

    b.backend.noticeReply.next({Notice{"a", "b"}, Notice{"c", {}}});
    b.state->feeds()->showNoticeDialog();
    b.deliver();
    const QVariantList rows = b.navigator.calls.last().properties.value("notices").toList();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].toMap().value("title").toString(), QStringLiteral("c"));
    QCOMPARE(rows[1].toMap().value("content").toString(), QString());
    b.navigator.complete(b.navigator.last(QStringLiteral("open")));

    const int opened = int(b.navigator.calls.size());
    auto late = b.backend.noticeReply.nextDeferred();
    b.state->feeds()->showNoticeDialog();
    b.navigator.complete(b.pageRoute);
    settle(late, QList<Notice>{Notice{"x", {}}});
    QCOMPARE(b.navigator.calls.size(), opened);

    // Both blank: no strip.
    Bench c;
    c.backend.noticeReply.next({Notice{" ", " "}});
    c.start();
    QCOMPARE(c.state->feeds()->noticeText(), QString());

    // No notice source in the context: no strip, and the backend is not asked behind it.
    Bench d;
    d.context.getNotice = {};
    d.backend.noticeReply.always({Notice{"x", {}}});
    LogCapture log;
    d.start();
    QCOMPARE(d.state->feeds()->noticeText(), QString());
    QVERIFY(!d.backend.calls.contains(QStringLiteral("getNotice()")));
    QVERIFY(log.contains(QStringLiteral("unset: getNotice")));
}

// A continue card opens the detail route with the item's five fields, episode and position;
// its close reloads the row, as do resume and a page above closing.
void TstHomeFeeds::continueRowAndDetail()
{
    Bench b;
    VodModel seen(QStringLiteral("42"), QStringLiteral("星际"), QStringLiteral("http://127.0.0.1/p.jpg"));
    seen.sourceName = QStringLiteral("src");
    seen.sourceApiUrl = QStringLiteral("http://127.0.0.1/api");
    seen.desc = QStringLiteral("not carried");
    startDetached(b.history.addHistory(seen, 3, QStringLiteral("第4集"), 0.5, 61000));
    b.deliver();
    b.start();
    QCOMPARE(b.state->feeds()->continueList().size(), 1);

    b.state->feeds()->openHistoryItem(0);
    b.deliver();
    const auto &call = b.navigator.calls.last();
    QCOMPARE(call.op, QStringLiteral("push"));
    QCOMPARE(call.component, QStringLiteral("Detail.qml"));
    const VodModel vod = call.properties.value("vod").value<VodModel>();
    QCOMPARE(vod.vodId, QStringLiteral("42"));
    QCOMPARE(vod.vodName, QStringLiteral("星际"));
    QCOMPARE(vod.vodPic, QStringLiteral("http://127.0.0.1/p.jpg"));
    QCOMPARE(vod.sourceName, QStringLiteral("src"));
    QCOMPARE(vod.sourceApiUrl, QStringLiteral("http://127.0.0.1/api"));
    QVERIFY(vod.desc.isEmpty());
    QVERIFY(vod.playUrls.isEmpty());
    QCOMPARE(call.properties.value("initialEpisode").toInt(), 3);
    QCOMPARE(call.properties.value("startPositionMs").toLongLong(), 61000);

    // Watched meanwhile: the row reloads when the page closes.
    startDetached(b.history.addHistory(VodModel(QStringLiteral("7"), QStringLiteral("new"), {}), 0, {}));
    b.deliver();
    QCOMPARE(b.state->feeds()->continueList().size(), 1);
    b.navigator.complete(call.route);
    b.deliver();
    QCOMPARE(b.state->feeds()->continueList().size(), 2);
    QCOMPARE(b.state->feeds()->continueList().first().vodName, QStringLiteral("new"));

    // A grid cell opens (vod, 0, 0) without waiting.
    b.state->grid()->openVideo(1);
    b.deliver();
    QCOMPARE(b.navigator.calls.last().properties.value("vod").value<VodModel>().vodName,
             QStringLiteral("v1"));
    QCOMPARE(b.navigator.calls.last().properties.value("initialEpisode").toInt(), 0);

    startDetached(b.history.addHistory(VodModel(QStringLiteral("8"), QStringLiteral("newer"), {}), 0, {}));
    b.deliver();
    b.lifecycle.setState(AppLifecycle::State::Inactive);
    b.lifecycle.setState(AppLifecycle::State::Resumed);
    b.deliver();
    QCOMPARE(b.state->feeds()->continueList().size(), 3);
}

void TstHomeFeeds::pageEffectAndMarquee()
{
    const auto near = [](std::pair<double, double> got, double opacity, double scale) {
        return qAbs(got.first - opacity) < 1e-9 && qAbs(got.second - scale) < 1e-9;
    };
    QVERIFY(near(bannerPageEffect(0), 1, 1));
    QVERIFY(near(bannerPageEffect(0.5), 0.7, 0.94));
    QVERIFY(near(bannerPageEffect(-1), 0.4, 0.88));
    QVERIFY(near(bannerPageEffect(3), 0.4, 0.88)); // limited to 1
    QCOMPARE(marqueeAlignment(0), 1.0);
    QCOMPARE(marqueeAlignment(0.5), 0.0);
    QCOMPARE(marqueeAlignment(1), -1.0);
}

// The notice strip's slide (16 s, 0 to 1) and the skeleton's pulse (0.35 to 0.75 and back,
// 1200 ms each way) move in whole 60 ms steps.
void TstHomeFeeds::steppers_data()
{
    QTest::addColumn<int>("durationMs");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("bounce");
    QTest::addColumn<int>("elapsedMs");
    QTest::addColumn<double>("value");
    QTest::newRow("strip at rest") << 16000 << 0.0 << 1.0 << false << 0 << 0.0;
    QTest::newRow("strip before its first step") << 16000 << 0.0 << 1.0 << false << 59 << 0.0;
    QTest::newRow("strip after one step") << 16000 << 0.0 << 1.0 << false << 60 << 0.00375;
    QTest::newRow("strip half way") << 16000 << 0.0 << 1.0 << false << 8040 << 0.5025;
    QTest::newRow("strip starts again") << 16000 << 0.0 << 1.0 << false << 16020 << 0.00125;
    QTest::newRow("pulse at its start") << 2400 << 0.35 << 0.75 << true << 0 << 0.35;
    QTest::newRow("pulse rising") << 2400 << 0.35 << 0.75 << true << 600 << 0.55;
    QTest::newRow("pulse at its top") << 2400 << 0.35 << 0.75 << true << 1200 << 0.75;
    QTest::newRow("pulse falling") << 2400 << 0.35 << 0.75 << true << 1800 << 0.55;
    QTest::newRow("pulse back down") << 2400 << 0.35 << 0.75 << true << 2400 << 0.35;
}

void TstHomeFeeds::steppers()
{
    QFETCH(int, durationMs);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, bounce);
    QFETCH(int, elapsedMs);
    QFETCH(double, value);
    FakeClock clock(1'700'000'000'000, 900'000); // on a step instant
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(durationMs);
    stepper.setFrom(from);
    stepper.setTo(to);
    stepper.setBounce(bounce);
    stepper.setRunning(true);
    QSignalSpy changes(&stepper, &HomeStepper::valueChanged);
    clock.advance(elapsedMs);
    QVERIFY2(qAbs(stepper.value() - value) < 1e-9, qPrintable(QString::number(stepper.value())));
    QCOMPARE(changes.size(), elapsedMs / 60); // one redraw per step, none in between
}

// Not running (hidden): no timer, no steps; running again goes on from where it stood.
void TstHomeFeeds::stepperRunsOnlyWhenAsked()
{
    FakeClock clock;
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(16000);
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(600);
    QCOMPARE(stepper.value(), 0.0);
    stepper.setRunning(true);
    clock.advance(120);
    QCOMPARE(stepper.value(), 0.0075);
    stepper.setRunning(false);
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(6000);
    QCOMPARE(stepper.value(), 0.0075);
    stepper.setRunning(true);
    clock.advance(60);
    QCOMPARE(stepper.value(), 0.01125);
}

// The banners' advance: once over 960 ms, easing in and out (cubic), ending at `to` with one
// finished(); restart() runs it again from the start.
void TstHomeFeeds::stepperRunsOnce()
{
    FakeClock clock(1'700'000'000'000, 900'000);
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(960);
    stepper.setFrom(100);
    stepper.setTo(500);
    stepper.setRepeat(false);
    stepper.setEasing(QEasingCurve::InOutCubic);
    QSignalSpy finished(&stepper, &HomeStepper::finished);
    stepper.restart();
    QVERIFY(stepper.running());
    const QList<std::pair<int, double>> expected{{240, 125}, {480, 300}, {720, 475}, {900, 499.609375}};
    qint64 at = 0;
    for (const auto &[ms, value] : expected) {
        clock.advance(ms - at);
        at = ms;
        QVERIFY2(qAbs(stepper.value() - value) < 1e-9, qPrintable(QString::number(stepper.value())));
        QVERIFY(stepper.running());
    }
    QCOMPARE(finished.size(), 0);
    clock.advance(60);
    QCOMPARE(stepper.value(), 500.0);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!stepper.running());
    QCOMPARE(clock.pendingCount(), 0);
    clock.advance(600);
    QCOMPARE(finished.size(), 1);

    stepper.restart();
    QCOMPARE(stepper.value(), 100.0);
    clock.advance(480);
    QCOMPARE(stepper.value(), 300.0);
}

// A notice line and a pulse started at different moments step at the same instants (whole
// multiples of 60 ms on the monotonic clock), so one frame draws both; one started just
// before an instant waits for the next.
void TstHomeFeeds::steppersShareTheirInstants_data()
{
    QTest::addColumn<int>("stepperStart");
    QTest::addColumn<int>("marqueeStart");
    QTest::addColumn<int>("firstStep");
    QTest::newRow("both between instants") << 10 << 35 << 60;
    QTest::newRow("one on an instant") << 0 << 20 << 60;
    QTest::newRow("both just before one") << 50 << 55 << 120;
}

void TstHomeFeeds::steppersShareTheirInstants()
{
    QFETCH(int, stepperStart);
    QFETCH(int, marqueeStart);
    QFETCH(int, firstStep);
    FakeClock clock(1'700'000'000'000, 900'000);
    HomeStepper stepper;
    stepper.setClock(&clock);
    stepper.setDurationMs(16000);
    MarqueeController marquee;
    marquee.setClock(&clock);
    QList<qint64> stepperSteps, marqueeSteps;
    connect(&stepper, &HomeStepper::valueChanged, this,
            [&] { stepperSteps << clock.monotonicMs() - 900'000; });
    connect(&marquee, &MarqueeController::offsetChanged, this,
            [&] { marqueeSteps << clock.monotonicMs() - 900'000; });
    for (int ms = 0; ms < 400; ++ms) {
        if (ms == stepperStart)
            stepper.setRunning(true);
        if (ms == marqueeStart)
            marquee.measure(300, 100);
        clock.advance(1);
    }
    QList<qint64> expected;
    for (qint64 at = firstStep; at < 400; at += 60)
        expected << at;
    QCOMPARE(stepperSteps, expected);
    QCOMPARE(marqueeSteps, expected);
}

void TstHomeFeeds::heroSizesTable_data()
{
    QTest::addColumn<int>("totalMb");
    QTest::addColumn<bool>("lowRam");
    QTest::addColumn<bool>("midRam");
    QTest::addColumn<int>("background");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<int>("foreground");
    QTest::newRow("not reported") << 0 << false << false << 960 << 18.0 << 1080;
    QTest::newRow("1500") << 1500 << false << false << 480 << 10.0 << 720;
    QTest::newRow("2600") << 2600 << false << false << 640 << 12.0 << 720;
    QTest::newRow("4300 mid") << 4300 << false << true << 800 << 14.0 << 960;
    QTest::newRow("8000") << 8000 << false << false << 960 << 18.0 << 1080;
    QTest::newRow("8000 low ram") << 8000 << true << false << 960 << 18.0 << 720;
}

void TstHomeFeeds::heroSizesTable()
{
    QFETCH(int, totalMb);
    QFETCH(bool, lowRam);
    QFETCH(bool, midRam);
    QFETCH(int, background);
    QFETCH(double, sigma);
    QFETCH(int, foreground);
    QCOMPARE(heroSizes(totalMb, lowRam, midRam), (HeroSizes{background, sigma, foreground}));
}

void TstHomeFeeds::heroGeometry()
{
    QCOMPARE(heroHeight(1, 1080), 340.0);
    QVERIFY(qAbs(heroHeight(1, 360) - 136.8) < 1e-9); // the window limit wins below ~369 px
    QCOMPARE(heroHeight(0.3, 1080), 140.0);
    const HeroBlur strong = heroBlur(18);
    QCOMPARE(strong.radius, 54);
    QCOMPARE(strong.samples, 37);
    QVERIFY(qAbs(strong.deviation - 6.0) < 1e-9);
    const HeroBlur light = heroBlur(10);
    QCOMPARE(light.radius, 30);
    QCOMPARE(light.samples, 21);
    QVERIFY(qAbs(light.deviation - 10.0 / 3) < 1e-9);
}

QTEST_MAIN(TstHomeFeeds)
#include "tst_home_feeds.moc"
