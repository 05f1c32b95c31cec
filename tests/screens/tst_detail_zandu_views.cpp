// The landscape detail page under a real display at 1280x720: what each state shows and what
// each control calls (probed by objectName), the posters' User-Agent on a loopback image
// server, a key walk over the page, and screenshots of every state in build/screenshots.
#include "detail_support.h"
#include "fake_account_backends.h"
#include "fake_app_player.h"
#include "fake_platform.h"
#include "fake_services.h"
#include "player/player_manager.h"
#include "quick_fixture.h"
#include "screens/detail/detail_screen.h"
#include "screens/detail/detail_zandu_layout.h"
#include "source_provider_kit.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "temp_settings.h"
#include "test_http_server.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/kit/app_fonts.h"

#include <QBuffer>
#include <QPainter>
#include <QQuickItemGrabResult>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

QByteArray posterPng()
{
    QImage image(300, 420, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 300, 420);
    gradient.setColorAt(0, QColor(0x2A, 0x6F, 0x97));
    gradient.setColorAt(1, QColor(0xC0, 0x39, 0x2B));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QPoint(150, 210), 90, 90);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct ZanduFixture : DetailWindowFixture
{
    TestHttpServer images;
    NetImageProvider *provider = new NetImageProvider(QString()); // owned by the engine

    ZanduFixture()
    {
        fallbackMedia = FakeMedia{20min};
        mpvPlayers = false;
        engine.addImageProvider(QStringLiteral("net"), provider);
        images.route("/poster.png",
                     [](const RecordedRequest &) { return Reply::text(posterPng(), 200, "image/png"); });
        images.listen();
    }

    // Opens the page and lets the look-up, the preview and its first second run.
    QQuickItem *open(const VodModel &vod, qint64 ms = 2000)
    {
        context.openDetailScreen(QVariant::fromValue(vod), 0, 0);
        if (!QTest::qWaitFor([this] { return findItem(host(), QStringLiteral("detailZandu")) != nullptr; })
            || !waitForLookup())
            return nullptr;
        advance(ms);
        return findItem(host(), QStringLiteral("detailZandu"));
    }
    DetailScreenState *state() const
    {
        QQuickItem *page = findItem(host(), QStringLiteral("detailScreen"));
        return page ? page->findChild<DetailScreenState *>() : nullptr;
    }
    bool shown(const char *name) const
    {
        QQuickItem *i = item(QLatin1String(name));
        return i && i->isVisible();
    }
    VodModel title(int lines, int episodes, bool names = true) const
    {
        VodModel vod;
        vod.vodId = QStringLiteral("v1");
        vod.vodName = QStringLiteral("قەشقەر ھېكايىسى");
        vod.vodPic = images.url(QStringLiteral("/poster.png"));
        vod.sourceApiUrl = QStringLiteral("http://a/api");
        vod.sourceName = QStringLiteral("A");
        vod.year = QStringLiteral("2024");
        vod.area = QStringLiteral("شىنجاڭ");
        vod.typeName = QStringLiteral("تىياتىر");
        vod.remarks = QStringLiteral("HD");
        vod.desc = QStringLiteral(
            "<p>قەدىمىي شەھەرنىڭ <b>يېڭى</b> ھېكايىسى، بىر ئائىلىنىڭ ئۈچ ئەۋلاد ھاياتى.</p>");
        for (int l = 0; l < lines; ++l) {
            PlaySource line;
            line.name = l == 0 ? QStringLiteral("HLS") : QStringLiteral("زاپاس %1").arg(l);
            for (int i = 0; i < episodes; ++i)
                line.urls.append({names ? QStringLiteral("%1-قىسىم").arg(i + 1) : QString(),
                                  QStringLiteral("http://m/l%1e%2.m3u8").arg(l).arg(i)});
            vod.playUrls << line;
        }
        return vod;
    }
};

} // namespace

class TstDetailZanduViews : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void probes();
    void withoutEpisodes();
    void loadingAndFailed();
    void failureCoverAndToast();
    void focusedTilesStayInTheGrid_data();
    void focusedTilesStayInTheGrid();
    void bannerClearOfTheCards_data();
    void bannerClearOfTheCards();
    void keyWalk();
    void sourceTitle();
};

void TstDetailZanduViews::initTestCase()
{
    QVERIFY(useApplicationLook());
}

