// The full-screen page's gestures as a value: a script of pointer events on a 1200-wide page
// (slop 10 px, playing at 1:40 of a 10:00 file unless a row says otherwise) against the decision
// each event gives, written out by hand.
#include "screens/fullscreen_player_page/fullscreen_gestures.h"

#include <QtTest>

using namespace vorlu;

namespace {

using Action = FullscreenGestures::Action;
using Micros = FullscreenGestures::Micros;

// Width for events that name none. It puts the thirds at 400 and 800 and the middle at 600, and
// with a 600 s file one pixel of horizontal drag is worth 0.5 s.
constexpr double kWidth = 1200;

// Renders a decision as the short text the rows are written in. Only the value that belongs to the
// action is printed, so a row says nothing about a position or step left in a decision of another
// kind.
QString shown(const FullscreenGestures::Decision &d)
{
    const auto ms = QString::number(d.position.count() / 1000);
    // QString::number writes a minus but no plus, so the plus is added by hand: 0.03 becomes
    // "+0.03". Its default six significant digits also keep floating-point noise out of the
    // comparison.
    const auto step = (d.step > 0 ? QStringLiteral("+") : QString()) + QString::number(d.step);
    switch (d.action) {
    case Action::None:
        return QStringLiteral("-");
    case Action::StartTapWait:
        return QStringLiteral("wait");
    case Action::SingleTap:
        return QStringLiteral("tap");
    case Action::SeekBack:
        return QStringLiteral("back");
    case Action::SeekForward:
        return QStringLiteral("forward");
    case Action::PlayPause:
        return QStringLiteral("toggle");
    case Action::ShowPosition:
        return QStringLiteral("show ") + ms;
    case Action::SeekTo:
        return QStringLiteral("seek ") + ms;
    case Action::StepVolume:
        return QStringLiteral("volume ") + step;
    case Action::StepBrightness:
        return QStringLiteral("brightness ") + step;
    case Action::VerticalEnded:
        return QStringLiteral("vertical end");
    }
    // Reached only by a value outside the cases above; "?" matches no expected row, so such a
    // value fails the test.
    return QStringLiteral("?");
}

} // namespace

class TestFullscreenGestures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decisions_data();
    void decisions();
    void positionReportsWaitDuringAHorizontalDrag();
};

// Events: "press x y", "move x y [width]", "release", "wait" (the double-tap wait ended).
void TestFullscreenGestures::decisions_data()
{
    // Whole seconds; 0 stands for a file without a duration. Each event gives exactly one
    // decision, so the two lists of a row must be equally long.
    QTest::addColumn<qint64>("durationS");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("decisions");

    // Taps: one waits for a second press; a second press acts at once by thirds.
    QTest::newRow("a tap waits, then is a tap")
        << qint64(600) << QStringList{"press 600 300", "release", "wait"} << QStringList{"-", "wait", "tap"};
    // The action comes with the second press, not its release, and the wait that ends later must
    // not add a single tap.
    QTest::newRow("double tap in the left third")
        << qint64(600) << QStringList{"press 399 300", "release", "press 399 300", "release", "wait"}
        << QStringList{"-", "wait", "back", "-", "-"};
    // 1200 / 3 = 400: the left third stops just before 400, so the boundary itself toggles.
    QTest::newRow("double tap at a third is the middle")
        << qint64(600) << QStringList{"press 400 300", "release", "press 400 300", "release"}
        << QStringList{"-", "wait", "toggle", "-"};
    QTest::newRow("double tap at two thirds is the middle")
        << qint64(600) << QStringList{"press 800 300", "release", "press 800 300"}
        << QStringList{"-", "wait", "toggle"};
    QTest::newRow("double tap in the right third")
        << qint64(600) << QStringList{"press 801 300", "release", "press 801 300"}
        << QStringList{"-", "wait", "forward"};
    // 100 lies in the left third and 1100 in the right; only the second press is looked up.
    QTest::newRow("the first press's third does not count")
        << qint64(600) << QStringList{"press 100 300", "release", "press 1100 300"}
        << QStringList{"-", "wait", "forward"};
    // The 300 px move would be a 150 s seek in an ordinary press. Here the press has already been
    // used up by the toggle.
    QTest::newRow("the second press of a double tap drags nothing")
        << qint64(600)
        << QStringList{"press 600 300", "release", "press 600 300", "move 900 300", "release", "wait"}
        << QStringList{"-", "wait", "toggle", "-", "-", "-"};
    // Once the wait has ended, the next press is a first one again; otherwise 100 would give
    // "back".
    QTest::newRow("a tap after the wait starts a new wait")
        << qint64(600) << QStringList{"press 600 300", "release", "wait", "press 100 300", "release"}
        << QStringList{"-", "wait", "tap", "-", "wait"};

    // The slop: moves under 10 px on both axes leave a tap.
    QTest::newRow("9 px each way is still a tap")
        << qint64(600) << QStringList{"press 600 300", "move 609 291", "release"}
        << QStringList{"-", "-", "wait"};

    // Horizontal drags: one duration per width from the position at the drag's start, clamped.
    QTest::newRow("half the width: half the duration on")
        << qint64(600) << QStringList{"press 0 300", "move 600 300", "move 1200 300", "release", "wait"}
        << QStringList{"-", "show 400000", "show 600000", "seek 600000", "-"};
    // 300 px to the left is -150 s, which from 100 s would be -50 s. The release seeks to the
    // clamped value that was shown.
    QTest::newRow("back past the start clamps at 0")
        << qint64(600) << QStringList{"press 600 300", "move 300 300", "release"}
        << QStringList{"-", "show 0", "seek 0"};
    // 120 px is 60 s, so 100 s becomes 160 s. The 400 px down afterwards neither changes the axis
    // nor the position.
    QTest::newRow("a horizontal drag stays horizontal")
        << qint64(600) << QStringList{"press 0 300", "move 120 300", "move 120 700"}
        << QStringList{"-", "show 160000", "show 160000"};
    // The move still counts as a horizontal drag, so the release is a seek to the unchanged 100 s
    // and not a tap.
    QTest::newRow("no duration: nothing shown, the start position sought")
        << qint64(0) << QStringList{"press 0 300", "move 600 300", "release"}
        << QStringList{"-", "-", "seek 100000"};
    // A zero width cannot scale a drag. The ignored move does not start one either, so the release
    // is still that of a tap.
    QTest::newRow("no width: moves are ignored")
        << qint64(600) << QStringList{"press 0 300", "move 600 300 0", "release"}
        << QStringList{"-", "-", "wait"};

    // Vertical drags: a step of 3 % per 10 px from the last step; the side of the press decides.
    QTest::newRow("right half down: volume down")
        << qint64(600)
        << QStringList{"press 900 300", "move 900 312", "move 900 321", "move 900 330", "release", "wait"}
        << QStringList{"-", "volume -0.03", "-", "volume -0.03", "vertical end", "-"};
    QTest::newRow("left half up: brightness up")
        << qint64(600) << QStringList{"press 300 300", "move 300 288", "release"}
        << QStringList{"-", "brightness +0.03", "vertical end"};
    // 100 px would hold ten steps of 10 px, but a single move gives at most one.
    QTest::newRow("one step per move, however far")
        << qint64(600) << QStringList{"press 900 300", "move 900 400"} << QStringList{"-", "volume -0.03"};
    // The second move is 12 px below the last step, so it steps again; its 700 px sideways change
    // neither the axis nor the side.
    QTest::newRow("the side stays that of the press")
        << qint64(600) << QStringList{"press 300 300", "move 300 312", "move 1000 324"}
        << QStringList{"-", "brightness -0.03", "brightness -0.03"};
    // 600 is exactly half the width, and 20 px down outweighs 15 px across.
    QTest::newRow("the middle belongs to the volume")
        << qint64(600) << QStringList{"press 600 300", "move 615 320"} << QStringList{"-", "volume -0.03"};
    QTest::newRow("a tie of the axes is vertical")
        << qint64(600) << QStringList{"press 900 300", "move 912 312"} << QStringList{"-", "volume -0.03"};

    // Without a press nothing happens.
    QTest::newRow("move and release without a press")
        << qint64(600) << QStringList{"move 600 300", "release", "wait"} << QStringList{"-", "-", "-"};
}

