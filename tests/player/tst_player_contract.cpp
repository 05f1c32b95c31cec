// One contract for every AppPlayer the screens may hold: the same rows run on the scripted
// FakeAppPlayer (virtual time) and on headless MpvPlayer over the media fixtures served by
// the fixture server (real time).
#include "media_fixtures.h"
#include "test_http_server.h"

#include "fake_app_player.h"
#include "fake_clock.h"
#include "player/mpv_player.h"
#include "player/mpv_video_item.h"
#include "wait_frames.h"

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <qcorotask.h>

using namespace vorlu;
using namespace std::chrono_literals;

namespace {

qint64 ms(Micros us)
{
    return us.count() / 1000;
}

template<typename T>
T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

void await(QCoro::Task<void> task)
{
    QCoro::waitFor(std::move(task));
}

// How a task that nobody awaits ended.
struct Outcome
{
    bool done = false;
    bool threw = false;
    QString what;
};

QCoro::Task<void> track(QCoro::Task<void> task, std::shared_ptr<Outcome> o)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &e) {
        o->threw = true;
        o->what = QString::fromUtf8(e.what());
    }
    o->done = true;
}

std::shared_ptr<Outcome> start(QCoro::Task<void> task)
{
    auto o = std::make_shared<Outcome>();
    // Dropping the handle leaves the tracking coroutine running to its end.
    auto tracking = track(std::move(task), o);
    Q_UNUSED(tracking);
    return o;
}

bool refused(QCoro::Task<void> task)
{
    auto o = start(std::move(task));
    QCoreApplication::processEvents();
    return o->done && o->threw;
}

// A player under test with its own notion of time.
class Rig
{
public:
    virtual ~Rig() = default;
    virtual AppPlayer &player() = 0;
    virtual QString url(const QString &name) = 0; // "clip8.mp4", "clip20.mp4", "missing.mp4", "stall.mp4"
    // Lets time pass until `done` holds or `limitMs` of playback time went by.
    virtual bool waitUntil(const std::function<bool()> &done, qint64 limitMs) = 0;
    virtual QString hwdec() = 0;
    virtual double engineVolume() = 0;
    void pass(qint64 msOfTime)
    {
        waitUntil([] { return false; }, msOfTime);
    }
};

class FakeRig : public Rig
{
public:
    FakeRig()
    {
        m_player.script(url("clip8.mp4"), FakeMedia{8s, 320, 240, {}, false, 100});
        m_player.script(url("clip20.mp4"), FakeMedia{20s, 320, 240, {}, false, 100});
        FakeMedia stall;
        stall.pending = true;
        m_player.script(url("stall.mp4"), stall);
    }
    AppPlayer &player() override { return m_player; }
    QString url(const QString &name) override { return QStringLiteral("http://media.test/") + name; }
    bool waitUntil(const std::function<bool()> &done, qint64 limitMs) override
    {
        for (qint64 t = 0; t <= limitMs; t += 10) {
            QCoreApplication::processEvents();
            if (done())
                return true;
            m_clock.advance(10);
        }
        return done();
    }
    QString hwdec() override { return m_player.hwdec(); }
    double engineVolume() override { return m_player.engineVolume(); }

private:
    FakeClock m_clock;
    FakeAppPlayer m_player{m_clock};
};

class MpvRig : public Rig
{
public:
    MpvRig()
    {
        m_server.routeDirectory("/media/", test::mediaFixtureDir());
        m_server.route("/media/stall.mp4", [](const test::RecordedRequest &) {
            test::Reply r = test::Reply::withFault(test::Fault::StallAfterHeaders);
            r.headers = {{"Content-Type", "video/mp4"}, {"Content-Length", "50000000"}};
            return r;
        });
        m_server.listen();
        MpvPlayerOptions o;
        o.renderOutput = false;
        o.extraOptions = {{"aid", "no"}};
        m_player = std::make_unique<MpvPlayer>(o);
    }
    AppPlayer &player() override { return *m_player; }
    QString url(const QString &name) override { return m_server.url(QStringLiteral("/media/") + name); }
    bool waitUntil(const std::function<bool()> &done, qint64 limitMs) override
    {
        // Real time runs slower on a busy machine: allow twice the playback time, at least 5 s.
        const qint64 limit = qMax<qint64>(limitMs * 2, limitMs + 5000);
        return QTest::qWaitFor(done, int(limit));
    }
    QString hwdec() override
    {
        return m_player->core() ? m_player->core()->propertyString("hwdec").value_or("") : "";
    }
    double engineVolume() override
    {
        return m_player->core() ? m_player->core()->propertyString("volume").value_or("-1").toDouble() : -1;
    }

private:
    test::TestHttpServer m_server;
    std::unique_ptr<MpvPlayer> m_player;
};

