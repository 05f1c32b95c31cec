// The detail page's portrait view and its dialogs under a real window, over a state whose
// hand-offs record: what each state shows and what each control calls, probed by objectName;
// the resume dialog walked by keys; the countdown banner in the overlay; the episode and
// download sheets. Screenshots of every state land in build/screenshots.
#include "detail_support.h"
#include "fake_account_backends.h"
#include "fake_app_player.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "player/player_manager.h"
#include "quick_fixture.h"
#include "screens/detail/detail_screen.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "utils/logging.h"
#include "widgets/kit/app_fonts.h"

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

struct ViewFixture : DetailWindowFixture
{
    DetailScreenState *state = nullptr;
    QPointer<Route> page;
    // The other-source step's sheet (closed without a pick) records "other sources".
    QStringList calls;

    ViewFixture()
    {
        context.openSourceFallback = [this](QString, QString, QString) { return noPick(&calls); };
    }
    // The name of the route on top, then that route closed (never the detail page).
    QString closeTop() { return DetailWindowFixture::closeTop(page); }

    bool open(int w = 540, int h = 960)
    {
        if (!show())
            return false;
        palette.setViewSize(QSizeF(w, h));
        return resizeWindow(window.get(), QSize(w, h));
    }

    // Pushes the portrait view over a new probe state and starts it with `vod`.
    QQuickItem *startPage(const VodModel &vod, int episode = 0, bool waitLoaded = true)
    {
        state = new DetailScreenState;
        if (navigator.depth() == 0)
            navigator.push(kitQml("PlainPage.qml")); // the page below
        page = navigator.push(QUrl(QStringLiteral("qrc:/Vorlu/Screens/DetailMerav.qml")),
                              {{QStringLiteral("detail"), QVariant::fromValue<QObject *>(state)}},
                              {{QStringLiteral("name"), QStringLiteral("detail")}});
        auto *item = page ? qobject_cast<QQuickItem *>(page->view()) : nullptr;
        if (!item)
            return nullptr;
        state->setParent(item);
        state->setArguments(vod, episode, 0);
        state->start(context, item);
        // The start-up runs after the first frame, which a loaded machine may draw late.
        if (!waitForLookup())
            qWarning("the page has not started");
        else if (waitLoaded && !QTest::qWaitFor([this] { return !state->isLoading(); }, 10'000))
            qWarning("the page is still loading");
        if (!settle(navigator, window.get()))
            qWarning("the push did not settle");
        advance(600);
        return item;
    }
    // The window's size for a screenshot; the portrait view stays (the state keeps running).
    void resizeTo(const QString &size)
    {
        QVERIFY(
            resizeWindow(window.get(), QSize(size.section('x', 0, 0).toInt(), size.section('x', 1).toInt())));
    }
};

PlaySource line(const QString &name, int count, const QString &prefix)
{
    PlaySource l;
    l.name = name;
    for (int i = 0; i < count; ++i)
        l.urls.append(
            {QStringLiteral("第%1集").arg(i + 1), QStringLiteral("http://m/%1%2.m3u8").arg(prefix).arg(i)});
    return l;
}

VodModel series(int episodes, int lines = 1)
{
    VodModel vod;
    vod.vodId = QStringLiteral("v24");
    vod.vodName = QStringLiteral("تارىم دەرياسى بويىدا");
    vod.remarks = QStringLiteral("更新至24集");
    vod.year = QStringLiteral("2024");
    vod.area = QStringLiteral("大陆");
    vod.typeName = QStringLiteral("电视剧");
    vod.director = QStringLiteral("Demo Director");
    vod.actor = QStringLiteral("Actor A,Actor B");
    vod.desc = QStringLiteral("<p>يىگىرمە تۆت قىسىملىق بىر ئائىلە ھېكايىسى: دەريا بويىدىكى كەنتتە ئۈچ ئەۋلاد "
                              "كىشىلەرنىڭ ئارزۇسى، ئەمگىكى ۋە مۇھەببىتى.</p>");
    vod.sourceApiUrl = QStringLiteral("http://a/api");
    vod.sourceName = QStringLiteral("A");
    if (episodes > 0)
        vod.playUrls << line(QStringLiteral("HLS"), episodes, QStringLiteral("u"));
    if (lines > 1)
        vod.playUrls << line(QStringLiteral("MP4"), std::max(1, episodes / 2), QStringLiteral("w"));
    return vod;
}

} // namespace

class TstDetailViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void loadingAndFailedPages();
    void shownPage();
    void noEpisodes();
    void fullscreenAndFailure();
    void gridAndSheets();
    void resumeDialogByKeys();
    void countdownBanner();
    void fullscreenRoundTrip();
    void fullscreenBackTwiceInOneTurn_data();
    void fullscreenBackTwiceInOneTurn();
    void descriptionDialogHeight_data();
    void descriptionDialogHeight();
};