// What the page shows and what each control calls; the posters ask with "vorlutv".
void TstDetailZanduViews::probes()
{
    ZanduFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(1, 24, false)));
    QVERIFY(f.open(f.title(1, 0)));
    DetailScreenState *state = f.state();
    QVERIFY(state);

    QCOMPARE(f.text("detailZdBack", "label"), QStringLiteral("قايتىش"));
    QCOMPARE(f.text("detailZdTrailing", "title"), QStringLiteral("VorluTV"));
    QCOMPARE(f.text("detailZdTitle"), QStringLiteral("قەشقەر ھېكايىسى"));
    QCOMPARE(f.text("detailZdMeta"),
             QStringLiteral("\u20682024\u2069 · \u2068شىنجاڭ\u2069 · \u2068تىياتىر\u2069"));
    QCOMPARE(f.text("detailZdDescription"),
             QStringLiteral("قەدىمىي شەھەرنىڭ يېڭى ھېكايىسى، بىر ئائىلىنىڭ ئۈچ ئەۋلاد ھاياتى."));
    QCOMPARE(f.text("detailZdEpisodeHeader"), QStringLiteral("قىسىملار (24)："));
    QVERIFY(!f.shown("detailZdTabs")); // one play line: no tabs
    QVERIFY(f.shown("detailZdPreviewRemarks"));
    QVERIFY(f.shown("detailZdInfoRemarks"));
    QVERIFY(!f.shown("detailZdNoEpisodes"));
    QQuickItem *card0 = f.item("detailZdEpisode0");
    QVERIFY(card0);
    QList<QQuickItem *> labels;
    for (QQuickItem *child : card0->findChildren<QQuickItem *>()) {
        if (child->property("content").isValid())
            labels << child;
    }
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels[0]->property("content").toString(), QStringLiteral("1-قىسىم"));
    // The autofocused play button, the video of the preview.
    QCOMPARE(f.focusedName(), QStringLiteral("detailZdPlay"));
    {
        // Its ring shows against the page in either palette (white on the light page was lost).
        QQuickItem *ring = f.item("detailZdPlayRing");
        QVERIFY(ring);
        QTRY_VERIFY(ring->property("border").value<QObject *>()->property("color").value<QColor>().alpha()
                    == 255);
        const QColor ink = ring->property("border").value<QObject *>()->property("color").value<QColor>();
        const double ratio = contrastRatio(ink, f.palette.bg());
        QVERIFY2(
            ratio >= 3.0,
            qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), f.palette.bg().name()).arg(ratio)));
    }
    QVERIFY(f.shown("detailZdVideo"));
    QVERIFY(!f.shown("detailZdPreviewPoster"));
    QCOMPARE(f.players.size(), 1);
    QCOMPARE(f.text("detailZdPosition").isEmpty(), false);
    QCOMPARE(f.text("detailZdDuration"), QStringLiteral("20:00"));
    f.save(QStringLiteral("detail_zandu_shown_video_1280x720"));

    // The posters asked with the application's User-Agent; a plain net image does not.
    QTRY_VERIFY(f.images.requestCount("/poster.png") >= 1);
    for (const RecordedRequest &request : f.images.requests())
        QCOMPARE(request.header("User-Agent"), QByteArray("vorlutv"));
    f.images.clearLog();
    {
        QQuickImageResponse *plain
            = f.provider->requestImageResponse(f.images.url(QStringLiteral("/poster.png")), QSize(100, 0));
        QSignalSpy done(plain, &QQuickImageResponse::finished);
        QVERIFY(done.wait(5000));
        delete plain;
        QCOMPARE(f.images.requestCount("/poster.png"), 1);
        QVERIFY(f.images.lastRequest().header("User-Agent") != QByteArray("vorlutv"));
    }

    // The favourite button turns "ساقلاش" into "ساقلىغان" and back.
    QCOMPARE(f.text("detailZdFavoriteLabel"), QStringLiteral("ساقلاش"));
    QMetaObject::invokeMethod(f.item("detailZdFavorite"), "activated");
    f.advance(300);
    QCOMPARE(f.text("detailZdFavoriteLabel"), QStringLiteral("ساقلىغان"));
    QVERIFY(state->isFavorite());
    QMetaObject::invokeMethod(f.item("detailZdFavorite"), "activated");
    f.advance(300);
    QCOMPARE(f.text("detailZdFavoriteLabel"), QStringLiteral("ساقلاش"));

    // A card starts its episode and takes the accent.
    QMetaObject::invokeMethod(f.item("detailZdEpisode3"), "activated");
    f.advance(500);
    QCOMPARE(state->playback().currentEpisode(), 3);
    QCOMPARE(f.players[0]->commands().filter("open ").last(), QStringLiteral("open http://m/l0e3.m3u8"));
    QCOMPARE(f.item("detailZdEpisode3")->property("background").value<QColor>(), ZDPalette::accent());
    QVERIFY(f.item("detailZdEpisode0")->property("background").value<QColor>() != ZDPalette::accent());

    // "قويۇش" and the centre button hand the player to the full-screen page; meanwhile the
    // preview shows the poster. After it closes, a desktop's focus is back on the play button.
    for (const char *button : {"detailZdPlay", "detailZdFullscreen"}) {
        QVERIFY(f.item(button)->isEnabled());
        QMetaObject::invokeMethod(f.item(button), "activated");
        QTRY_VERIFY(state->inFullscreen());
        QTRY_COMPARE(f.navigator.topRoute()->name(), QStringLiteral("fullscreen_player"));
        f.advance(400);
        // The page below may be hidden by now: its bindings tell.
        QVERIFY(!f.item("detailZdVideo")->property("visible").toBool() || !state->zandu()->showVideo());
        QVERIFY(!state->zandu()->showVideo());
        if (qstrcmp(button, "detailZdPlay") == 0)
            f.save(QStringLiteral("detail_zandu_fullscreen_open_poster"), f.item("detailZandu"));
        f.navigator.pop();
        QTRY_VERIFY(!state->inFullscreen());
        f.advance(800);
        QTRY_COMPARE(f.focusedName(), QStringLiteral("detailZdPlay"));
    }
}