std::unique_ptr<Rig> makeRig(const QString &kind)
{
    if (kind == u"fake")
        return std::make_unique<FakeRig>();
    return std::make_unique<MpvRig>();
}

QList<bool> flags(const QSignalSpy &spy)
{
    QList<bool> out;
    for (const auto &args : spy)
        out.append(args.at(0).toBool());
    return out;
}

} // namespace

class TestPlayerContract : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void eventsAroundOpen_data() { players(); }
    void eventsAroundOpen();
    void missingMediaReportsError_data() { players(); }
    void missingMediaReportsError();
    void streamsAndSetters_data() { players(); }
    void streamsAndSetters();
    void decoderModeAndPictureInPicture_data() { players(); }
    void decoderModeAndPictureInPicture();
    void openWhilePending_data() { players(); }
    void openWhilePending();
    void disposeRules_data() { players(); }
    void disposeRules();
    void seekAndPlayAfterTheEnd_data() { players(); }
    void seekAndPlayAfterTheEnd();
    void viewDrawsNewFramesOnly_data();
    void viewDrawsNewFramesOnly();

private:
    void players()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FakeAppPlayer") << QStringLiteral("fake");
        QTest::newRow("MpvPlayer") << QStringLiteral("mpv");
    }
};

void TestPlayerContract::initTestCase()
{
    QVERIFY2(!test::mediaFixtureDir().isEmpty(), "VORLU_TEST_MEDIA not set");
    QVERIFY(QFile::exists(test::mediaFixture("clip8.mp4")));
}

// Duration 0 until known; buffering true then false around the open; the resolution once
// known with no partial pair other than a 0 side; after the next open everything starts from
// 0 and no event of the previous file arrives.
void TestPlayerContract::eventsAroundOpen()
{
    QFETCH(QString, kind);
    auto rig = makeRig(kind);
    AppPlayer &p = rig->player();
    QSignalSpy buffering(&p, &AppPlayer::bufferingChanged);
    QSignalSpy durations(&p, &AppPlayer::durationChanged);
    QSignalSpy sizes(&p, &AppPlayer::resolutionChanged);
    QSignalSpy playing(&p, &AppPlayer::playingChanged);

    await(p.open(rig->url("clip8.mp4")));
    QCOMPARE(ms(await(p.duration())), 0);
    QVERIFY(rig->waitUntil(
        [&] {
            return ms(await(p.duration())) > 7000 && !flags(buffering).isEmpty() && !flags(buffering).last();
        },
        3000));
    QCOMPARE(flags(buffering).first(), true);
    QVERIFY(flags(playing).contains(true));
    QVERIFY(rig->waitUntil([&] { return sizes.contains(QVariantList{320, 240}); }, 3000));
    for (const auto &s : std::as_const(sizes))
        QVERIFY(s == (QVariantList{320, 240}) || s.at(0).toInt() == 0 || s.at(1).toInt() == 0);
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) > 500; }, 3000));

    await(p.seek(6500ms));
    rig->pass(300);
    QSignalSpy positions(&p, &AppPlayer::positionChanged);
    durations.clear();
    await(p.open(rig->url("clip20.mp4")));
    QCOMPARE(ms(await(p.duration())), 0);
    QCOMPARE(ms(await(p.position())), 0);
    QVERIFY(rig->waitUntil([&] { return ms(await(p.duration())) > 19000 && ms(await(p.position())) > 300; },
                           4000));
    for (const auto &d : std::as_const(durations))
        QVERIFY2(ms(d.at(0).value<Micros>()) == 0 || ms(d.at(0).value<Micros>()) > 19000,
                 "a duration of clip8");
    for (const auto &pos : std::as_const(positions))
        QVERIFY2(ms(pos.at(0).value<Micros>()) < 5000, "a position of clip8");
}

// A 404 gives a non-empty text on the error stream; the open itself may complete.
void TestPlayerContract::missingMediaReportsError()
{
    QFETCH(QString, kind);
    auto rig = makeRig(kind);
    QSignalSpy errors(&rig->player(), &AppPlayer::errorOccurred);
    auto opened = start(rig->player().open(rig->url("missing.mp4")));
    QVERIFY(rig->waitUntil([&] { return !errors.isEmpty() && opened->done; }, 3000));
    QVERIFY(!errors.first().at(0).toString().isEmpty());
    QVERIFY(!rig->waitUntil([&] { return ms(await(rig->player().duration())) > 0; }, 300));
}