void TestFullscreenGestures::decisions()
{
    QFETCH(qint64, durationS);
    QFETCH(QStringList, events);
    QFETCH(QStringList, decisions);
    FullscreenGestures gestures(10);
    // Every move of a row reports this same position; a report that changes during a drag is
    // covered by the next test.
    const Micros position = std::chrono::seconds(100);
    const Micros duration = std::chrono::seconds(durationS);
    QStringList got;
    for (const QString &event : std::as_const(events)) {
        const QStringList w = event.split(QLatin1Char(' '));
        const double x = w.size() > 1 ? w[1].toDouble() : 0;
        const double y = w.size() > 2 ? w[2].toDouble() : 0;
        // A fourth word replaces the width for that event alone.
        const double width = w.size() > 3 ? w[3].toDouble() : kWidth;
        if (w[0] == QLatin1String("press"))
            got << shown(gestures.press(x, y, width));
        else if (w[0] == QLatin1String("move"))
            got << shown(gestures.move(x, y, width, position, duration));
        else if (w[0] == QLatin1String("release"))
            got << shown(gestures.release());
        else if (w[0] == QLatin1String("wait"))
            got << shown(gestures.tapWaitEnded());
        else
            QFAIL(qPrintable(event));
    }
    // Comparing whole lists also catches a missing or an extra decision.
    QCOMPARE(got, decisions);
}

// A horizontal drag owns the shown position from its first move past the slop to its release;
// a vertical drag or a tap never does.
void TestFullscreenGestures::positionReportsWaitDuringAHorizontalDrag()
{
    FullscreenGestures g(10);
    // The drag starts here. The later move reports 300 s but still shows 100 + 300 = 400 s;
    // counted from the report it would be clamped to 600 s.
    const Micros at = std::chrono::seconds(100);
    const Micros length = std::chrono::seconds(600);
    g.press(0, 300, kWidth);
    // 5 px is within the slop, so this is not a drag yet.
    g.move(5, 300, kWidth, at, length);
    QVERIFY(!g.movesPosition());
    g.move(60, 300, kWidth, at, length);
    QVERIFY(g.movesPosition());
    // Later reports do not move the drag's start.
    QCOMPARE(shown(g.move(600, 300, kWidth, std::chrono::seconds(300), length)),
             QStringLiteral("show 400000"));
    g.release();
    QVERIFY(!g.movesPosition());
    g.press(900, 300, kWidth);
    g.move(900, 330, kWidth, at, length);
    QVERIFY(!g.movesPosition());
    g.release();
    // The release of a drag must not start a double-tap wait, or the next press would act as a
    // second tap.
    QVERIFY(!g.tapWaiting());
    g.press(600, 300, kWidth);
    g.release();
    QVERIFY(g.tapWaiting());
}

// No application object is needed: the end of the tap wait is a plain call here, so no timer or
// event loop runs.
QTEST_APPLESS_MAIN(TestFullscreenGestures)
#include "tst_fullscreen_gestures.moc"