void TstDetailZanduViews::withoutEpisodes()
{
    ZanduFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    VodModel empty = f.title(0, 0);
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(empty));
    QVERIFY(f.open(empty));
    QVERIFY(f.shown("detailZdNoEpisodes"));
    QCOMPARE(f.text("detailZdNoEpisodes"), QStringLiteral("ۋاقتىنچە ئۇچۇر يوق"));
    QCOMPARE(f.text("detailZdEpisodeHeader"), QStringLiteral("قىسىملار (0)："));
    QVERIFY(!f.item("detailZdPlay")->isEnabled());
    QVERIFY(!f.item("detailZdFullscreen")->isEnabled());
    QVERIFY(f.players.isEmpty());
    QVERIFY(f.shown("detailZdPreviewPoster"));
    f.save(QStringLiteral("detail_zandu_no_episodes"));
}

void TstDetailZanduViews::loadingAndFailed()
{
    ZanduFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    auto pending = f.catalogue.detailReply.nextDeferred();
    QVERIFY(f.open(f.title(0, 0), 1200));
    QVERIFY(f.shown("detailZdLoading"));
    QVERIFY(!f.shown("detailZdSplit"));
    f.save(QStringLiteral("detail_zandu_loading"));
    pending->resolve(CatalogueResult<std::optional<VodModel>>::success(std::nullopt));
    f.advance(300);
    QVERIFY(f.shown("detailZdFailed"));
    QTRY_COMPARE(f.focusedName(), QStringLiteral("detailZdRetry"));
    f.save(QStringLiteral("detail_zandu_failed"));
    // The retry card looks again; a hit shows the title.
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(2, 8)));
    f.click(Qt::Key_Return);
    f.advance(1500);
    QVERIFY(f.shown("detailZdSplit"));
    QVERIFY(f.shown("detailZdTabs"));
    QCOMPARE(f.players.size(), 1);
    f.save(QStringLiteral("detail_zandu_two_lines"));
}

