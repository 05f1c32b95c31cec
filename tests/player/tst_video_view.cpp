// The video view under a real X display: libmpv's OpenGL render API drawing a test pattern,
// a file opened before any view, the hand-over of one player between two views, the three
// fits (screenshots saved next to the test binary), dispose with a view attached, hidden
// views (no frames drawn, the player plays on), and every frame of a clip with numbered
// frames shown in turn when several arrive within one interface frame. The suite runs it in
// the threaded and in the basic render loop.
#include "frame_code_reader.h"
#include "media_fixtures.h"

#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "wait_frames.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <clocale>
#include <set>

#include <qcorotask.h>

using namespace vorlu;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

MpvPlayerOptions withPicture()
{
    MpvPlayerOptions o;
    o.extraOptions = {{"ao", "null"}, {"loop-file", "inf"}};
    return o;
}

bool near(QColor actual, QColor expected, int tolerance = 70)
{
    return qAbs(actual.red() - expected.red()) <= tolerance
           && qAbs(actual.green() - expected.green()) <= tolerance
           && qAbs(actual.blue() - expected.blue()) <= tolerance;
}

QString describe(QColor c)
{
    return QStringLiteral("rgb(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue());
}

// The numbered clip: each frame shows its number across the picture as blocks of kCodeBlock
// pixels, lowest bit first, then one always white and one always black block (the threshold).
constexpr int kCodeBits = 8;
constexpr int kCodeBlock = 32;

bool makeNumberedClip(const QString &path)
{
    const QString code
        = QStringLiteral("color=c=black:s=%1x%2:r=24:d=6,format=gray,"
                         "geq=lum='if(lt(floor(X/%3),%4),if(bitand(N,pow(2,floor(X/%3))),235,16),"
                         "if(eq(floor(X/%3),%4),235,16))'")
              .arg(kWidth)
              .arg(kHeight)
              .arg(kCodeBlock)
              .arg(kCodeBits);
    return test::runFfmpeg({"-f", "lavfi", "-i", code, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                            "yuv420p", "-g", "24", path});
}

} // namespace

class TestVideoView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void openBeforeViewThenHandOver();
    void fits_data();
    void fits();
    void disposeWithViewAttached();
    void hiddenViewDrawsNothing();
    void onlyViewHiddenStillLoadsAndPlays();
    void framesShownInTurn_data();
    void framesShownInTurn();

private:
    QImage grab() { return m_window->grabWindow(); }
    // Waits until the view's centre shows the pattern (not black).
    bool waitForPicture();
    void save(const QImage &image, const QString &name);

    QTemporaryDir m_dir;
    QString m_clip;
    QString m_numbered;
    std::unique_ptr<QQuickWindow> m_window;
    QQmlEngine m_engine;
};

void TestVideoView::initTestCase()
{
    QCOMPARE(QQuickWindow::graphicsApi(), QSGRendererInterface::OpenGL);
    m_clip = m_dir.filePath("pattern.mp4");
    QVERIFY(test::makeMp4(m_clip, 4));
    m_numbered = m_dir.filePath("numbered.mp4");
    QVERIFY(makeNumberedClip(m_numbered));
    qmlRegisterType<MpvVideoItem>("Vorlu.Test", 1, 0, "MpvVideoItem");
}