void TstDetailViews::initTestCase()
{
    QVERIFY(useApplicationLook());
}

// Loading: the box and the shimmer; failed: the text and a retry that looks again.
void TstDetailViews::loadingAndFailedPages()
{
    ViewFixture f;
    QVERIFY(f.open());
    auto lookup = f.catalogue.detailReply.nextDeferred();
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(std::nullopt));
    VodModel minimal = series(0);
    QVERIFY(f.startPage(minimal, 0, false));
    QVERIFY(f.shows("detailLoadingPage"));
    QVERIFY(!f.shows("detailShownPage"));
    f.save(QStringLiteral("detail_merav_loading"));
    lookup->resolve(CatalogueResult<std::optional<VodModel>>::success(std::nullopt));
    f.advance(300);
    QVERIFY(f.shows("detailFailedPage"));
    QCOMPARE(f.text("detailFailedText"), QStringLiteral("مەزمۇن ئېلىنالمىدى"));
    f.save(QStringLiteral("detail_merav_failed"));
    const int asked = int(f.catalogue.calls.filter("Detail").size());
    f.tap(QStringLiteral("detailRetry"));
    f.advance(300);
    QVERIFY(f.catalogue.calls.filter("Detail").size() > asked);
}

// The shown page: each section, the time text, the resolution badge once a size arrived, and
// the chips calling cast and full screen.
void TstDetailViews::shownPage()
{
    ViewFixture f;
    f.fallbackMedia = FakeMedia{20s, 0, 0}; // no size until the test gives one
    QVERIFY(f.open());
    f.catalogue.detailReply.always(hit(series(24)));
    QVERIFY(f.startPage(series(0)));
    QVERIFY(f.shows("detailShownPage"));
    for (const char *name : {"detailPlay", "detailGridAction", "detailDownloadAction", "detailFavoriteAction",
                             "detailDesc", "detailDescMore", "detailSeries", "detailInfoHeader",
                             "detailPoster", "detailBack", "detailBadge", "detailPlayButton", "detailSlider"})
        QVERIFY2(f.shows(QLatin1String(name)), name);
    QVERIFY(f.item("detailPlay")->property("tappable").toBool());
    QVERIFY(!f.shows("detailNoEpisodes"));
    QVERIFY(!f.shows("detailPlayLines")); // one play line: no pills
    QCOMPARE(f.item("detailEpisodeCount") ? f.item("detailEpisodeCount")->property("text").toString()
                                          : QString(),
             QStringLiteral("24 قىسىم"));
    QCOMPARE(f.text("detailDirectorText"), QStringLiteral("Demo Director"));
    QCOMPARE(f.text("detailDescText").left(8), QStringLiteral("يىگىرمە "));
    QCOMPARE(f.text("detailExpandText"), QStringLiteral("ھەممىسى (24)"));
    QVERIFY(f.shows("detailTile19"));
    QVERIFY(!f.shows("detailTile20"));

    QVERIFY(!f.shows("detailResolution"));
    f.advance(4900); // five seconds into the 20 s episode
    QCOMPARE(f.text("detailTimeText"), QStringLiteral("00:05 / 00:20"));
    f.players.last()->emitResolution(1920, 1080);
    QTRY_VERIFY(f.shows("detailResolution"));
    QCOMPARE(f.item("detailResolution")->property("text").toString(), QStringLiteral("1080P"));
    // The controls hide 3 s after the last tap while playing; a tap shows them.
    QVERIFY(!f.state->showControls());
    f.tap(QStringLiteral("detailControlsTap"));
    QVERIFY(f.state->showControls());
    QTRY_COMPARE(f.item("detailControls")->opacity(), 1.0); // faded in again
    f.save(QStringLiteral("detail_merav_shown"));

    f.tap(QStringLiteral("detailCastChip"));
    QCOMPARE(f.closeTop(), QStringLiteral("castSheet"));
    f.tap(QStringLiteral("detailFullscreen"));
    QCOMPARE(f.closeTop(), QStringLiteral("fullscreen_player"));
    // The play button pauses; the favourite toggles.
    f.tap(QStringLiteral("detailPlayButton"));
    QVERIFY(f.players.last()->commands().contains(QStringLiteral("pause")));
    f.tap(QStringLiteral("detailFavoriteAction"));
    f.advance(200);
    QVERIFY(f.state->isFavorite());
    // The description's more opens its dialog.
    f.tap(QStringLiteral("detailDescMore"));
    QTRY_VERIFY(f.shows("detailDescDialog") || f.shows("descBody"));
    f.save(QStringLiteral("detail_merav_description"));
    f.navigator.pop();
    QTRY_VERIFY(!f.shows("descBody"));
    QVERIFY(settle(f.navigator, f.window.get()));
    // The back button pauses and closes the page.
    f.players.last()->clearCommands();
    f.tap(QStringLiteral("detailBack"));
    QTRY_VERIFY(!f.page || f.page->isClosed());
    QCOMPARE(f.players.last()->commands().first(), QStringLiteral("pause"));
}

