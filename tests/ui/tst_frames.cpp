// The step after the next frame, under the threaded render loop: it sees what was changed before
// it was asked for, even while a frame laid out earlier is still being rendered. The tests' wait
// for frames likewise counts only frames begun after it was called, and fails on a window that
// draws nothing.
#include "navigation/frames.h"
#include "wait_frames.h"

#include <QColor>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

using namespace vorlu;

namespace {

// Holds the next frame the render thread draws after arm(), rendered but not yet shown, until
// release().
class FrameHold
{
public:
    explicit FrameHold(QQuickWindow &window)
        : m_connection(QObject::connect(
            &window, &QQuickWindow::afterRendering, &window,
            [this] {
                if (QThread::currentThread() == m_gui || !m_armed.exchange(false))
                    return;
                m_holding = true;
                m_goOn.tryAcquire(1, 5000);
            },
            Qt::DirectConnection))
    {}
    ~FrameHold() { QObject::disconnect(m_connection); }

    void arm() { m_armed = true; }
    // Waits until a frame is held; false, disarmed, where the machine renders on the GUI thread.
    bool held()
    {
        if (QTest::qWaitFor([this] { return m_holding.load(); }, 3000))
            return true;
        m_armed = false;
        return false;
    }
    void release() { m_goOn.release(); }

private:
    std::atomic_bool m_holding = false;
    std::atomic_bool m_armed = false;
    QSemaphore m_goOn;
    QThread *m_gui = QThread::currentThread();
    QMetaObject::Connection m_connection;
};

} // namespace

class TstFrames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepSeesAChangeMadeWhileAFrameRenders();
    void waitCountsOnlyFramesBegunAfterIt();
    void waitFailsOnAWindowThatDrawsNothing();
    void stillWaitsForAnimationsThatEnd();
};

void TstFrames::stepSeesAChangeMadeWhileAFrameRenders()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nColumn { Rectangle { width: 10; height: 10 } }", QUrl());
    std::unique_ptr<QQuickItem> column(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(column, qPrintable(component.errorString()));

    QQuickWindow window;
    window.resize(200, 200);
    column->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(column->height(), 10.0);

    // One frame held on the render thread, rendered but not yet shown.
    FrameHold hold(window);
    hold.arm();
    column->childItems().constFirst()->setProperty("color", QColor(Qt::red));
    if (!hold.held())
        QSKIP("this machine renders on the GUI thread");

    // The frame being rendered was laid out with one row; the second row needs the next one.
    QQmlComponent row(&engine);
    row.setData("import QtQuick\nRectangle { width: 10; height: 10 }", QUrl());
    auto *second = qobject_cast<QQuickItem *>(row.create());
    QVERIFY(second);
    second->setParent(column.get());
    second->setParentItem(column.get());
    qreal seen = -1;
    afterNextFrame(column.get(), [&] { seen = column->height(); });
    hold.release();
    QTRY_VERIFY(seen >= 0);
    QCOMPARE(seen, 20.0);
}

void TstFrames::waitCountsOnlyFramesBegunAfterIt()
{
    QQuickWindow window;
    window.resize(200, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(vorlu::test::waitForFrames(&window, 3));

    std::atomic_int swaps = 0;
    FrameHold hold(window);
    connect(
        &window, &QQuickWindow::frameSwapped, &window, [&] { ++swaps; }, Qt::DirectConnection);
    hold.arm();
    window.update();
    if (!hold.held())
        QSKIP("this machine renders on the GUI thread");
    // The frame on the render thread was begun before the wait; the wait needs one more.
    swaps = 0;
    // Let go from a thread of its own: the next sync blocks the GUI thread until this frame ends.
    std::thread release([&hold] {
        QThread::msleep(50);
        hold.release();
    });
    const bool drawn = vorlu::test::waitForFrames(&window, 1);
    release.join();
    QVERIFY(drawn);
    QCOMPARE_GE(swaps.load(), 2);
}

void TstFrames::waitFailsOnAWindowThatDrawsNothing()
{
    QQuickWindow hidden;
    hidden.resize(200, 200);
    QVERIFY(!vorlu::test::waitForFrames(&hidden, 1, 200));

    // A window closed while it is waited for ends the wait as a failure, at once.
    auto window = std::make_unique<QQuickWindow>();
    window->resize(200, 200);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTimer::singleShot(0, window.get(), [&window] { window.reset(); });
    QElapsedTimer took;
    took.start();
    QVERIFY(!vorlu::test::waitForFrames(window.get(), 1000, 5000));
    QCOMPARE_LT(took.elapsed(), 4000);
}

// The look holds still once a Behavior's animation and a group have ended, while a spinner
// that loops for ever goes on.
void TstFrames::stillWaitsForAnimationsThatEnd()
{
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Item {\n"
                      "  Rectangle { objectName: 'spinner'; width: 10; height: 10\n"
                      "    RotationAnimation on rotation { from: 0; to: 360; duration: 500;"
                      " loops: Animation.Infinite } }\n"
                      "  Rectangle { objectName: 'moved'; width: 10; height: 10\n"
                      "    Behavior on x { NumberAnimation { duration: 300 } } }\n"
                      "  Rectangle { objectName: 'faded'; width: 10; height: 10\n"
                      "    SequentialAnimation on opacity { running: false; objectName: 'fade'\n"
                      "      NumberAnimation { to: 0.2; duration: 150 }\n"
                      "      NumberAnimation { to: 0.6; duration: 150 } } }\n"
                      "}",
                      QUrl());
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(root, qPrintable(component.errorString()));
    QQuickWindow window;
    window.resize(200, 200);
    root->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(vorlu::test::waitForStill(&window)); // the spinner alone runs

    auto *moved = root->findChild<QQuickItem *>(QStringLiteral("moved"));
    auto *faded = root->findChild<QQuickItem *>(QStringLiteral("faded"));
    auto *fade = root->findChild<QObject *>(QStringLiteral("fade"));
    QVERIFY(moved && faded && fade);
    // The animations' own time runs by frames here: what is checked is where they stand when
    // the wait ends.
    moved->setX(100);
    QVERIFY(vorlu::test::waitForStill(&window));
    QCOMPARE(moved->x(), 100.0);
    fade->setProperty("running", true);
    QVERIFY(vorlu::test::endingAnimationRunning(window.contentItem())); // the group's
    QVERIFY(vorlu::test::waitForStill(&window));
    QCOMPARE(faded->opacity(), 0.6);
}

QTEST_MAIN(TstFrames)
#include "tst_frames.moc"