// Two subscribers see the same events; volume × 100 reaches the engine; the rate comes back on
// the rate stream; a seek buffers and settles; pause stops playback.
void TestPlayerContract::streamsAndSetters()
{
    QFETCH(QString, kind);
    auto rig = makeRig(kind);
    AppPlayer &p = rig->player();
    QSignalSpy first(&p, &AppPlayer::positionChanged);
    QSignalSpy second(&p, &AppPlayer::positionChanged);
    QSignalSpy rates(&p, &AppPlayer::rateChanged);
    await(p.open(rig->url("clip20.mp4")));
    QVERIFY(rig->waitUntil([&] { return first.size() > 3 && ms(await(p.duration())) > 0; }, 3000));
    QCOMPARE(first, second);

    await(p.setVolume(0.5));
    QCOMPARE(rig->engineVolume(), 50.0);
    await(p.setRate(1.5));
    QVERIFY(rig->waitUntil([&] { return !rates.isEmpty() && rates.last().at(0).toDouble() == 1.5; }, 1000));

    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) > 300; }, 3000));
    QSignalSpy buffering(&p, &AppPlayer::bufferingChanged);
    await(p.seek(12s));
    QVERIFY(rig->waitUntil([&] { return flags(buffering).size() >= 2 && !flags(buffering).last(); }, 8000));
    QCOMPARE(flags(buffering).first(), true);
    // libmpv sends the new position with its next batch of property changes, which can come
    // just after the restart that ends the buffering.
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) >= 11500; }, 2000));

    await(p.pause());
    rig->pass(200);
    QCOMPARE(await(p.isPlaying()), false);
}

void TestPlayerContract::decoderModeAndPictureInPicture()
{
    QFETCH(QString, kind);
    auto rig = makeRig(kind);
    AppPlayer &p = rig->player();
    QVERIFY(p.isMpv());
    await(p.applyDecoderMode(DecoderMode::Sw));
    QCOMPARE(rig->hwdec(), QStringLiteral("no"));
    await(p.applyDecoderMode(DecoderMode::Auto));
    QCOMPARE(rig->hwdec(), QStringLiteral("auto-safe"));
    QCOMPARE(await(p.setPictureInPicture()), false);
}

// An open that another open overtakes ends as documented (quietly, or with an error), and only
// the second file's events arrive; an open pending at dispose ends too.
void TestPlayerContract::openWhilePending()
{
    QFETCH(QString, kind);
    {
        auto rig = makeRig(kind);
        AppPlayer &p = rig->player();
        auto stalled = start(p.open(rig->url("stall.mp4")));
        QSignalSpy durations(&p, &AppPlayer::durationChanged);
        QSignalSpy errors(&p, &AppPlayer::errorOccurred);
        auto second = start(p.open(rig->url("clip8.mp4")));
        QVERIFY(rig->waitUntil([&] { return stalled->done && second->done; }, 3000));
        QVERIFY2(!second->threw, qPrintable(second->what));
        QVERIFY(rig->waitUntil([&] { return ms(await(p.duration())) > 7000; }, 3000));
        rig->pass(300);
        for (const auto &d : std::as_const(durations))
            QVERIFY(ms(d.at(0).value<Micros>()) == 0 || qAbs(ms(d.at(0).value<Micros>()) - 8000) < 200);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? "" : errors.first().at(0).toString()));
    }
    {
        auto rig = makeRig(kind);
        AppPlayer &p = rig->player();
        auto stalled = start(p.open(rig->url("stall.mp4")));
        await(p.dispose());
        QVERIFY(rig->waitUntil([&] { return stalled->done; }, 3000));
    }
}