// No episodes: "قىسىم يوق" in the player area and the episode card, the play action dimmed, the
// grid and download inert, the favourite still toggles.
void TstDetailViews::noEpisodes()
{
    ViewFixture f;
    QVERIFY(f.open());
    VodModel vod = series(0);
    vod.vodName = QStringLiteral("تېخى چىقمىغان فىلىم");
    vod.desc = QStringLiteral("<p></p>");
    f.catalogue.detailReply.always(hit(vod));
    QVERIFY(f.startPage(vod));
    QVERIFY(f.shows("detailNoEpisodes"));
    QVERIFY(!f.shows("detailSeries"));
    QVERIFY(!f.shows("detailDesc")); // tags only: no card
    QVERIFY(!f.item("detailPlay")->property("tappable").toBool());
    // No player comes without episodes: the player area says so and nothing spins.
    QVERIFY(!f.shows("detailPlayerLoading"));
    QVERIFY(f.shows("detailPlayerNothing"));
    QCOMPARE(f.text("detailPlayerNothingText"), QStringLiteral("قىسىم يوق"));
    f.save(QStringLiteral("detail_merav_no_episodes"));
    const int routes = f.navigator.depth();
    f.tap(QStringLiteral("detailGridAction"));
    f.tap(QStringLiteral("detailDownloadAction"));
    f.tap(QStringLiteral("detailPlay"));
    f.advance(200);
    QCOMPARE(f.navigator.depth(), routes);
    QVERIFY(f.players.isEmpty());
    f.tap(QStringLiteral("detailFavoriteAction"));
    f.advance(200);
    QVERIFY(f.state->isFavorite());
    f.tap(QStringLiteral("detailFavoriteAction"));
    f.advance(200);
    QVERIFY(!f.state->isFavorite());
}

// Full screen open: the loading look and no failure overlay; the overlay's actions otherwise.
void TstDetailViews::fullscreenAndFailure()
{
    ViewFixture f;
    QVERIFY(f.open());
    f.catalogue.detailReply.always(hit(series(6, 2)));
    QVERIFY(f.startPage(series(0)));
    QVERIFY(f.shows("detailPlayLines"));
    QVERIFY(f.item("detailPlayLine0")->property("selected").toBool());
    QVERIFY(!f.item("detailPlayLine1")->property("selected").toBool());
    QVERIFY(!f.shows("detailPlayerLoading"));
    QTRY_VERIFY(f.shows("detailPlayButton"));
    f.state->playback().setPlayFailed(true);
    QVERIFY(f.shows("detailFailureOverlay"));
    // Nothing of the player controls shows through the translucent overlay.
    QVERIFY(!f.shows("detailPlayButton"));
    QVERIFY(!f.shows("detailSlider"));
    f.save(QStringLiteral("detail_merav_failure_overlay"));
    startDetached(f.state->enterFullscreen());
    // Looked at in the same turn: once the full-screen page's fade-in ends, the stack hides the
    // page below it, and a wait here would race that.
    QVERIFY(f.state->inFullscreen());
    QVERIFY(!f.shows("detailFailureOverlay"));
    QVERIFY(f.shows("detailPlayerLoading"));
    // The page alone, as drawn under the full-screen page fading in: the window blends the two
    // pages meanwhile, so the page's texts are checked in its settled shots.
    f.saveItem(QStringLiteral("detail_merav_fullscreen_open"), qobject_cast<QQuickItem *>(f.page->view()));
    QCOMPARE(f.closeTop(), QStringLiteral("fullscreen_player"));
    QTRY_VERIFY(!f.state->inFullscreen());
    f.state->playback().setPlayFailed(true);
    QTRY_VERIFY(f.shows("detailOtherSources"));
    f.tap(QStringLiteral("detailOtherSources"));
    QTRY_COMPARE(f.calls, QStringList{"other sources"});
    const int opens = int(f.players.last()->commands().filter(QStringLiteral("open ")).size());
    f.tap(QStringLiteral("detailRetryPlay"));
    // The retry opens the current episode again.
    QTRY_COMPARE(f.players.last()->commands().filter(QStringLiteral("open ")).size(), opens + 1);
    QVERIFY(!f.shows("detailFailureOverlay"));
    // The second line's pill switches the line.
    f.tap(QStringLiteral("detailPlayLine1"));
    f.advance(300);
    QCOMPARE(f.state->playback().playLineIndex(), 1);
    QVERIFY(waitForStill(f.window.get(), f.item("detailPlayLines"))); // the pills' colours turned
    f.save(QStringLiteral("detail_merav_two_lines"));
}