void TestVideoView::init()
{
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 15'000);
    m_window = std::make_unique<QQuickWindow>();
    m_window->setColor(Qt::darkGray);
    m_window->resize(kWidth, kHeight);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

bool TestVideoView::waitForPicture()
{
    return QTest::qWaitFor(
        [this] {
            const QColor c = grab().pixelColor(kWidth / 2, kHeight / 2);
            return !near(c, Qt::black, 20) && !near(c, Qt::darkGray, 5);
        },
        5000);
}

void TestVideoView::save(const QImage &image, const QString &name)
{
    const QString path = QCoreApplication::applicationDirPath() + "/" + name + ".png";
    QVERIFY(image.save(path));
    qInfo("screenshot: %s", qPrintable(path));
}

// libmpv plays a file loaded before a render context without picture: the load waits for
// the first view. The detail page and the full-screen page then hand the player over.
void TestVideoView::openBeforeViewThenHandOver()
{
    MpvPlayer player(withPicture());
    QSignalSpy positions(&player, &AppPlayer::positionChanged);
    QCoro::waitFor(player.open(m_clip));
    // Nothing loads before a view exists: an absence, so real time is under test.
    QTest::qWait(400);
    QVERIFY(positions.isEmpty());

    std::unique_ptr<QQuickItem> first(player.buildVideoWidget(VideoFit::Contain, m_window->contentItem()));
    first->setSize(QSizeF(kWidth, kHeight));
    QVERIFY(waitForPicture());
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 5'000);
    save(grab(), "video_view_first");

    // Hand over to a second view made in QML, then back to a new first view.
    first.reset();
    QQmlComponent component(&m_engine);
    component.setData("import Vorlu.Test\nMpvVideoItem { width: 640; height: 360; fit: 2 }", QUrl());
    std::unique_ptr<QObject> second(component.create());
    QVERIFY2(second, qPrintable(component.errorString()));
    auto *secondItem = qobject_cast<MpvVideoItem *>(second.get());
    secondItem->setSource(&player);
    secondItem->setParentItem(m_window->contentItem());
    QVERIFY(waitForPicture());
    const qint64 before = player.core() ? QCoro::waitFor(player.position()).count() : 0;
    QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(player.position()).count() != before, 3'000); // still playing
    save(grab(), "video_view_second");

    second.reset();
    std::unique_ptr<QQuickItem> again(player.buildVideoWidget(VideoFit::Contain, m_window->contentItem()));
    again->setSize(QSizeF(kWidth, kHeight));
    QVERIFY(waitForPicture());
    // The whole picture, not only its middle: the top band comes in by the next frames at the latest
    // (a two-core machine once showed the middle drawn before it).
    QTRY_VERIFY_WITH_TIMEOUT(near(grab().pixelColor(320, 12), QColor(0, 255, 0)), 3'000);
}

// Contain: bars left and right; cover: no bars, top and bottom bands cropped; fill: no bars,
// every band visible. The pattern is 4:3 in a 16:9 view.
void TestVideoView::fits_data()
{
    QTest::addColumn<int>("fit");
    QTest::addColumn<QList<QPoint>>("points");
    QTest::addColumn<QList<QColor>>("colours");
    QTest::addColumn<QList<bool>>("match");
    const QColor black(0, 0, 0), yellow(255, 255, 0), lime(0, 255, 0), blue(0, 0, 255), magenta(255, 0, 255);
    QTest::newRow("contain") << int(VideoFit::Contain) << QList<QPoint>{{40, 180},  {600, 180}, {92, 180},
                                                                        {548, 180}, {320, 12},  {320, 348}}
                             << QList<QColor>{black, black, yellow, magenta, lime, blue}
                             << QList<bool>{true, true, true, true, true, true};
    QTest::newRow("cover") << int(VideoFit::Cover)
                           << QList<QPoint>{{10, 180}, {630, 180}, {260, 5}, {260, 355}}
                           << QList<QColor>{yellow, magenta, lime, blue}
                           << QList<bool>{true, true, false, false};
    QTest::newRow("fill") << int(VideoFit::Fill)
                          << QList<QPoint>{{10, 180}, {630, 180}, {320, 12}, {320, 348}}
                          << QList<QColor>{yellow, magenta, lime, blue}
                          << QList<bool>{true, true, true, true};
}

void TestVideoView::fits()
{
    QFETCH(int, fit);
    QFETCH(QList<QPoint>, points);
    QFETCH(QList<QColor>, colours);
    QFETCH(QList<bool>, match);
    MpvPlayer player(withPicture());
    std::unique_ptr<QQuickItem> view(player.buildVideoWidget(VideoFit(fit), m_window->contentItem()));
    view->setSize(QSizeF(kWidth, kHeight));
    QCoro::waitFor(player.open(m_clip));
    QVERIFY(waitForPicture());
    QTRY_VERIFY(player.core()->videoSize() == QSize(320, 240));
    WAIT_FRAMES(m_window.get(), 3);
    const QImage image = grab();
    save(image, QStringLiteral("video_fit_%1").arg(QTest::currentDataTag()));
    for (int i = 0; i < points.size(); ++i) {
        const QColor c = image.pixelColor(points[i]);
        QVERIFY2(near(c, colours[i]) == match[i],
                 qPrintable(
                     QStringLiteral("at %1,%2: %3").arg(points[i].x()).arg(points[i].y()).arg(describe(c))));
    }
}

// The render context is freed on the render thread before libmpv goes; the view turns black.
void TestVideoView::disposeWithViewAttached()
{
    auto player = std::make_shared<MpvPlayer>(withPicture());
    std::unique_ptr<QQuickItem> view(player->buildVideoWidget(VideoFit::Contain, m_window->contentItem()));
    view->setSize(QSizeF(kWidth, kHeight));
    QCoro::waitFor(player->open(m_clip));
    QVERIFY(waitForPicture());
    QCoro::waitFor(player->dispose());
    QTRY_COMPARE_WITH_TIMEOUT(MpvCore::liveHandles(), 0, 10'000);
    view->update();
    QTRY_VERIFY(near(grab().pixelColor(kWidth / 2, kHeight / 2), Qt::black, 10));
}

// One playing player in a shown and a hidden view: the hidden one draws no frame once hidden
// (the detail picture under the full-screen page), the shown one goes on.
void TestVideoView::hiddenViewDrawsNothing()
{
    MpvPlayer player(withPicture());
    std::unique_ptr<QQuickItem> below(player.buildVideoWidget(VideoFit::Contain, m_window->contentItem()));
    std::unique_ptr<QQuickItem> above(player.buildVideoWidget(VideoFit::Contain, m_window->contentItem()));
    below->setSize(QSizeF(kWidth, kHeight));
    above->setSize(QSizeF(kWidth, kHeight));
    QCoro::waitFor(player.open(m_clip));
    QVERIFY(waitForPicture());
    auto *hidden = static_cast<MpvVideoItem *>(below.get());
    auto *shown = static_cast<MpvVideoItem *>(above.get());
    QTRY_VERIFY(hidden->framesDrawn() > 0);
    hidden->setVisible(false);
    WAIT_FRAMES(m_window.get(), 3);
    const int hiddenBefore = hidden->framesDrawn();
    const int shownBefore = shown->framesDrawn();
    QTRY_VERIFY_WITH_TIMEOUT(shown->framesDrawn() >= shownBefore + 10, 10'000);
    QCOMPARE(hidden->framesDrawn(), hiddenBefore);
    // Shown again, it draws again.
    hidden->setVisible(true);
    QTRY_VERIFY(hidden->framesDrawn() > hiddenBefore);
}

// A player whose only view is hidden from the start still gets its render context, so the
// load waiting for it goes on, and plays at its own pace without a frame drawn.
void TestVideoView::onlyViewHiddenStillLoadsAndPlays()
{
    MpvPlayer player(withPicture());
    auto *container = new QQuickItem(m_window->contentItem());
    container->setVisible(false); // an ancestor hides it
    std::unique_ptr<QQuickItem> view(player.buildVideoWidget(VideoFit::Contain, container));
    view->setSize(QSizeF(kWidth, kHeight));
    QSignalSpy positions(&player, &AppPlayer::positionChanged);
    QCoro::waitFor(player.open(m_clip));
    QTRY_VERIFY_WITH_TIMEOUT(!positions.isEmpty(), 5'000);
    const qint64 start = QCoro::waitFor(player.position()).count();
    const auto played = [&] { return QCoro::waitFor(player.position()).count() - start; };
    QTRY_VERIFY_WITH_TIMEOUT(played() >= 1'000'000 || played() < 0, 10'000); // < 0: looped
    QCOMPARE(static_cast<MpvVideoItem *>(view.get())->framesDrawn(), 0);
    view.reset();
    delete container;
}

// Frames that libmpv hands over faster than the interface draws (here: while the interface
// thread is held, frame by frame) are each shown, one interface frame apart, up to the newest:
// no frame between the first and the last one the view shows is left out.
void TestVideoView::framesShownInTurn_data()
{
    QTest::addColumn<int>("steps");
    QTest::newRow("two frames within one interface frame") << 2;
}

void TestVideoView::framesShownInTurn()
{
    QFETCH(int, steps);
    MpvPlayer player(withPicture());
    std::unique_ptr<QQuickItem> view(player.buildVideoWidget(VideoFit::Fill, m_window->contentItem()));
    view->setSize(QSizeF(kWidth, kHeight));
    auto *video = static_cast<MpvVideoItem *>(view.get());
    test::FrameCodeReader numbers(m_window.get(),
                                  {0, kHeight / 2 - kCodeBlock / 2, kCodeBlock, kCodeBits, 100});
    QCoro::waitFor(player.open(m_numbered));
    QCoro::waitFor(player.pause());
    QTRY_VERIFY_WITH_TIMEOUT(video->rendersOffFrame(), 5'000);
    QTRY_VERIFY_WITH_TIMEOUT(!QCoro::waitFor(player.isPlaying()), 5'000);
    const std::shared_ptr<MpvRenderShare> share = player.core()->renderShare();
    // Paused on a frame that the view shows, nothing newer waiting.
    int shown = -1;
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (!test::waitForFrames(m_window.get(), 2))
                return false;
            const QList<int> seen = numbers.take();
            shown = seen.isEmpty() ? -1 : seen.last();
            return seen.size() >= 2 && seen.first() >= 0 && seen.first() == seen.last();
        },
        10'000));

    // The interface thread handles no event now, so no interface frame begins: libmpv steps
    // frame by frame, each drawn and published before the next step.
    const quint64 serial = share->ring().newest().serial;
    for (int i = 1; i <= steps; ++i) {
        auto step = player.core()->command({"frame-step"});
        Q_UNUSED(step);
        QDeadlineTimer deadline(10'000);
        while (share->ring().newest().serial < serial + quint64(i) && !deadline.hasExpired())
            QThread::msleep(2);
        QVERIFY2(share->ring().newest().serial == serial + quint64(i),
                 qPrintable(QStringLiteral("step %1: serial %2 after %3")
                                .arg(i)
                                .arg(share->ring().newest().serial)
                                .arg(serial)));
    }

    // Let go: the view goes through the waiting frames, one interface frame each.
    QList<int> seen;
    // Judged below, with what was shown.
    const bool reached = QTest::qWaitFor(
        [&] {
            if (test::waitForFrames(m_window.get(), 1))
                seen << numbers.take();
            return !seen.isEmpty() && seen.last() >= shown + steps;
        },
        10'000);
    Q_UNUSED(reached);
    QStringList text;
    for (int n : seen)
        text << QString::number(n);
    std::set<int> distinct(seen.begin(), seen.end());
    distinct.insert(shown);
    QList<int> expected;
    for (int n = shown; n <= shown + steps; ++n)
        expected << n;
    QVERIFY2(
        QList<int>(distinct.begin(), distinct.end()) == expected,
        qPrintable(QStringLiteral("from frame %1, the interface showed %2").arg(shown).arg(text.join(u' '))));
}

int main(int argc, char **argv)
{
    prepareVideoOutput();
    QGuiApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    TestVideoView test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_video_view.moc"
