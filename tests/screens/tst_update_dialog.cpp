// The update dialog's state on fakes: the byte figures and the note items (tables), the key
// rules (mandatory offers keep the primary button, arrows toggle, Enter on Later closes, a held
// Enter acts once) and the labels by phase.
#include "fake_clock.h"
#include "fake_frames.h"
#include "fake_navigator.h"
#include "navigation/tv_remote.h"
#include "screens/update/update_dialog.h"
#include "widgets/kit/screen_context.h"

#include <QQuickItem>
#include <QtTest>
#include <memory>

using namespace vorlu;
using namespace vorlu::test;

namespace {

// The state belongs to item once the constructor has set its parent, and item is destroyed before
// the fakes and the router that the state uses. The route is kept so that a test can ask whether
// the dialog has closed.
struct Bench
{
    FakeClock clock;
    FakeFrames frames;
    FakeNavigator navigator;
    TvRemoteScopeState router{nullptr};
    ScreenContext context;
    QQuickItem home;
    std::unique_ptr<QQuickItem> item = std::make_unique<QQuickItem>();
    Route *route = nullptr;
    UpdateDialogState *state = new UpdateDialogState;

    // The home page goes in first, so the dialog lies on top of another page as its route.
    // Version, address and the mandatory flag are set before start(), so the state begins with the
    // complete offer.
    explicit Bench(bool force)
    {
        router.start(&navigator);
        context.clock = &clock;
        context.frames = &frames;
        context.navigator = &navigator;
        context.remote = &router;
        navigator.addPage(&home, QStringLiteral("home"));
        route = navigator.addPage(item.get(), QStringLiteral("updateDialog"));
        state->setParent(item.get());
        state->setVersion(QStringLiteral("2.1.22"));
        state->setUrl(QStringLiteral("http://127.0.0.1:9/a.zip"));
        state->setForce(force);
        state->start(context, item.get());
        // Frames are virtual too and advance only when asked, so one is run here before a test
        // sends keys.
        frames.runFrame();
    }
    // Runs before any member is destroyed, so the router lets go of a navigator that still exists.
    ~Bench() { router.stop(); }
};

} // namespace

class TstUpdateDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The unit is chosen from the byte count before rounding. 512 / 1024 = 0.5 rounds up to 1KB
    // and 511 rounds down to 0KB, while 1048575 is still below 1 MiB and so reads 1024KB, not
    // 1.0MB. Zero is a case of its own, in MB without a decimal.
    void fmtBytes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0MB";
        QTest::newRow("512") << qint64(512) << "1KB";
        QTest::newRow("511") << qint64(511) << "0KB";
        QTest::newRow("1048575") << qint64(1048575) << "1024KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0MB";
        QTest::newRow("8.5 MiB") << qint64(8912896) << "8.5MB";
    }
    void fmtBytes()
    {
        QFETCH(qint64, bytes);
        QTEST(UpdateDialogState::fmtBytes(bytes), "text");
    }

    // Each line is trimmed, empty ones are dropped and one leading marker is removed. The marker
    // needs no space after it ("*f" gives "f"), and a second one counts as text, so "- - z" keeps
    // "- z".
    void notes_data()
    {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("markers") << "1. a\n2、b\n3) c\n- d\n• e\n*f"
                                 << QStringList{"a", "b", "c", "d", "e", "f"};
        QTest::newRow("blank lines and CRLF") << "\r\n  x  \r\n\r\ny\r\n" << QStringList{"x", "y"};
        QTest::newRow("one marker only") << "- - z" << QStringList{"- z"};
        QTest::newRow("list notes") << "• a\n• b" << QStringList{"a", "b"};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void notes()
    {
        QFETCH(QString, notes);
        QTEST(UpdateDialogState::splitNotes(notes), "items");
    }

    // Mandatory: every arrow leaves the primary button focused; Enter is the primary's.
    void mandatoryKeys()
    {
        Bench b(true);
        for (int key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
            // True means that the key was consumed. The arrows are swallowed even though the focus
            // has nowhere to go.
            QVERIFY(b.state->handleKey(key, false));
            QVERIFY(!b.state->laterFocused());
        }
        // Calls the action directly, past the key handling: the refusal has to sit in later()
        // itself. Escape is then reported as not handled.
        b.state->later();
        QVERIFY(!b.route->isClosed());
        QVERIFY(!b.state->handleKey(Qt::Key_Escape, false));
    }

    // Arrows toggle; a repeat is consumed and does nothing; Enter on Later closes the dialog.
    void keysToggleAndLater()
    {
        // The focus starts on the primary button. Left moves it to Later, the repeated Left leaves
        // it there, Down brings it back and Right moves it to Later again, so the final Return
        // lands on Later.
        Bench b(false);
        QVERIFY(!b.state->laterFocused());
        QVERIFY(b.state->handleKey(Qt::Key_Left, false));
        QVERIFY(b.state->laterFocused());
        QVERIFY(b.state->handleKey(Qt::Key_Left, true));
        QVERIFY(b.state->laterFocused());
        QVERIFY(b.state->handleKey(Qt::Key_Down, false));
        QVERIFY(!b.state->laterFocused());
        QVERIFY(b.state->handleKey(Qt::Key_Right, false));
        QVERIFY(b.state->handleKey(Qt::Key_Return, true)); // a held Enter: nothing yet
        QVERIFY(!b.route->isClosed());
        QVERIFY(b.state->handleKey(Qt::Key_Return, false));
        QVERIFY(b.route->isClosed());
    }

    // The figures before anything has been fetched. Progress is -1 and not 0, so a caller can tell
    // "not started" from "started, nothing received"; the amount uses the zero form of fmtBytes().
    void labels()
    {
        Bench b(false);
        QCOMPARE(b.state->primaryLabel(), QStringLiteral("ھازىر يېڭىلاش"));
        QCOMPARE(b.state->phase(), UpdateDialogState::Phase::Idle);
        QCOMPARE(b.state->amountText(), QStringLiteral("0MB"));
        QCOMPARE(b.state->speedText(), QStringLiteral("0MB/s"));
        QCOMPARE(b.state->progress(), -1.0);
    }
};

QTEST_MAIN(TstUpdateDialog)
#include "tst_update_dialog.moc"