// The grid expanded, a tile starting its episode, the episode sheet and the download sheet.
void TstDetailViews::gridAndSheets()
{
    ViewFixture f;
    QVERIFY(f.open());
    f.catalogue.detailReply.always(hit(series(24)));
    QVERIFY(f.startPage(series(0)));
    auto *list = f.item("detailList");
    QVERIFY(list);
    // The bar into view.
    const qreal barY = f.item("detailExpandBar")->mapToScene(QPointF(0, 0)).y();
    list->setProperty("contentY", std::max<qreal>(0, barY - 700));
    QVERIFY(waitForFrame(f.window.get()));
    // A loaded machine may drop a tap while the list settles: tap until it took.
    for (int i = 0; i < 3 && !f.state->episodesExpanded(); ++i) {
        f.tap(QStringLiteral("detailExpandBar"));
        if (QTest::qWaitFor([&f] { return f.state->episodesExpanded(); }, 200))
            break;
    }
    QTRY_VERIFY(f.shows("detailTile23"));
    QCOMPARE(f.text("detailExpandText"), QStringLiteral("يىغىش"));
    list->setProperty("contentY", 260);
    QVERIFY(waitForFrame(f.window.get()));
    f.tap(QStringLiteral("detailTile7"));
    f.advance(300);
    QCOMPARE(f.state->playback().currentEpisode(), 7);
    QVERIFY(f.players.last()->commands().contains(QStringLiteral("open http://m/u7.m3u8")));
    f.save(QStringLiteral("detail_merav_expanded"));
    list->setProperty("contentY", 0);

    f.tap(QStringLiteral("detailGridAction"));
    QTRY_VERIFY(f.shows("sheetTile0"));
    f.save(QStringLiteral("detail_merav_episode_sheet"));
    f.tap(QStringLiteral("sheetTile11"));
    f.advance(300);
    QTRY_COMPARE(f.state->playback().currentEpisode(), 11);
    QVERIFY(settle(f.navigator, f.window.get())); // the sheet closed

    f.tap(QStringLiteral("detailDownloadAction"));
    QTRY_VERIFY(f.shows("downloadRow0"));
    f.save(QStringLiteral("detail_merav_download_sheet"));
    f.resizeTo(QStringLiteral("1280x720"));
    f.save(QStringLiteral("detail_download_sheet_1280x720"));
    QCOMPARE(f.closeTop(), QStringLiteral("download"));
}