// A focused episode tile grows inside its grid (and the window), in either column at the
// edge: walked there by keys from the play button.
void TstDetailZanduViews::focusedTilesStayInTheGrid_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TstDetailZanduViews::focusedTilesStayInTheGrid()
{
    QFETCH(QSize, size);
    ZanduFixture f;
    QVERIFY(f.show());
    f.palette.setViewSize(QSizeF(size));
    f.window->resize(size);
    QTRY_COMPARE(f.window->size(), size);
    f.navigator.push(kitQml("PlainPage.qml"));
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(1, 12)));
    QVERIFY(f.open(f.title(1, 0)));
    QQuickItem *grid = f.item("detailZdEpisodes");
    QVERIFY(grid);
    const QRectF area = grid->mapRectToScene(QRectF(0, 0, grid->width(), grid->height()));
    const auto checkFocused = [&] {
        QQuickItem *tile = f.focused();
        QVERIFY(tile && tile->objectName().startsWith(QLatin1String("detailZdEpisode")));
        // The growth to its full 1.05, then a frame for its origin to be fitted.
        const auto grown = [tile] {
            qreal most = 0;
            for (QQuickItem *child : tile->childItems()) {
                if (child->width() > 0)
                    most = std::max(most, child->mapRectToScene(QRectF(0, 0, child->width(), 1)).width()
                                              / child->width());
            }
            return most;
        };
        QTRY_VERIFY2(grown() > 1.049, qPrintable(QString::number(grown())));
        QVERIFY(waitForFrame(f.window.get()));
        QRectF drawn = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
        for (QQuickItem *child : tile->childItems())
            drawn |= child->mapRectToScene(QRectF(0, 0, child->width(), child->height()));
        QVERIFY2(area.adjusted(-1, -1, 1, 1).contains(drawn),
                 qPrintable(tile->objectName() + QDebug::toString(drawn) + QDebug::toString(area)));
    };
    // Down into the cards, Right to the right-hand column, then Left across to the other end.
    for (int i = 0; i < 4 && !f.focusedName().startsWith(QLatin1String("detailZdEpisode")); ++i) {
        f.press(Qt::Key_Down);
    }
    for (int i = 0; i < 6; ++i) {
        f.press(Qt::Key_Right);
    }
    QCOMPARE(f.focusedName(), QStringLiteral("detailZdEpisode0"));
    checkFocused();
    for (int i = 0; i < 5; ++i) {
        f.press(Qt::Key_Left);
    }
    QCOMPARE(f.focusedName(), QStringLiteral("detailZdEpisode5"));
    checkFocused();
    f.press(Qt::Key_Down);
    checkFocused();
    f.save(QStringLiteral("detail_zandu_focused_tile_%1x%2").arg(size.width()).arg(size.height()));
}

// The next-episode banner lies over the preview, inside the window, clear of the title block
// (poster, title, meta line, the play and favourite buttons) and of the episode cards, the
// focused one among them, in the window sizes a landscape user has.
void TstDetailZanduViews::bannerClearOfTheCards_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("1280x720") << QSize(1280, 720);
    QTest::newRow("1920x1080") << QSize(1920, 1080);
}

void TstDetailZanduViews::bannerClearOfTheCards()
{
    QFETCH(QSize, size);
    ZanduFixture f;
    f.fallbackMedia = FakeMedia{2400s};
    QVERIFY(f.show());
    f.palette.setViewSize(QSizeF(size));
    f.window->resize(size);
    QTRY_COMPARE(f.window->size(), size);
    f.navigator.push(kitQml("PlainPage.qml"));
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(1, 6)));
    QVERIFY(f.open(f.title(1, 0), 1500));
    QCoro::waitFor(f.players.last()->seek(2394s));
    f.advance(1100);
    QTRY_VERIFY(findItem(f.host(), QStringLiteral("autoNextBox")));
    QVERIFY(settle(f.navigator, f.window.get())); // the banner laid out and drawn
    const auto sceneRect = [&](const char *name) {
        QQuickItem *item = findItem(f.host(), QLatin1String(name));
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    const QRectF banner = sceneRect("autoNextBox");
    QVERIFY(!banner.isEmpty());
    QVERIFY2(QRectF(QPointF(0, 0), QSizeF(size)).contains(banner), qPrintable(QDebug::toString(banner)));
    QVERIFY(sceneRect("detailZdPreview").contains(banner));
    for (const char *name : {"detailZdEpisodes", "detailZdTitle", "detailZdMeta", "detailZdInfoPoster",
                             "detailZdPlay", "detailZdFavorite", "detailZdFullscreen"}) {
        const QRectF other = sceneRect(name);
        QVERIFY2(!other.isEmpty(), name);
        QVERIFY2(!banner.intersects(other), name);
    }
    f.save(QStringLiteral("detail_zandu_autonext_banner_%1x%2").arg(size.width()).arg(size.height()));
}

