// The desktop lifecycle on a real X server (CTest runs it under Xvfb, no window manager): a
// second X client takes the input focus → inactive; the test window takes it back → resumed;
// minimising the window → hidden. The focus moves with xdotool, as a window manager would.
#include "device/app_lifecycle.h"

#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace vorlu;

namespace {

// Runs xdotool to its end. A failed start, ten seconds without an end and a non-zero exit code all
// give false, and `out` is then left as it was.
bool xdotool(const QStringList &args, QByteArray *out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    if (!p.waitForFinished(10'000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput().trimmed();
    return true;
}

} // namespace

class TestLifecycle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void focusAndMinimise();

private:
    QProcess m_clock;
    // The window's number as the text that xdotool printed, ready to be passed back to it.
    QByteArray m_clockWindow;
};

void TestLifecycle::initTestCase()
{
    // Skipping here skips the whole class. The clock has then not been started, and the clean-up
    // finds nothing to stop.
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("needs an X server");
    m_clock.start(QStringLiteral("xclock"),
                  {QStringLiteral("-name"), QStringLiteral("vorlu-lifecycle-clock")});
    QVERIFY(m_clock.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(
        xdotool({"search", "--sync", "--classname", "vorlu-lifecycle-clock"}, &m_clockWindow)
            && !m_clockWindow.isEmpty(),
        10'000);
    // The search prints one number per line and may match several windows; the focus command takes
    // one.
    m_clockWindow = m_clockWindow.split('\n').first();
}

void TestLifecycle::cleanupTestCase()
{
    if (m_clock.state() != QProcess::NotRunning) {
        m_clock.terminate();
        m_clock.waitForFinished(5000);
    }
}

void TestLifecycle::focusAndMinimise()
{
    QWindow window;
    window.resize(320, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DesktopLifecycle lifecycle;
    lifecycle.setWindow(&window);
    const QByteArray own = QByteArray::number(window.winId());
    QVERIFY(xdotool({"windowfocus", "--sync", own}));
    QTRY_COMPARE_WITH_TIMEOUT(lifecycle.state(), AppLifecycle::State::Resumed, 5000);

    // Set up only after the window is known to be resumed, so the changes during start-up are not
    // counted.
    QSignalSpy states(&lifecycle, &AppLifecycle::stateChanged);
    QVERIFY(xdotool({"windowfocus", "--sync", m_clockWindow}));
    QTRY_COMPARE_WITH_TIMEOUT(lifecycle.state(), AppLifecycle::State::Inactive, 5000);

    QVERIFY(xdotool({"windowfocus", "--sync", own}));
    QTRY_COMPARE_WITH_TIMEOUT(lifecycle.state(), AppLifecycle::State::Resumed, 5000);
    // Exactly one change each way: no state in between, and none reported twice.
    QCOMPARE(states.size(), 2);

    window.showMinimized();
    QTRY_COMPARE_WITH_TIMEOUT(lifecycle.state(), AppLifecycle::State::Hidden, 5000);
    window.showNormal();
    // Asks only that the window is no longer hidden. Without a window manager nothing promises
    // that it gets the focus back, so it may be inactive or resumed.
    QTRY_VERIFY_WITH_TIMEOUT(lifecycle.state() != AppLifecycle::State::Hidden, 5000);
    // Hiding the window must lead to the same state as minimising it.
    window.hide();
    QTRY_COMPARE_WITH_TIMEOUT(lifecycle.state(), AppLifecycle::State::Hidden, 5000);
}

QTEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