// The resume dialog: opens on "داۋاملاشتۇرۇش"; Left reaches "بىشىدىن" and stops there, Right
// stops at the end; OK continues, Escape closes without playing.
void TstDetailViews::resumeDialogByKeys()
{
    for (const QString &size : {QStringLiteral("540x960"), QStringLiteral("1280x720")}) {
        ViewFixture f;
        QVERIFY(f.open());
        QCoro::waitFor(f.playHistory.save(2'400'000, 2, 754'000, QStringLiteral("http://a/api"),
                                          QStringLiteral("v24"), QStringLiteral("T"), QString()));
        f.catalogue.detailReply.always(hit(series(6)));
        QVERIFY(f.startPage(series(0)));
        QTRY_VERIFY(f.item("alertSelection"));
        QVERIFY(settle(f.navigator, f.window.get())); // the dialog has opened
        QCOMPARE(f.text("alertBody"),
                 QStringLiteral("ئالدىنقى قېتىم 3-قىسىمنىڭ 12:34 ۋاقتىدا توختىتىلغان\nداۋاملاشتۇرامسىز؟"));
        QQuickItem *selection = f.item("alertSelection");
        QCOMPARE(selection->property("selected").toInt(), 1);
        QVERIFY(selection->hasActiveFocus());
        f.resizeTo(size);
        f.save(QStringLiteral("detail_resume_dialog_") + size);
        f.click(Qt::Key_Right);
        QCOMPARE(selection->property("selected").toInt(), 1);
        f.click(Qt::Key_Left);
        QCOMPARE(selection->property("selected").toInt(), 0);
        f.click(Qt::Key_Left);
        QCOMPARE(selection->property("selected").toInt(), 0);
        f.click(Qt::Key_Down);
        QCOMPARE(selection->property("selected").toInt(), 1);
        const QStringList before = f.players.last()->commands();
        if (size == QLatin1String("540x960")) {
            f.click(Qt::Key_Return);
            f.advance(300);
            QTRY_VERIFY(!f.item("alertSelection") || !f.item("alertSelection")->isVisible());
            QVERIFY(f.players.last()->commands().contains(QStringLiteral("open http://m/u2.m3u8")));
        } else {
            f.click(Qt::Key_Escape);
            f.advance(300);
            QTRY_VERIFY(!f.item("alertSelection") || !f.item("alertSelection")->isVisible());
            QCOMPARE(f.players.last()->commands(), before);
        }
    }
}

// The banner in the overlay follows the countdown: "3 ..." at 2397 s.
void TstDetailViews::countdownBanner()
{
    for (const QString &size : {QStringLiteral("540x960"), QStringLiteral("1280x720")}) {
        ViewFixture f;
        f.fallbackMedia = FakeMedia{2400s};
        QVERIFY(f.open());
        f.catalogue.detailReply.always(hit(series(6)));
        QVERIFY(f.startPage(series(0)));
        QCoro::waitFor(f.players.last()->seek(2394s));
        f.advance(1100);
        QTRY_VERIFY(f.item("autoNextSeconds"));
        QCOMPARE(f.text("autoNextSeconds"), QStringLiteral("5 سېكۇنتتىن كېيىن قويۇلىدۇ"));
        f.advance(2000);
        QCOMPARE(f.text("autoNextSeconds"), QStringLiteral("3 سېكۇنتتىن كېيىن قويۇلىدۇ"));
        QCOMPARE(f.text("autoNextEpisode"),
                 QStringLiteral("«\u2068تارىم دەرياسى بويىدا\u2069» \u2068第2集\u2069"));
        f.resizeTo(size);
        f.save(QStringLiteral("detail_autonext_banner_") + size);
        QCoro::waitFor(f.players.last()->seek(1800s));
        f.advance(300);
        QTRY_VERIFY(!f.item("autoNextSeconds") || !f.item("autoNextSeconds")->isVisible());
    }
}

// The real hand-off: the full-screen page over the page's player, then back; the page shows the
// player again and keeps playing.
void TstDetailViews::fullscreenRoundTrip()
{
    ViewFixture f;
    QVERIFY(f.open());
    f.catalogue.detailReply.always(hit(series(3)));
    QVERIFY(f.startPage(series(0)));
    startDetached(f.state->DetailScreenState::enterFullscreen());
    QTRY_COMPARE(f.navigator.topRoute()->name(), QStringLiteral("fullscreen_player"));
    QVERIFY(f.state->inFullscreen());
    f.advance(1000);
    f.navigator.pop();
    QTRY_COMPARE(f.navigator.topRoute()->name(), QStringLiteral("detail"));
    f.advance(1000);
    QTRY_VERIFY(!f.state->inFullscreen());
    QVERIFY(f.shows("detailVideoHost"));
    f.advance(1000);
}

void TstDetailViews::fullscreenBackTwiceInOneTurn_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("back button") << false;
    QTest::newRow("Back key") << true;
}