// The first dispose releases; a second one and every command afterwards are refused; dispose
// returns at once on a stalled stream.
void TestPlayerContract::disposeRules()
{
    QFETCH(QString, kind);
    auto rig = makeRig(kind);
    AppPlayer &p = rig->player();
    auto stalled = start(p.open(rig->url("stall.mp4")));
    rig->pass(300);
    QElapsedTimer timer;
    timer.start();
    await(p.dispose());
    QVERIFY2(timer.elapsed() < 50, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(p.isDisposed());
    QVERIFY(refused(p.dispose()));
    QVERIFY(refused(p.open(rig->url("clip8.mp4"))));
    QVERIFY(refused(p.play()));
    QVERIFY(refused(p.pause()));
    QVERIFY(refused(p.seek(1s)));
    QVERIFY(refused(p.setRate(2)));
    QVERIFY(refused(p.setVolume(1)));
    QSignalSpy positions(&p, &AppPlayer::positionChanged);
    rig->pass(200);
    QVERIFY(positions.isEmpty());
    QVERIFY(rig->waitUntil([&] { return stalled->done; }, 3000));
}

// A file that ends stays open, paused at its end: a seek there moves in it (still paused), play
// goes on from the new place, and play at the end starts again from 0.
void TestPlayerContract::seekAndPlayAfterTheEnd()
{
    QFETCH(QString, kind);
    auto rig = makeRig(kind);
    AppPlayer &p = rig->player();
    QSignalSpy errors(&p, &AppPlayer::errorOccurred);
    await(p.open(rig->url("clip8.mp4")));
    QVERIFY(rig->waitUntil([&] { return ms(await(p.duration())) > 7000 && ms(await(p.position())) > 100; },
                           3000));
    await(p.seek(6500ms));
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) >= 7900 && !await(p.isPlaying()); }, 3000));
    QCOMPARE(ms(await(p.position())), ms(await(p.duration())));

    await(p.seek(3s));
    QVERIFY(rig->waitUntil([&] { return qAbs(ms(await(p.position())) - 3000) < 300; }, 2000));
    rig->pass(300);
    QCOMPARE(await(p.isPlaying()), false);
    await(p.play());
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) > 3500; }, 2000));
    QCOMPARE(await(p.isPlaying()), true);

    await(p.seek(7s));
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) >= 7900 && !await(p.isPlaying()); }, 3000));
    await(p.play());
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) < 1500 && await(p.isPlaying()); }, 2000));
    QVERIFY(rig->waitUntil([&] { return ms(await(p.position())) > 300; }, 2000));
    QVERIFY2(ms(await(p.position())) < 2500, "play at the end starts from 0");
    QVERIFY2(errors.isEmpty(), qPrintable(errors.isEmpty() ? "" : errors.first().at(0).toString()));
}

// A shown view draws every new frame of the player, once; frames in which only the interface
// changed (an animation beside the view, the view moved, hidden and shown again, the player
// paused) draw nothing, and a resize draws the frame shown once into the new texture. Counted
// in the view against libmpv's own frame count, with libmpv rendering on a thread of its own
// and, where contexts cannot share, inside the interface frame. Only the libmpv player has a
// picture (the scripted one's view is empty).
void TestPlayerContract::viewDrawsNewFramesOnly_data()
{
    QTest::addColumn<bool>("offFrame");
    QTest::newRow("MpvPlayer") << true;
    QTest::newRow("MpvPlayer in the interface frame") << false;
}

