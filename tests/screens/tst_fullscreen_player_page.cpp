// The full-screen player page in a real window over a real libmpv player: screenshots in both
// layouts (controls, badge, size label and colour bars; seek overlay; volume indicator; error
// view), a pixel probe per fit, a walk by keys that ends back on the detail picture, a −10 s
// key seek that lands, and auto-next once near the end of an 8 s HLS episode. Screenshots land
// in build/screenshots for a look.
#include "media_fixtures.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "quick_fixture.h"
#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "widgets/kit/app_fonts.h"

#include <QDir>
#include <QTemporaryDir>
#include <clocale>

Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

using namespace vorlu;
using namespace vorlu::test;
using namespace std::chrono_literals;

namespace {

MpvPlayerOptions withPicture()
{
    MpvPlayerOptions o;
    o.extraOptions = {{"ao", "null"}};
    return o;
}

bool near(QColor actual, QColor expected, int tolerance = 70)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
           && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

qint64 positionMs(MpvPlayer &player)
{
    return QCoro::waitFor(player.position()).count() / 1000;
}

} // namespace

class TestFullscreenPlayerPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void screenshots_data();
    void screenshots();
    void fitsDrawOtherRectangles();
    void keyWalkEndsOnTheDetailPicture();
    void autoNextOnceNearTheEnd();
    void settingsSheetWalk_data();
    void settingsSheetWalk();
    void replayAndRefreshRestartFromZero();

private:
    // Opens the detail stand-in and the page over it; the player plays `file`.
    FullscreenPlayerPageState *openOver(const QString &file, FullscreenPlayerPage config = {});
    // The window once it has drawn what changed (frames swapped after an update request; with
    // `newPicture`, after the page's video drew new frames too), with its texts' contrast checked.
    QImage shot(bool newPicture = true);
    bool framesSwapped(int count = 2);
    void save(const QImage &image, const QString &name);

    QTemporaryDir m_dir;
    QString m_clip;
    std::unique_ptr<KitFixture> m_f;
    std::shared_ptr<MpvPlayer> m_player;
    Route *m_route = nullptr;
};

void TestFullscreenPlayerPage::initTestCase()
{
    QVERIFY(useApplicationLook());
    m_clip = m_dir.filePath("pattern60.mp4");
    QVERIFY(makeMp4(m_clip, 60));
}

void TestFullscreenPlayerPage::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
    m_f = std::make_unique<KitFixture>();
    QVERIFY(m_f->show());
    m_f->navigator.setTransitionsEnabled(false);
    m_player = std::make_shared<MpvPlayer>(withPicture());
}

void TestFullscreenPlayerPage::cleanup()
{
    m_f.reset();
    if (m_player)
        QCoro::waitFor(m_player->dispose());
    m_player.reset();
}

FullscreenPlayerPageState *TestFullscreenPlayerPage::openOver(const QString &file,
                                                              FullscreenPlayerPage config)
{
    m_f->navigator.push(kitQml("DetailStandIn.qml"),
                        {{QStringLiteral("player"), QVariant::fromValue<QObject *>(m_player.get())}});
    QCoro::waitFor(m_player->open(file));
    config.player = m_player;
    config.url = file;
    m_route = openFullscreenPlayerPage(m_f->context, std::move(config));
    if (!m_route)
        return nullptr;
    m_f->clock.advance(250); // the start-up steps (+100 ms, +200 ms)
    auto *page = qobject_cast<QQuickItem *>(m_route->view());
    return page ? page->property("pageState").value<FullscreenPlayerPageState *>() : nullptr;
}