// Two backs in one turn on the full-screen page close it once: the detail page stays, with its
// player, and shows the picture host again once the page is gone.
void TstDetailViews::fullscreenBackTwiceInOneTurn()
{
    QFETCH(bool, byKey);
    ViewFixture f;
    QVERIFY(f.open());
    f.catalogue.detailReply.always(hit(series(3)));
    QVERIFY(f.startPage(series(0)));
    const std::shared_ptr<AppPlayer> player = f.state->playback().player();
    QVERIFY(player);
    startDetached(f.state->DetailScreenState::enterFullscreen());
    QTRY_COMPARE(f.navigator.topRoute()->name(), QStringLiteral("fullscreen_player"));
    f.advance(1000); // with the push transition over
    const int depth = f.navigator.depth();
    if (byKey) {
        f.click(Qt::Key_Escape);
        f.click(Qt::Key_Escape);
    } else {
        QQuickItem *back = f.item(QStringLiteral("backButton"));
        QVERIFY(back);
        auto *pageState = qobject_cast<QQuickItem *>(f.navigator.topRoute()->view())
                              ->property("pageState")
                              .value<FullscreenPlayerPageState *>();
        QVERIFY(pageState);
        if (!pageState->controlsVisible())
            pageState->tapScreen();
        QTRY_VERIFY(back->isVisible() && back->opacity() == 1);
        const QPoint centre = back->mapToScene(QPointF(back->width() / 2, back->height() / 2)).toPoint();
        QTest::mouseClick(f.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseClick(f.window.get(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    f.advance(1000);
    QTRY_VERIFY(!f.item(QStringLiteral("fullscreenVideo"))); // the closed page's view is gone
    QCOMPARE(f.navigator.depth(), depth - 1);
    QVERIFY(f.page && !f.page->isClosed());
    QCOMPARE(f.navigator.topRoute(), f.page.data());
    QVERIFY(f.state->isShown());
    QVERIFY(!f.state->inFullscreen());
    QCOMPARE(f.state->playback().player(), player);
    QVERIFY(!player->isDisposed());
    QVERIFY(!f.item(QStringLiteral("fullscreenVideo")));
    QVERIFY(f.shows("detailVideoHost"));
}

// The description dialog takes the height of its text: a short one shows whole in a small
// dialog, a long one stops at 70 % of the window and scrolls inside.
void TstDetailViews::descriptionDialogHeight_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<bool>("capped");
    QTest::newRow("short text") << 6 << 960 << false;
    QTest::newRow("long text") << 900 << 960 << true;
    QTest::newRow("long text, low window") << 900 << 640 << true;
}

void TstDetailViews::descriptionDialogHeight()
{
    QFETCH(int, words);
    QFETCH(int, windowHeight);
    QFETCH(bool, capped);
    ViewFixture f;
    QVERIFY(f.open(540, windowHeight));
    f.navigator.push(kitQml("PlainPage.qml"));
    QStringList text;
    for (int i = 0; i < words; ++i)
        text << QStringLiteral("ھېكايە");
    QVariantMap options{{QStringLiteral("kind"), QStringLiteral("dialog")},
                        {QStringLiteral("name"), QStringLiteral("description")},
                        {QStringLiteral("context"), QVariant::fromValue<QObject *>(&f.context)}};
    f.navigator.open(QUrl(QStringLiteral("qrc:/Vorlu/Screens/DetailDescDialog.qml")),
                     {{QStringLiteral("text"), text.join(QLatin1Char(' '))}}, options);
    QTRY_VERIFY(f.shows("descBody"));
    QVERIFY(settle(f.navigator, f.window.get())); // opened, at its final height
    QQuickItem *body = f.item(QStringLiteral("descBody"));
    QQuickItem *scroll = f.item(QStringLiteral("descScroll"));
    QObject *dialog = f.navigator.topRoute()->view();
    const qreal height = dialog->property("height").toReal();
    const qreal textHeight = body->property("implicitHeight").toReal();
    QVERIFY2(textHeight > 15, qPrintable(QString::number(textHeight)));
    if (capped) {
        QCOMPARE(height, windowHeight * 0.7);
        QVERIFY(scroll->height() < textHeight);
        QVERIFY(scroll->height() > height / 2);
        QCOMPARE(scroll->property("contentHeight").toReal(), textHeight);
    } else {
        // Header 36, gap 12, padding 20 on each side, and the whole text.
        QCOMPARE(height, 36 + 12 + 40 + textHeight);
        QCOMPARE(scroll->height(), textHeight);
    }
    f.save(QStringLiteral("detail_merav_description_")
           + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_').remove(','));
}

QTEST_MAIN(TstDetailViews)
#include "tst_detail_views.moc"