void TestPlayerContract::viewDrawsNewFramesOnly()
{
    QFETCH(bool, offFrame);
    prepareVideoOutput();
    MpvRenderShare::setRenderThreadAllowed(offFrame);
    auto allowAgain = qScopeGuard([] { MpvRenderShare::setRenderThreadAllowed(true); });
    MpvPlayerOptions o;
    o.extraOptions = {{"ao", "null"}, {"loop-file", "inf"}};
    MpvPlayer player(o);
    auto frameCount = [&player](const char *name) {
        return player.core()->propertyString(name).value_or(QStringLiteral("0")).toLongLong();
    };
    // Frames libmpv showed: its frame number, less the frames it dropped on the way.
    auto shownByPlayer = [&] {
        return frameCount("estimated-frame-number") - frameCount("frame-drop-count")
               - frameCount("decoder-frame-drop-count");
    };

    QQuickWindow window;
    window.resize(640, 480);
    MpvVideoItem view(window.contentItem());
    view.setSize(QSizeF(640, 480));
    view.setSource(&player);
    QQmlEngine engine;
    QQmlComponent spinner(&engine);
    spinner.setData("import QtQuick\nRectangle { width: 20; height: 20; color: 'red'\n"
                    "RotationAnimation on rotation { from: 0; to: 360; duration: 1000; loops: -1 } }",
                    QUrl());
    std::unique_ptr<QQuickItem> animation(qobject_cast<QQuickItem *>(spinner.create()));
    QVERIFY2(animation, qPrintable(spinner.errorString()));
    animation->setParentItem(window.contentItem());
    int swaps = 0;
    connect(&window, &QQuickWindow::frameSwapped, this, [&swaps] { ++swaps; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    await(player.open(test::mediaFixture("clip8.mp4")));
    QTRY_VERIFY_WITH_TIMEOUT(view.framesDrawn() > 5, 10'000);
    QCOMPARE(view.rendersOffFrame(), offFrame);
    // The 320 × 240 picture is rendered at its own size, not the view's.
    QTRY_COMPARE(view.textureSize(), QSize(320, 240));

    // Playing: one drawing per frame that libmpv showed, none of a frame drawn before, while
    // the animation redraws the window faster than the video.
    const int drawnBefore = view.framesDrawn();
    const int redrawnBefore = view.framesRedrawn();
    const qint64 shownBefore = shownByPlayer();
    swaps = 0;
    QTRY_VERIFY_WITH_TIMEOUT(shownByPlayer() - shownBefore > 12, 10'000);
    const int drawn = view.framesDrawn() - drawnBefore;
    const qint64 shown = shownByPlayer() - shownBefore;
    QVERIFY2(qAbs(drawn - shown) <= 2,
             qPrintable(QStringLiteral("%1 drawn, %2 shown").arg(drawn).arg(shown)));
    QCOMPARE(view.framesRedrawn(), redrawnBefore);
    QVERIFY2(swaps > drawn, qPrintable(QStringLiteral("%1 swaps, %2 drawn").arg(swaps).arg(drawn)));

    // Whether the view draws nothing while the window draws `frames` more: stillness is
    // counted in the window's frames, which the animation keeps coming.
    const auto stillOver = [&](int frames) {
        const int before = view.framesDrawn();
        return test::waitForFrames(&window, frames) && view.framesDrawn() == before;
    };

    // Paused: the interface goes on drawing, the view does not (once a frame libmpv had
    // already decoded is in).
    await(player.pause());
    QTRY_VERIFY_WITH_TIMEOUT(stillOver(10), 5000);
    const int pausedDrawn = view.framesDrawn();
    swaps = 0;
    view.setX(1);
    WAIT_FRAMES(&window, 6);
    view.setVisible(false);
    WAIT_FRAMES(&window, 6);
    view.setVisible(true);
    view.update();
    QVERIFY(stillOver(30));
    QVERIFY2(swaps > 10, qPrintable(QString::number(swaps)));
    QCOMPARE(view.framesDrawn(), pausedDrawn);

    // Resized while paused: the paused frame into each new texture (not left black), then
    // still. libmpv may ask for one redraw of its own once its target changed size.
    auto resizeDraws = [&](QSizeF size, QSize texture) {
        const int before = view.framesDrawn();
        view.setSize(size);
        if (!QTest::qWaitFor([&] { return view.textureSize() == texture && view.framesDrawn() > before; },
                             5000))
            return QStringLiteral("texture %1×%2, %3 drawn")
                .arg(view.textureSize().width())
                .arg(view.textureSize().height())
                .arg(view.framesDrawn() - before);
        // libmpv's own redraw comes within a few of the window's frames.
        if (!test::waitForFrames(&window, 20))
            return QStringLiteral("the window stopped drawing");
        const int settled = view.framesDrawn();
        if (!stillOver(20) || settled - before > 2)
            return QStringLiteral("%1 drawn, then %2")
                .arg(settled - before)
                .arg(view.framesDrawn() - settled);
        return QString();
    };
    QCOMPARE(resizeDraws(QSizeF(160, 120), QSize(160, 120)), QString());
    QCOMPARE(resizeDraws(QSizeF(640, 480), QSize(320, 240)), QString());
    const int resizedDrawn = view.framesDrawn();

    // A seek while paused brings the new picture, and then the view is still again.
    await(player.seek(std::chrono::seconds(4)));
    QTRY_VERIFY_WITH_TIMEOUT(view.framesDrawn() > resizedDrawn, 5000);
    WAIT_FRAMES(&window, 20);
    const int afterSeek = view.framesDrawn();
    QVERIFY2(afterSeek - resizedDrawn <= 2, qPrintable(QString::number(afterSeek - resizedDrawn)));
    view.setX(0);
    QVERIFY(stillOver(30));
    QCOMPARE(view.framesDrawn(), afterSeek);
    await(player.dispose());
}

QTEST_MAIN(TestPlayerContract)
#include "tst_player_contract.moc"
