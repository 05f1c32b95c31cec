// The live pages' views under a real X display: the fade of the full-screen pushes stepped on
// a driven animation clock (both ways, none with transitions off), the live full-screen page
// on a real libmpv player over the demo live route (cover crop, colour bars), and catch-up of
// a demo recording in its page. Screenshots land in build/screenshots for a look.
#include "quick_fixture.h"

#include "demo_live.h"
#include "demo_media.h"
#include "fake_live_player.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "live_bench.h"
#include "media_fixtures.h"
#include "test_http_server.h"

#include "player/live_player.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "proxy/hls_ad_proxy.h"
#include "screens/landscape_live_page/landscape_live_page.h"
#include "screens/live_fullscreen_page/live_fullscreen_page.h"
#include "screens/live_screen/epg_sheet.h"
#include "screens/live_screen/live_screen.h"
#include "screens/replay_screen/replay_screen.h"
#include "utils/logging.h"
#include "widgets/kit/app_fonts.h"

#include <QAnimationDriver>
#include <QDir>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Animation time that moves only when the test steps it.
class SteppedDriver : public QAnimationDriver
{
public:
    qint64 elapsed() const override { return m_ms; }
    // The window's next polish and frame start the transition; time moves only here.
    void step(int ms)
    {
        QCoreApplication::processEvents();
        m_ms += ms;
        advance();
        QCoreApplication::processEvents();
    }

protected:
    // Time counts from each start of the animations, as the driver contract says.
    void start() override
    {
        m_ms = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_ms = 0;
};

bool near(QColor actual, QColor expected, int tolerance = 60)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
           && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

void save(const QImage &image, const QString &name)
{
    QDir().mkpath(QStringLiteral(SCREENSHOT_DIR));
    image.save(screenshotPath(QStringLiteral(SCREENSHOT_DIR), name));
}

// Saves the window as drawn once its texts were checked against what lies under them.
void save(QQuickWindow *window, const QString &name)
{
    QImage image;
    CHECK_TEXT_CONTRAST(window, &image);
    save(image, name);
}

QColor textColour(QQuickItem *page, const char *name)
{
    QQuickItem *item = findItem(page, QLatin1String(name));
    return item ? item->property("color").value<QColor>() : QColor();
}

QQuickItem *topItem(Navigator &navigator)
{
    Route *top = navigator.topRoute();
    return top ? qobject_cast<QQuickItem *>(top->view()) : nullptr;
}

// SMPTE bars at 75 %: grey, yellow, cyan, green, magenta, red, blue.
const QList<QColor> kBars{QColor(191, 191, 191), QColor(191, 191, 0), QColor(0, 191, 191), QColor(0, 191, 0),
                          QColor(191, 0, 191),   QColor(191, 0, 0),   QColor(0, 0, 191)};

// Which bar of the picture `width` wide from `left` is not in its colour on row `y`, or empty
// when all are.
QString barsFault(const QImage &image, qreal left, qreal width, int y)
{
    for (int i = 0; i < kBars.size(); ++i) {
        const QColor c = image.pixelColor(int(left + (i + 0.5) * width / 7), y);
        if (!near(c, kBars[i]))
            return QStringLiteral("bar %1: %2").arg(i).arg(describe(c));
    }
    return {};
}

// Grabs the window until `drawn(image)` holds (the player's first frames take their time);
// the last grab is left in `image`.
bool grabUntil(QQuickWindow *window, QImage &image, const std::function<bool(const QImage &)> &drawn,
               int timeoutMs = 10'000)
{
    return QTest::qWaitFor(
        [&] {
            image = window->grabWindow();
            return drawn(image);
        },
        timeoutMs);
}

// The popup of the top route is open and its enter transition done.
bool topPopupOpened(Navigator &navigator)
{
    Route *top = navigator.topRoute();
    return top && top->view() && top->view()->property("opened").toBool();
}

} // namespace

class TestLiveViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        prepareVideoOutput();
        loadApplicationFonts(bundledFontDir());
        QVERIFY(!mediaFixtureDir().isEmpty());
        demo::installMedia(m_server, mediaFixtureDir());
        demo::installLive(m_server, mediaFixtureDir());
        QVERIFY(m_server.listen());
    }

    void fadeFollowsTheRouteAnimation_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("live full screen") << 300;
        QTest::newRow("catch-up") << 240;
    }
    void fadeFollowsTheRouteAnimation()
    {
        QFETCH(int, ms);
        KitFixture kit;
        QVERIFY(kit.show());
        kit.navigator.push(kitQml("PlainPage.qml"));
        QTRY_VERIFY(!kit.host()->property("busy").toBool());

        SteppedDriver driver;
        driver.install();
        kit.navigator.push(kitQml("PlainPage.qml"), {}, fadeOptions(ms));
        QQuickItem *page = topItem(kit.navigator);
        QVERIFY(page);
        driver.step(0);
        QCOMPARE(page->opacity(), 0.0);
        driver.step(ms / 2);
        QVERIFY2(qAbs(page->opacity() - 0.5) < 0.02, qPrintable("in " + QString::number(page->opacity())));
        driver.step(ms / 2);
        driver.step(16);
        QCOMPARE(page->opacity(), 1.0);

        kit.navigator.pop();
        driver.step(0);
        QVERIFY(page->opacity() > 0.98);
        driver.step(ms / 2);
        QVERIFY2(qAbs(page->opacity() - 0.5) < 0.02, qPrintable("out " + QString::number(page->opacity())));
        driver.step(ms / 2 - 1);
        QVERIFY(page->opacity() < 0.02);
        driver.uninstall();
    }

    void noFadeWithTransitionsOff()
    {
        KitFixture kit;
        QVERIFY(kit.show());
        kit.navigator.push(kitQml("PlainPage.qml"));
        kit.navigator.setTransitionsEnabled(false);
        SteppedDriver driver;
        driver.install();
        kit.navigator.push(kitQml("PlainPage.qml"), {}, fadeOptions(kLiveFullscreenFadeMs));
        QQuickItem *page = topItem(kit.navigator);
        driver.step(0);
        QCOMPARE(page->opacity(), 1.0);
        QVERIFY(!kit.host()->property("busy").toBool());
        driver.uninstall();
    }

    void liveFullscreenCoversWithColourBars()
    {
        KitFixture kit;
        FakeWakeLock wakeLock;
        kit.context.wakeLock = &wakeLock;
        kit.context.makeLivePlayer = [] {
            MpvLivePlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            return std::shared_ptr<LivePlayer>(std::make_shared<MpvLivePlayer>(o));
        };
        QVERIFY(kit.show());
        kit.navigator.push(kitQml("PlainPage.qml"));
        kit.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/LiveFullscreenPage.qml")),
                           {{"url", m_server.url("/media/live/cctv5.m3u8")}, {"channelName", "CCTV-5 体育"}},
                           fadeOptions(kLiveFullscreenFadeMs));
        QQuickItem *page = topItem(kit.navigator);
        QVERIFY(page);
        auto *state = page->property("state").value<LiveFullscreenPageState *>();
        QVERIFY(state);
        QVERIFY(state->ownsPlayer());
        QTRY_VERIFY_WITH_TIMEOUT(state->playing() && !state->buffering(), 20'000);
        QVERIFY(wakeLock.isHeld());
        // The bars across the width; cover fit crops top and bottom, so the first bar reaches
        // the left edge.
        QImage image;
        grabUntil(kit.window.get(), image, [](const QImage &shot) {
            return barsFault(shot, 0, 1280, 330).isEmpty() && near(shot.pixelColor(6, 330), kBars[0]);
        });
        save(image, QStringLiteral("live_fullscreen_1280x720"));
        const QString bars = barsFault(image, 0, 1280, 330);
        QVERIFY2(bars.isEmpty(), qPrintable(bars));
        QVERIFY2(near(image.pixelColor(6, 330), kBars[0]), qPrintable(describe(image.pixelColor(6, 330))));

        // Over the picture the texts stay white in the light theme (a grab draws the scene as
        // it stands, so the new palette is in it).
        kit.palette.setDark(false);
        save(kit.window.get(), QStringLiteral("live_fullscreen_light_1280x720"));
        QCOMPARE(textColour(page, "liveFullscreenName"), QColor(Qt::white));
        kit.palette.setDark(!lightThemePass());

        // A tap hides the controls; the error view is not shown.
        QVERIFY(state->controlsVisible());
        QVERIFY(!state->error());
        state->back();
        QTRY_VERIFY(kit.navigator.depth() == 1);
        QTRY_VERIFY(!wakeLock.isHeld());
    }

    void catchUpPlaysTheRecordingInItsPage()
    {
        KitFixture kit;
        QVERIFY(kit.show());
        kit.navigator.push(kitQml("PlainPage.qml"));
        MpvLivePlayerOptions headless;
        headless.renderOutput = false;
        MpvLivePlayer live(headless);
        HlsAdProxy proxy(kit.clock);
        kit.context.playlistProxy = &proxy;
        kit.context.makeReplayPlayer = [] {
            MpvPlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            return std::shared_ptr<AppPlayer>(std::make_shared<MpvPlayer>(o));
        };
        const int adFetchesBefore = adFetches();
        const QDateTime now = QDateTime::currentDateTime();
        const EpgProgram program(QStringLiteral("كەچلىك خەۋەر"), now.addSecs(-3600), now.addSecs(-1800),
                                 m_server.url(demo::kMusicRecordingPath));
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            co_await openEpgReplay(kit.context, QStringLiteral("Demo Music"), program, &live);
            done = true;
        };
        startDetached(run());
        QTRY_VERIFY(kit.navigator.depth() == 2);
        QQuickItem *page = topItem(kit.navigator);
        auto *pageState = page->property("pageState").value<QObject *>();
        QVERIFY(pageState);
        QCOMPARE(pageState->property("title").toString(), QStringLiteral("Demo Music · كەچلىك خەۋەر"));
        auto *player = qobject_cast<MpvPlayer *>(pageState->property("player").value<QObject *>());
        QVERIFY(player);
        Micros position{0};
        connect(player, &AppPlayer::positionChanged, this, [&](Micros p) { position = p; });
        QTRY_VERIFY_WITH_TIMEOUT(position > Micros(0), 20'000);
        // The pattern's yellow strip at the left of the picture (contain: 960 × 720 in the middle).
        QImage image;
        grabUntil(kit.window.get(), image, [](const QImage &shot) {
            return near(shot.pixelColor(178, 360), QColor(255, 255, 0), 90);
        });
        save(image, QStringLiteral("catch_up_1280x720"));
        QVERIFY2(near(image.pixelColor(178, 360), QColor(255, 255, 0), 90),
                 qPrintable(describe(image.pixelColor(178, 360))));
        // Played as is: the recording's ad break is fetched (no proxy on catch-up).
        QTRY_VERIFY_WITH_TIMEOUT(adFetches() > adFetchesBefore, 20'000);
        // The sheet's refresh sends it through the advertisement-stripping proxy: no more ad.
        QTRY_VERIFY_WITH_TIMEOUT(position > Micros(6'500'000), 30'000);
        const int adFetchesAfterFirst = adFetches();
        position = Micros(0);
        QMetaObject::invokeMethod(pageState, "refresh");
        QTRY_VERIFY_WITH_TIMEOUT(position > Micros(7'000'000), 30'000);
        QCOMPARE(adFetches(), adFetchesAfterFirst);
        kit.navigator.pop();
        QTRY_VERIFY(done);
    }

    void portraitPageInItsStates()
    {
        KitFixture kit;
        LiveSources sources(kit.clock);
        QVERIFY2(sources.ready(), sources.fault());
        FakeCatalogueApi catalogue;
        FakeGuideApi guide;
        guide.matchReply.always(5);
        const QDateTime now = kit.clock.now();
        const QDate day = now.date();
        QList<EpgProgram> list;
        for (int h = 0; h < 24; h += 2)
            list.append(EpgProgram(QStringLiteral("پروگرامما %1").arg(h), QDateTime(day, QTime(h, 0)),
                                   QDateTime(day, QTime(h, 0)).addSecs(7200),
                                   QStringLiteral("http://tv.test/rec%1.m3u8").arg(h)));
        guide.guideReply.always(std::make_shared<const QList<EpgProgram>>(list));
        kit.context.sources = &sources.provider();
        kit.context.catalogue = &catalogue;
        kit.context.guide = &guide;
        kit.context.makeLivePlayer = [] {
            MpvLivePlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            return std::shared_ptr<LivePlayer>(std::make_shared<MpvLivePlayer>(o));
        };
        auto answer = catalogue.liveReply.nextDeferred();
        QVERIFY(kit.show());
        kit.window->resize(540, 960);
        // The page opens without a binding loop.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("[Bb]inding loop")));
        kit.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/LiveScreen.qml")), {},
                           {{"animated", false}});
        QQuickItem *page = topItem(kit.navigator);
        auto *state = page->property("state").value<LiveScreenState *>();
        QVERIFY(state);
        QTRY_VERIFY(catalogue.calls.size() == 1);
        // The card's loading ring is the accent ring, over the skeleton rows.
        QQuickItem *ring = findItem(page, QStringLiteral("liveLoadingRing"));
        QVERIFY(ring);
        QTRY_VERIFY(ring->isVisible());
        save(kit.window.get(), QStringLiteral("live_portrait_loading_540x960"));
        QVERIFY2(ring->property("color").value<QColor>().hsvSaturation() > 100,
                 qPrintable(ring->property("color").value<QColor>().name()));
        QVERIFY(findItem(page, QStringLiteral("liveSkeleton"))->isVisible());
        // The search hint sits at the start of the field, on the right.
        QQuickItem *field = findItem(page, QStringLiteral("liveSearch"));
        QQuickItem *hint = nullptr;
        for (QQuickItem *child : field->childItems()) {
            if (child->property("text").toString() == QStringLiteral("قانال ئىزدەش..."))
                hint = child;
        }
        QVERIFY(hint && hint->isVisible());
        QCOMPARE(hint->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));
        QCOMPARE(field->property("effectiveHorizontalAlignment").toInt(), int(Qt::AlignRight));

        QList<vorlu::LiveChannel> channels;
        auto add = [&](const QString &name, const char *path, const QString &group) {
            vorlu::LiveChannel c;
            c.name = name;
            c.url = m_server.url(path);
            c.group = group;
            channels.append(c);
        };
        add(QStringLiteral("CCTV-1 综合"), "/media/live/cctv1.m3u8", QStringLiteral("央视"));
        add(QStringLiteral("CCTV-5 体育"), "/media/live/cctv5.m3u8", QStringLiteral("央视"));
        add(QStringLiteral("Demo Music"), "/media/live/music.m3u8", QStringLiteral("音乐"));
        add(QStringLiteral("يوقالغان قانال"), "/media/live/gone.m3u8", QStringLiteral("音乐"));
        answer->resolve(channels);
        QTRY_VERIFY(!state->lineup()->loading());
        QQuickItem *channelList = findItem(page, QStringLiteral("liveChannelList"));
        QTRY_VERIFY(channelList->isVisible());
        // The group pills start at the right with "ھەممىسى".
        QQuickItem *all = findItem(page, QStringLiteral("livePillAll"));
        QTRY_VERIFY(all->mapRectToScene(all->boundingRect()).right() > kit.window->width() - 20);
        // A reload over the list shows the loading rows until it ends.
        auto reload = catalogue.liveReply.nextDeferred();
        state->loadChannels();
        QTRY_VERIFY(findItem(page, QStringLiteral("liveSkeleton"))->isVisible());
        QVERIFY(!channelList->isVisible());
        save(kit.window.get(), QStringLiteral("live_portrait_reloading_540x960"));
        reload->resolve(channels);
        QTRY_VERIFY(!state->lineup()->loading());
        QTRY_VERIFY(channelList->isVisible());
        QVERIFY(!findItem(page, QStringLiteral("liveSkeleton"))->isVisible());
        state->playChannel(1);
        QTRY_VERIFY_WITH_TIMEOUT(state->started() && state->playing(), 20'000);
        QVERIFY(state->lineup()->hasGuide());
        QQuickItem *card = findItem(page, QStringLiteral("livePlayerCard"));
        QVERIFY(card);
        const QPointF origin = card->mapToScene(QPointF(0, 0));
        // Contain fit: the 4:3 picture in the middle of the 16:9 card.
        const qreal pictureW = card->height() * 4 / 3;
        const qreal left = origin.x() + (card->width() - pictureW) / 2;
        const int barsY = int(origin.y() + card->height() * 0.55);
        QImage image;
        grabUntil(kit.window.get(), image,
                  [&](const QImage &shot) { return barsFault(shot, left, pictureW, barsY).isEmpty(); });
        save(image, QStringLiteral("live_portrait_playing_540x960"));
        const QString bars = barsFault(image, left, pictureW, barsY);
        QVERIFY2(bars.isEmpty(), qPrintable(bars));

        // The programme sheet, today and tomorrow.
        state->showEpgSheet();
        QTRY_VERIFY(kit.navigator.depth() == 2);
        QTRY_VERIFY(topPopupOpened(kit.navigator));
        save(kit.window.get(), QStringLiteral("live_portrait_sheet_today_540x960"));
        auto *sheet = qobject_cast<QObject *>(kit.navigator.topRoute()->view())
                          ->property("state")
                          .value<EpgSheetState *>();
        QVERIFY(sheet);
        sheet->selectDay(1);
        QCOMPARE(sheet->selectedDay(), 1);
        QTRY_VERIFY(!sheet->tomorrowLoading());
        save(kit.window.get(), QStringLiteral("live_portrait_sheet_tomorrow_540x960"));
        sheet->close();
        QTRY_VERIFY(kit.navigator.depth() == 1);

        // A channel that cannot start: the red snack bar.
        state->playChannel(3);
        QTRY_VERIFY_WITH_TIMEOUT(kit.snackBars.isShown(), 20'000);
        QQuickItem *snackBar = findItem(kit.window->contentItem(), QStringLiteral("snackBar"));
        QVERIFY(snackBar);
        QTRY_COMPARE(snackBar->opacity(), 1.0);
        save(kit.window.get(), QStringLiteral("live_portrait_failed_540x960"));
        QVERIFY(!state->started());

        // Full screen: the card says where the picture went.
        state->playChannel(2);
        QTRY_VERIFY_WITH_TIMEOUT(state->started() && state->playing(), 20'000);
        state->enterFullscreen();
        kit.clock.advance(100);
        QTRY_VERIFY(state->fullscreen());
        QTRY_VERIFY(kit.navigator.depth() == 2);
        kit.clock.advance(5000); // the failure's snack bar goes
        QTRY_VERIFY(!kit.host()->property("busy").toBool());
        QTRY_VERIFY(!snackBar->isVisible());
        topItem(kit.navigator)->setVisible(false);
        page->setVisible(true);
        save(kit.window.get(), QStringLiteral("live_portrait_fullscreen_open_540x960"));
        kit.navigator.pop();
        QTRY_VERIFY(!state->fullscreen());
    }

    void landscapePageWalkedByKeys()
    {
        KitFixture kit;
        // The wall clock at 20:00, so past programmes exist whatever the hour.
        const QDateTime evening(QDate::currentDate(), QTime(20, 0));
        kit.clock.setEpochMs(evening.toMSecsSinceEpoch());
        LiveSources sources(kit.clock);
        QVERIFY2(sources.ready(), sources.fault());
        FakeCatalogueApi catalogue;
        QList<vorlu::LiveChannel> channels;
        auto add = [&](const QString &name, const QString &url) {
            vorlu::LiveChannel c;
            c.name = name;
            c.url = url;
            channels.append(c);
        };
        add(QStringLiteral("CCTV-5 体育"), m_server.url("/media/live/cctv5.m3u8"));
        add(QStringLiteral("CCTV-1 综合"), m_server.url("/media/live/cctv1.m3u8"));
        add(QStringLiteral("يوقالغان قانال"), m_server.url("/media/live/gone.m3u8"));
        catalogue.liveReply.always(channels);
        FakeGuideApi guide;
        guide.matchReply.always(5);
        QList<EpgProgram> day;
        const char *titles[] = {"ئەتىگەنلىك خەۋەر", "سالامەتلىك",  "چۈشلۈك خەۋەر", "ھۆججەتلىك فىلىم", "كىنو",
                                "كەچلىك خەۋەر",     "كۆڭۈل ئېچىش", "كەچلىك كىنو"};
        for (int i = 0; i < 8; ++i) {
            const QDateTime start(evening.date(), QTime(6 + 2 * i, 0));
            day.append(EpgProgram(QString::fromUtf8(titles[i]), start, start.addSecs(7200),
                                  m_server.url("/media/hls/ep20.m3u8")));
        }
        guide.guideReply.always(std::make_shared<const QList<EpgProgram>>(day));
        kit.context.sources = &sources.provider();
        kit.context.catalogue = &catalogue;
        kit.context.guide = &guide;
        kit.context.makeLivePlayer = [] {
            MpvLivePlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            return std::shared_ptr<LivePlayer>(std::make_shared<MpvLivePlayer>(o));
        };
        kit.context.makeReplayPlayer = [] {
            MpvPlayerOptions o;
            o.extraOptions = {{"ao", "null"}};
            return std::shared_ptr<AppPlayer>(std::make_shared<MpvPlayer>(o));
        };
        QVERIFY(kit.show());
        kit.navigator.push(kitQml("PlainPage.qml"));
        kit.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/LandscapeLivePage.qml")));
        QTRY_VERIFY(kit.navigator.depth() == 2);
        QQuickItem *page = topItem(kit.navigator);
        auto *state = page->property("state").value<LandscapeLivePageState *>();
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(state->playing() && !state->buffering(), 20'000);
        auto *live = qobject_cast<MpvLivePlayer *>(state->player());
        QVERIFY(live);
        // The on-screen display of the first channel over the picture.
        QVERIFY(state->osdVisible());
        QCOMPARE(state->lineup()->currentIndex(), 0);
        // The top bar fades in with the display.
        QQuickItem *topBar = findItem(page, QStringLiteral("landscapeTopBar"));
        QVERIFY(topBar);
        QTRY_COMPARE(topBar->opacity(), 1.0);
        // Contain: 960 × 720 in the middle; the bars across it.
        QImage image;
        grabUntil(kit.window.get(), image,
                  [](const QImage &shot) { return barsFault(shot, 160, 960, 200).isEmpty(); });
        save(image, QStringLiteral("landscape_osd_1280x720"));
        const QString bars = barsFault(image, 160, 960, 200);
        QVERIFY2(bars.isEmpty(), qPrintable(bars));
        // The display's and the top bar's texts over the picture stay white in the light theme.
        kit.palette.setDark(false);
        save(kit.window.get(), QStringLiteral("landscape_osd_light_1280x720"));
        QCOMPARE(textColour(page, "landscapeOsdName"), QColor(Qt::white));
        QCOMPARE(textColour(page, "landscapeTopName"), QColor(Qt::white));
        kit.palette.setDark(!lightThemePass());

        // Down zaps, never past the last.
        kit.click(Qt::Key_Down);
        QCOMPARE(state->lineup()->currentIndex(), 1);
        kit.click(Qt::Key_Down);
        kit.click(Qt::Key_Down);
        QCOMPARE(state->lineup()->currentIndex(), 2);
        // The dead channel shows the play failure.
        QTRY_VERIFY_WITH_TIMEOUT(state->playFailure(), 20'000);
        QTRY_VERIFY(findItem(page, QStringLiteral("landscapePlayFailure"))->isVisible());
        save(kit.window.get(), QStringLiteral("landscape_play_failure_1280x720"));
        kit.click(Qt::Key_Up);
        kit.click(Qt::Key_Up);
        QCOMPARE(state->lineup()->currentIndex(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(state->playing() && !state->playFailure(), 20'000);

        // Right opens the panel, Right again the catch-up dialog.
        kit.click(Qt::Key_Right);
        QVERIFY(state->panelVisible());
        QTRY_VERIFY(state->lineup()->hasGuide());
        QVERIFY(state->replayCount() >= 6);
        // The panel has slid in to the start edge and faded in.
        QQuickItem *panelItem = findItem(page, QStringLiteral("landscapePanel"));
        QVERIFY(panelItem);
        const auto atEdge = [&] {
            const QRectF r = panelItem->mapRectToScene(panelItem->boundingRect());
            return qAbs(r.left()) < 0.5 || qAbs(r.right() - kit.window->width()) < 0.5;
        };
        QTRY_VERIFY(panelItem->opacity() == 1.0 && atEdge());
        save(kit.window.get(), QStringLiteral("landscape_panel_1280x720"));
        // The current channel stands out of the list in either palette: on the light panel a
        // tint alone read as a pale fill, so it is framed in the accent there.
        {
            QQuickItem *row = findItem(page, QStringLiteral("landscapeChannelRow0"));
            QVERIFY(row);
            QObject *border = row->property("border").value<QObject *>();
            QTRY_VERIFY(row->property("color").value<QColor>().alphaF() >= 0.15);
            if (!kit.palette.isDark()) {
                QVERIFY(border->property("width").toReal() >= 2);
                QCOMPARE(border->property("color").value<QColor>(), ZDPalette::accent());
            }
        }
        // The channel rows are separated by faint lines, none under the last.
        {
            QQuickItem *channelList = findItem(page, QStringLiteral("landscapeChannelList"));
            QVERIFY(channelList);
            QList<QQuickItem *> found;
            const std::function<void(QQuickItem *)> collect = [&](QQuickItem *item) {
                if (item->objectName() == QLatin1String("channelSeparator"))
                    found.append(item);
                for (QQuickItem *child : item->childItems())
                    collect(child);
            };
            collect(channelList);
            int lines = 0;
            for (QQuickItem *line : std::as_const(found)) {
                if (!line->isVisible())
                    continue;
                ++lines;
                QCOMPARE(line->height(), 1.0);
                QCOMPARE(line->property("color").value<QColor>(), kit.palette.divider());
            }
            QCOMPARE(lines, channelList->property("count").toInt() - 1);
        }
        // The top bar's back arrow, name and badge sit beside the panel, not under its header.
        {
            const auto rectOf = [&](const char *name) {
                QQuickItem *item = findItem(kit.window->contentItem(), QLatin1String(name));
                return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
            };
            const QRectF panel = rectOf("landscapePanel");
            // The bar's row slides beside the panel as the panel comes in.
            for (const char *name : {"landscapeBack", "landscapeTopName"})
                QTRY_VERIFY2(!rectOf(name).isEmpty() && !rectOf(name).intersects(panel), name);
        }
        kit.click(Qt::Key_Right);
        QTRY_VERIFY(kit.navigator.isModalOnTop());
        QTRY_VERIFY(topPopupOpened(kit.navigator));
        // The dialog opens on its first row, tinted once its colour has faded in.
        QQuickItem *firstRow = findItem(kit.window->contentItem(), QStringLiteral("replayRow0"));
        QVERIFY(firstRow);
        QTRY_VERIFY(firstRow->hasActiveFocus());
        QTRY_VERIFY(qAbs(firstRow->property("color").value<QColor>().alphaF() - 0.16) < 0.01);
        save(kit.window.get(), QStringLiteral("landscape_replay_dialog_1280x720"));
        // The dialog holds its 720-wide list and sits centred inside the window.
        QObject *dialog = kit.navigator.topRoute()->view();
        QVERIFY(dialog);
        QCOMPARE(dialog->objectName(), QStringLiteral("replayDialog"));
        const qreal dialogX = dialog->property("x").toReal();
        const qreal dialogWidth = dialog->property("width").toReal();
        QVERIFY2(dialogWidth >= 720 && dialogX >= 0 && dialogX + dialogWidth <= 1280,
                 qPrintable(QStringLiteral("x %1, width %2").arg(dialogX).arg(dialogWidth)));
        QVERIFY(qAbs(dialogX + dialogWidth / 2 - 640) <= 2);
        // Down, Return: the second programme plays as catch-up with the live sound muted.
        kit.click(Qt::Key_Down);
        kit.click(Qt::Key_Return);
        QTRY_VERIFY(kit.navigator.depth() == 3 && !kit.navigator.isModalOnTop());
        QTRY_COMPARE(live->core()->propertyString("mute").value_or(QString()), QStringLiteral("yes"));
        QVERIFY(state->playing());
        // The recording plays in its page.
        {
            QObject *replay = topItem(kit.navigator)->property("pageState").value<QObject *>();
            QVERIFY(replay);
            auto *player = qobject_cast<MpvPlayer *>(replay->property("player").value<QObject *>());
            QVERIFY(player);
            Micros position{0};
            const QMetaObject::Connection moved
                = connect(player, &AppPlayer::positionChanged, this, [&](Micros p) { position = p; });
            QTRY_VERIFY_WITH_TIMEOUT(position > Micros(0), 20'000);
            disconnect(moved);
        }
        save(kit.window.get(), QStringLiteral("landscape_catch_up_1280x720"));
        // Escape closes catch-up: the live sound comes back.
        kit.click(Qt::Key_Escape);
        QTRY_VERIFY(kit.navigator.depth() == 2);
        QTRY_COMPARE(live->core()->propertyString("mute").value_or(QString()), QStringLiteral("no"));
        // Left hides the panel; Escape hints; Escape within 2 s leaves.
        kit.click(Qt::Key_Left);
        QVERIFY(!state->panelVisible());
        kit.click(Qt::Key_Escape);
        QCOMPARE(kit.navigator.depth(), 2);
        QCOMPARE(kit.snackBars.text(), QStringLiteral("يەنە بىر قىتىم بىسىپ چىكىنىڭ"));
        kit.clock.advance(1000);
        kit.nowUs += 1'000'000;
        kit.click(Qt::Key_Escape);
        QTRY_VERIFY(kit.navigator.depth() == 1);
        // The hint is not drawn over the home for the rest of its time.
        QVERIFY(!kit.snackBars.isShown());
    }

    // The rings over the black picture are light in both themes (the loading ring while the
    // list loads, the buffering ring while a channel starts, the live full-screen page's), and
    // the channel display sits 28 from the right edge and 56 from the bottom.
    void landscapeRingsAndChannelDisplay_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void landscapeRingsAndChannelDisplay()
    {
        QFETCH(bool, dark);
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        KitFixture kit;
        kit.palette.setDark(dark);
        LiveSources sources(kit.clock);
        QVERIFY2(sources.ready(), sources.fault());
        FakeCatalogueApi catalogue;
        auto list = catalogue.liveReply.nextDeferred();
        FakeGuideApi guide;
        guide.matchReply.always(std::nullopt);
        FakeLivePlayers players;
        kit.context.sources = &sources.provider();
        kit.context.catalogue = &catalogue;
        kit.context.guide = &guide;
        kit.context.makeLivePlayer = players.factory();
        kit.navigator.setTransitionsEnabled(false); // the grabs read the items where they rest
        QVERIFY(kit.show());
        const qreal s = kit.palette.scale();
        kit.navigator.push(kitQml("PlainPage.qml"));
        kit.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/LandscapeLivePage.qml")));
        QTRY_VERIFY(kit.navigator.depth() == 2);
        QQuickItem *page = topItem(kit.navigator);
        auto *state = page->property("state").value<LandscapeLivePageState *>();
        QVERIFY(state);

        // A ring shows when some of its pixels are light on the black page.
        const auto ringIsLight = [&](const char *name, const QString &shot) {
            QQuickItem *ring = findItem(page, QLatin1String(name));
            if (!ring || !ring->isVisible())
                return QStringLiteral("%1 not shown").arg(QLatin1String(name));
            const QRect r = ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())).toAlignedRect();
            const auto lightPixels = [&r](const QImage &image) {
                int light = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        light += qGray(image.pixel(x, y)) >= 200 ? 1 : 0;
                return light;
            };
            // The ring's arc is drawn once it runs.
            QImage image;
            grabUntil(
                kit.window.get(), image, [&](const QImage &i) { return lightPixels(i) >= 20; }, 5000);
            save(image, shot);
            const int light = lightPixels(image);
            return light >= 20 ? QString()
                               : QStringLiteral("%1: %2 light pixels in %3,%4 %5x%6")
                                     .arg(QLatin1String(name))
                                     .arg(light)
                                     .arg(r.x())
                                     .arg(r.y())
                                     .arg(r.width())
                                     .arg(r.height());
        };
        QTRY_VERIFY(state->lineup()->loading());
        QString fault
            = ringIsLight("landscapeLoadingRing", QStringLiteral("landscape_live_loading_") + theme);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        vorlu::LiveChannel a;
        a.name = QStringLiteral("CCTV-5 体育");
        a.url = QStringLiteral("http://tv.test/a.m3u8");
        vorlu::LiveChannel b;
        b.name = QStringLiteral("قانال 2");
        b.url = QStringLiteral("http://tv.test/b.m3u8");
        list->resolve(QList<vorlu::LiveChannel>{a, b});
        QTRY_VERIFY(!state->lineup()->loading() && state->lineup()->currentIndex() == 0);
        QVERIFY(!players.made.isEmpty());
        players.made.first()->setBuffering(true); // the stream is still filling
        QTRY_VERIFY(state->buffering());
        fault = ringIsLight("landscapeBufferingRing", QStringLiteral("landscape_live_buffering_") + theme);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));

        QQuickItem *osd = findItem(page, QStringLiteral("landscapeOsd"));
        QVERIFY(osd && osd->isVisible());
        const QRectF box = osd->mapRectToScene(QRectF(0, 0, osd->width(), osd->height()));
        QVERIFY2(qAbs(box.right() - (1280 - 28 * s)) <= 1, qPrintable(QString::number(box.right())));
        QVERIFY2(qAbs(box.bottom() - (720 - 56 * s)) <= 1, qPrintable(QString::number(box.bottom())));

        // The live full-screen page on a player of its own that is still buffering.
        kit.navigator.push(
            QUrl(QStringLiteral("qrc:/Vorlu/Screens/LiveFullscreenPage.qml")),
            {{"url", QStringLiteral("http://tv.test/a.m3u8")}, {"channelName", "CCTV-5 体育"}});
        QTRY_VERIFY(kit.navigator.depth() == 3);
        page = topItem(kit.navigator);
        QVERIFY(!players.made.isEmpty());
        players.made.last()->setBuffering(true);
        QTRY_VERIFY(page->property("state").value<LiveFullscreenPageState *>()->buffering());
        fault = ringIsLight("liveFullscreenBufferingRing",
                            QStringLiteral("live_fullscreen_buffering_") + theme);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    void landscapeLoadFailure_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // The failure over the black picture area: its text white in either theme.
    void landscapeLoadFailure()
    {
        QFETCH(bool, dark);
        KitFixture kit;
        kit.palette.setDark(dark);
        FakeLivePlayers players;
        kit.context.makeLivePlayer = players.factory();
        QVERIFY(kit.show());
        kit.navigator.push(kitQml("PlainPage.qml"));
        kit.navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/LandscapeLivePage.qml")));
        QQuickItem *page = topItem(kit.navigator);
        auto *state = page->property("state").value<LandscapeLivePageState *>();
        QTRY_VERIFY(state->lineup()->failed());
        QCOMPARE(state->lineup()->failureText(), QStringLiteral("بىۋاسىتە مەنبەسى يوق"));
        QTRY_VERIFY(findItem(page, QStringLiteral("landscapeLoadFailure"))->isVisible());
        save(kit.window.get(), dark ? QStringLiteral("landscape_load_failure_1280x720")
                                    : QStringLiteral("landscape_load_failure_light_1280x720"));
        QCOMPARE(textColour(page, "landscapeLoadFailureText"), QColor(Qt::white));
    }

private:
    int adFetches() const
    {
        int n = 0;
        for (const RecordedRequest &r : m_server.requests())
            n += r.path.startsWith(demo::kAdPrefix) ? 1 : 0;
        return n;
    }

    TestHttpServer m_server;
};

QTEST_MAIN(TestLiveViews)
#include "tst_live_views.moc"