bool TestFullscreenPlayerPage::framesSwapped(int count)
{
    QQuickWindow *window = m_f->window.get();
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    return QTest::qWaitFor(
        [&] {
            if (swapped.size() < count)
                window->update();
            return swapped.size() >= count;
        },
        5'000);
}

QImage TestFullscreenPlayerPage::shot(bool newPicture)
{
    QImage image;
    if (newPicture) {
        auto *video = qobject_cast<MpvVideoItem *>(findItem(m_f->host(), QStringLiteral("fullscreenVideo")));
        const int drawn = video ? video->framesDrawn() : 0;
        // One frame may be under way at the old size: the next one is drawn after the change.
        const bool drew = QTest::qWaitFor([&] { return video && video->framesDrawn() > drawn + 1; }, 5'000);
        if (!QTest::qVerify(drew, "framesDrawn()", "no new video frame", __FILE__, __LINE__))
            return image;
    }
    if (!QTest::qVerify(framesSwapped(), "framesSwapped()", "no frame drawn", __FILE__, __LINE__))
        return image;
    CHECK_TEXT_CONTRAST(m_f->window.get(), &image);
    return image;
}

void TestFullscreenPlayerPage::save(const QImage &image, const QString &name)
{
    const QString dir = QStringLiteral(SCREENSHOT_DIR);
    QDir().mkpath(dir);
    QVERIFY(image.save(screenshotPath(dir, name)));
}

void TestFullscreenPlayerPage::screenshots_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("zandu") << QSize(1280, 720);
    QTest::newRow("merav") << QSize(540, 960);
}

// Controls with badge, size label and the pattern; then the seek overlay, the volume and the
// brightness indicators and, over a file that fails, the error view.
void TestFullscreenPlayerPage::screenshots()
{
    QFETCH(QSize, size);
    m_f->window->resize(size);
    auto *state = openOver(m_clip, {.titleText = QStringLiteral("Demo · 1-قىسىم")});
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->playing(), 5'000);
    QTRY_COMPARE(state->sizeText(), QStringLiteral("320x240"));
    QTRY_VERIFY_WITH_TIMEOUT(state->positionMs() >= 1000, 5'000); // the bar shows a time
    auto *video = qobject_cast<MpvVideoItem *>(findItem(m_f->host(), QStringLiteral("fullscreenVideo")));
    QVERIFY(video);
    QTRY_VERIFY(video->framesDrawn() > 0);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    QImage picture = shot();
    save(picture, QStringLiteral("fullscreen_controls_") + tag);
    QCOMPARE(state->resolutionLabel(), QStringLiteral("320x240"));
    QVERIFY(findItem(m_f->host(), QStringLiteral("badge"))->isVisible());
    QVERIFY(findItem(m_f->host(), QStringLiteral("sizeRow"))->isVisible());
    // The picture's centre shows the pattern, not black.
    QVERIFY(!near(picture.pixelColor(size.width() / 2, size.height() / 2 - 60), Qt::black, 20));

    m_f->click(Qt::Key_Left);
    picture = shot();
    save(picture, QStringLiteral("fullscreen_seek_") + tag);
    QVERIFY(findItem(m_f->host(), QStringLiteral("seekOverlay"))->isVisible());
    m_f->clock.advance(1200);

    m_f->click(Qt::Key_Down);
    picture = shot();
    save(picture, QStringLiteral("fullscreen_volume_") + tag);
    QVERIFY(findItem(m_f->host(), QStringLiteral("volumeIndicator"))->isVisible());
    QCOMPARE(state->volumeText(), QStringLiteral("90%"));

    // The brightness indicator at the right edge keeps clear of the side buttons beside it.
    state->adjustBrightness(-0.03);
    picture = shot();
    save(picture, QStringLiteral("fullscreen_brightness_") + tag);
    QQuickItem *brightness = findItem(m_f->host(), QStringLiteral("brightnessIndicator"));
    QVERIFY(brightness->isVisible());
    QVERIFY(findItem(m_f->host(), QStringLiteral("controls"))->isVisible());
    const QRectF box = brightness->mapRectToScene(brightness->boundingRect());
    QVERIFY2(box.right() > size.width() * 0.75, "at the right edge");
    for (const char *name : {"side_shrink", "side_settings"}) {
        QQuickItem *side = findItem(m_f->host(), QString::fromLatin1(name));
        QVERIFY(side);
        const QRectF button = side->mapRectToScene(side->boundingRect());
        QVERIFY2(!box.intersects(button), name);
    }
    m_f->clock.advance(2000);

    // A file that fails: the error view 1200 ms after the error.
    QSignalSpy errors(m_player.get(), &AppPlayer::errorOccurred);
    QCoro::waitFor(m_player->open(m_dir.filePath("missing.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(!state->playing() && !state->buffering() && !errors.isEmpty(), 5'000);
    m_f->clock.advance(1200);
    QTRY_VERIFY(state->errorVisible());
    picture = shot(false); // the picture stopped
    save(picture, QStringLiteral("fullscreen_error_") + tag);
    QVERIFY(findItem(m_f->host(), QStringLiteral("errorView"))->isVisible());
}

// Each fit set on the state draws the picture in another rectangle.
void TestFullscreenPlayerPage::fitsDrawOtherRectangles()
{
    auto *state = openOver(m_clip);
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->playing(), 5'000);
    QTRY_COMPARE(state->sizeText(), QStringLiteral("320x240"));
    if (state->controlsVisible())
        state->tapScreen(); // the controls go
    QTRY_VERIFY(!findItem(m_f->host(), QStringLiteral("controls"))->isVisible());
    auto *video = qobject_cast<MpvVideoItem *>(findItem(m_f->host(), QStringLiteral("fullscreenVideo")));
    QVERIFY(video);
    QList<QRectF> rects;
    QList<QImage> shots;
    for (int fit : {0, 1, 2}) {
        const int drawn = video->framesDrawn();
        state->sheet()->setFitIndex(fit);
        rects << video->pictureRect();
        QTRY_VERIFY(video->framesDrawn() > drawn + 1); // a picture in the new rectangle
        shots << shot();
        save(shots.last(), QStringLiteral("fullscreen_fit_%1").arg(fit));
    }
    QCOMPARE(rects[0], QRectF(160, 0, 960, 720));   // contain: bars left and right
    QCOMPARE(rects[1], QRectF(0, -120, 1280, 960)); // cover: cropped top and bottom
    QCOMPARE(rects[2], QRectF(0, 0, 1280, 720));    // fill: stretched
    QVERIFY(near(shots[0].pixelColor(80, 360), Qt::black, 20));
    QVERIFY(near(shots[1].pixelColor(10, 360), QColor(255, 255, 0)));
    QVERIFY(!near(shots[1].pixelColor(640, 6), QColor(0, 255, 0)));
    QVERIFY(near(shots[2].pixelColor(640, 6), QColor(0, 255, 0)));
    // The one view was kept: nothing rebuilt.
    QCOMPARE(qobject_cast<MpvVideoItem *>(findItem(m_f->host(), QStringLiteral("fullscreenVideo"))), video);
}

// Right ×3 → "+30" then one seek; a −10 s key seek lands within ±0.5 s; Up/Down volume;
// Return and Space toggle; Escape closes the page and the detail picture plays on.
void TestFullscreenPlayerPage::keyWalkEndsOnTheDetailPicture()
{
    auto *state = openOver(m_clip);
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->playing() && state->position() > 500ms, 5'000);
    auto *detailVideo = qobject_cast<MpvVideoItem *>(findItem(m_f->host(), QStringLiteral("detailVideo")));
    QVERIFY(detailVideo);
    QVERIFY(framesSwapped()); // the page drawn over the detail picture
    const int detailFrames = detailVideo->framesDrawn();

    m_f->click(Qt::Key_Return); // pause, so the arithmetic below holds
    QTRY_VERIFY(!state->playing());
    // The last position report of the pause has reached the player's page: what it shows is
    // what libmpv holds.
    const auto mpvMs = [this] {
        return qRound64(m_player->core()->propertyString("time-pos").value_or(QString()).toDouble() * 1000);
    };
    QTRY_VERIFY(qAbs(state->positionMs() - mpvMs()) <= 1);
    const qint64 start = positionMs(*m_player);
    for (int i = 0; i < 3; ++i) {
        m_f->click(Qt::Key_Right);
        m_f->clock.advance(100);
    }
    QCOMPARE(state->seekText(), QStringLiteral("+30 سېكۇنت"));
    QVERIFY(state->pendingSeek().has_value());
    QCOMPARE(positionMs(*m_player), start); // nothing sought yet
    m_f->clock.advance(500);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(positionMs(*m_player) - (start + 30'000)) <= 500, 5'000);
    m_f->clock.advance(600);

    const qint64 before = positionMs(*m_player);
    m_f->click(Qt::Key_Left);
    m_f->clock.advance(600);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(positionMs(*m_player) - (before - 10'000)) <= 500, 5'000);
    QVERIFY(detailVideo->framesDrawn() - detailFrames <= 1); // hidden under the page

    m_f->click(Qt::Key_Up);
    QCOMPARE(state->volume(), 1.0);
    m_f->click(Qt::Key_Down);
    m_f->click(Qt::Key_Down);
    QCOMPARE(state->volumeText(), QStringLiteral("80%"));
    QTRY_COMPARE(m_player->core()->propertyString("volume").value_or(QString()).toDouble(), 80.0);

    m_f->click(Qt::Key_Space);
    QTRY_VERIFY(state->playing());
    m_f->click(Qt::Key_Return);
    QTRY_VERIFY(!state->playing());
    m_f->click(Qt::Key_Space);
    QTRY_VERIFY(state->playing());

    QPointer<FullscreenPlayerPageState> alive(state);
    m_f->click(Qt::Key_Escape);
    QTRY_VERIFY(alive.isNull() || !alive->isShown());
    QTRY_COMPARE(m_f->navigator.depth(), 1);
    const qint64 after = positionMs(*m_player);
    const int framesAfter = detailVideo->framesDrawn();
    // Plays on (not a TV), in the detail picture.
    QTRY_VERIFY(positionMs(*m_player) > after && detailVideo->framesDrawn() > framesAfter + 5);
    save(m_f->window->grabWindow(), QStringLiteral("fullscreen_back_on_detail"));
}

void TestFullscreenPlayerPage::autoNextOnceNearTheEnd()
{
    int asked = 0;
    FullscreenPlayerPage config;
    config.onAutoNext = [&asked] { ++asked; };
    auto *state = openOver(mediaFixture(QStringLiteral("hls/ep1.m3u8")), config);
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->duration() > 7s, 10'000);
    QCoro::waitFor(m_player->seek(5s));
    QTRY_VERIFY_WITH_TIMEOUT(state->autoNextLatched(), 10'000);
    // To the end and past it.
    QTRY_VERIFY_WITH_TIMEOUT(!state->playing() && state->position() >= state->duration(), 10'000);
    QCOMPARE(asked, 1);
}

void TestFullscreenPlayerPage::settingsSheetWalk_data()
{
    screenshots_data();
}

// "设置" by pointer (the page takes every arrow, so the remote cannot reach it); the selected
// rate chip has the focus; arrows and Return pick 1.5x and the rate stream reports it; Escape
// closes the sheet, then the page, and the detail picture plays on.
void TestFullscreenPlayerPage::settingsSheetWalk()
{
    QFETCH(QSize, size);
    m_f->window->resize(size);
    auto *state = openOver(m_clip);
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(state->playing(), 5'000);
    QVERIFY(framesSwapped()); // the side buttons laid out and drawn
    QQuickItem *scene = m_f->window->contentItem();
    QQuickItem *button = findItem(scene, QStringLiteral("side_settings"));
    QVERIFY(button);
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    QTest::mouseClick(m_f->window.get(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(state->sheet()->isOpen());
    QQuickItem *slow = nullptr;
    QQuickItem *normal = nullptr;
    QQuickItem *fast = nullptr;
    QTRY_VERIFY((normal = findItem(scene, QStringLiteral("rate_1.0x"))) && normal->hasActiveFocus());
    slow = findItem(scene, QStringLiteral("rate_0.5x"));
    fast = findItem(scene, QStringLiteral("rate_1.5x"));
    QVERIFY(slow && fast);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    save(shot(), QStringLiteral("fullscreen_sheet_") + tag);
    // The sheet reads right to left: 1.5x lies on the left of 1.0x.
    const bool fastOnLeft = fast->mapToScene(QPointF()).x() < normal->mapToScene(QPointF()).x();
    QVERIFY(fastOnLeft);
    // Every row starts at the reading start: the first chip of each ends at the same right edge.
    const auto rightEdge = [&](const char *name) {
        QQuickItem *chip = findItem(scene, QLatin1String(name));
        return chip ? chip->mapToScene(QPointF(chip->width(), 0)).x() : -1.0;
    };
    const qreal start = rightEdge("rate_0.5x");
    QVERIFY(start > size.width() / 2);
    for (const char *first : {"fitChip", "introChip", "engine_0", "replayChip"})
        QVERIFY2(qAbs(rightEdge(first) - start) < 1, first);
    m_f->click(Qt::Key_Left);
    QTRY_VERIFY(fast->hasActiveFocus());
    m_f->click(Qt::Key_Return);
    QTRY_COMPARE(state->sheet()->rate(), 1.5);
    QCOMPARE(state->sheet()->selectedRateIndex(), 2);
    QTRY_COMPARE(m_player->core()->propertyString("speed").value_or(QString()).toDouble(), 1.5);
    QVERIFY(state->sheet()->isOpen()); // a rate keeps the sheet open
    save(shot(), QStringLiteral("fullscreen_sheet_rate_") + tag);

    m_f->click(Qt::Key_Escape);
    QTRY_VERIFY(!state->sheet()->isOpen());
    QVERIFY(state->isShown());
    // The sheet's exit is over: its chips are gone.
    QTRY_VERIFY(!(fast = findItem(scene, QStringLiteral("rate_1.5x"))) || !fast->isVisible());
    m_f->click(Qt::Key_Escape);
    QTRY_COMPARE(m_f->navigator.depth(), 1);
    auto *detailVideo = qobject_cast<MpvVideoItem *>(findItem(m_f->host(), QStringLiteral("detailVideo")));
    QVERIFY(detailVideo);
    const qint64 after = positionMs(*m_player);
    const int frames = detailVideo->framesDrawn();
    QTRY_VERIFY(positionMs(*m_player) > after && detailVideo->framesDrawn() > frames + 5);
}

// Replay and refresh (catch-up: no onRefresh, the page's url) both restart from 0 and close
// the sheet.
void TestFullscreenPlayerPage::replayAndRefreshRestartFromZero()
{
    auto *state = openOver(m_clip);
    QVERIFY(state);
    QTRY_VERIFY_WITH_TIMEOUT(positionMs(*m_player) > 2'000, 8'000);
    state->sheet()->show();
    QTRY_VERIFY(state->sheet()->isOpen());
    QCoro::waitFor(state->sheet()->replayNow());
    QTRY_VERIFY_WITH_TIMEOUT(positionMs(*m_player) < 1'000, 5'000);
    QVERIFY(!state->sheet()->isOpen());
    QTRY_VERIFY_WITH_TIMEOUT(positionMs(*m_player) > 2'000, 8'000);
    state->sheet()->show();
    QTRY_VERIFY(state->sheet()->isOpen());
    QCoro::waitFor(state->sheet()->refreshNow());
    QTRY_VERIFY_WITH_TIMEOUT(positionMs(*m_player) < 1'000, 5'000);
    QVERIFY(!state->sheet()->isOpen());
    QVERIFY(state->isShown());
    QTRY_VERIFY_WITH_TIMEOUT(state->playing(), 5'000);
}

int main(int argc, char **argv)
{
    prepareVideoOutput();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestFullscreenPlayerPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fullscreen_player_page.moc"