void TstDetailZanduViews::failureCoverAndToast()
{
    ZanduFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    QCoro::waitFor(f.playHistory.save(1'200'000, 1, 600'000, QStringLiteral("http://a/api"),
                                      QStringLiteral("v1"), {}, {}));
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(1, 6)));
    QVERIFY(f.open(f.title(1, 0), 1500));
    QTRY_VERIFY(findItem(f.host(), QStringLiteral("detailResumeToast")));
    QCOMPARE(f.text("detailResumeToastText"), QStringLiteral("ئالدىنقى قېتىمدىن داۋاملاشتۇرۇلدى · 10:00"));
    QCOMPARE(f.state()->playback().currentEpisode(), 1);
    // Clear of the episode cards, the focused one among them.
    const auto sceneRect = [&](const char *name) {
        QQuickItem *item = findItem(f.host(), QLatin1String(name));
        return item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
    };
    const QRectF toast = sceneRect("detailResumeToastBox");
    QVERIFY(!toast.isEmpty());
    QVERIFY(!toast.intersects(sceneRect("detailZdEpisodes")));
    f.save(QStringLiteral("detail_zandu_resume_toast"));
    f.advance(3200);
    QTRY_VERIFY(!findItem(f.host(), QStringLiteral("detailResumeToast")));

    // A start that fails: the cover, no buttons (the ladder goes on by itself).
    f.fallbackMedia.error = QStringLiteral("HTTP 404 Not Found");
    f.players[0]->setFallback(f.fallbackMedia);
    QMetaObject::invokeMethod(f.item("detailZdEpisode4"), "activated");
    f.advance(4000);
    QTRY_VERIFY(f.state()->playback().playFailed());
    QVERIFY(f.shown("detailZdFailureCover"));
    QVERIFY(!f.shown("detailZdFullscreen"));
    f.save(QStringLiteral("detail_zandu_failure_cover"), f.item("detailZandu"));
}

// Arrows move by geometry between the controls, OK starts a card, Back closes the page.
void TstDetailZanduViews::keyWalk()
{
    ZanduFixture f;
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(2, 14)));
    QVERIFY(f.open(f.title(1, 0)));
    QCOMPARE(f.focusedName(), QStringLiteral("detailZdPlay"));
    QStringList walk;
    for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Left}) {
        f.press(key);
        walk << f.focusedName();
    }
    // Right to left: the favourite lies left of the play button, the preview right of the
    // panel; the cards run from the right.
    QCOMPARE(walk, (QStringList{"detailZdFavorite", "detailZdPlay", "detailZdFullscreen", "detailZdEpisode1",
                                "detailZdEpisode7", "detailZdEpisode8"}));
    f.click(Qt::Key_Return);
    f.advance(500);
    QCOMPARE(f.state()->playback().currentEpisode(), 8);
    QCOMPARE(f.item("detailZdEpisode8")->property("background").value<QColor>(), ZDPalette::accent());
    // Up from the first row reaches the play-line tabs.
    for (int i = 0; i < 3 && !f.focusedName().startsWith(QLatin1String("detailZdTab")); ++i) {
        f.press(Qt::Key_Up);
    }
    QVERIFY2(f.focusedName().startsWith(QLatin1String("detailZdTab")), qPrintable(f.focusedName()));
    const int tab = f.focusedName().mid(int(qstrlen("detailZdTab"))).toInt();
    f.click(Qt::Key_Return); // the focused tab's line
    f.advance(500);
    QCOMPARE(f.state()->playback().playLineIndex(), tab);
    f.save(QStringLiteral("detail_zandu_key_walk"));
    f.click(Qt::Key_Escape);
    QTRY_COMPARE(f.navigator.topRoute()->name(), QStringLiteral("PlainPage"));
    QTRY_COMPARE(f.players[0]->commands().last(), QStringLiteral("dispose"));
}

// The top bar's title is the selected source's name.
void TstDetailZanduViews::sourceTitle()
{
    ZanduFixture f;
    SourceProviderKit kit(*f.settings, f.clock);
    SourceModel source;
    source.key = QStringLiteral("k1");
    source.name = QStringLiteral("Demo مەنبە");
    source.api = QStringLiteral("http://a/api");
    QVERIFY(kit.load({source}));
    f.context.sources = &kit.provider();
    QVERIFY(f.show());
    f.navigator.push(kitQml("PlainPage.qml"));
    f.catalogue.detailReply.always(CatalogueResult<std::optional<VodModel>>::success(f.title(1, 1)));
    QVERIFY(f.open(f.title(1, 0)));
    QCOMPARE(f.text("detailZdTrailing", "title"), QStringLiteral("Demo مەنبە"));
    f.save(QStringLiteral("detail_zandu_one_line"));
    f.navigator.reset();
}

QTEST_MAIN(TstDetailZanduViews)
#include "tst_detail_zandu_views.moc"
