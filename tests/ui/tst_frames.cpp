// The step after the next frame, under the threaded render loop: it sees what was changed before
// it was asked for, even while a frame laid out earlier is still being rendered.
#include "navigation/frames.h"

#include <QColor>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>

using namespace vorlu;

class TstFrames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void stepSeesAChangeMadeWhileAFrameRenders();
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

    // Holds one frame on the render thread, rendered but not yet shown, until told to go on.
    std::atomic_bool rendering = false;
    QSemaphore goOn;
    std::atomic_bool hold = false;
    QThread *gui = QThread::currentThread();
    connect(
        &window, &QQuickWindow::afterRendering, &window,
        [&] {
            if (QThread::currentThread() == gui || !hold.exchange(false))
                return;
            rendering = true;
            goOn.tryAcquire(1, 5000);
        },
        Qt::DirectConnection);
    hold = true;
    column->childItems().constFirst()->setProperty("color", QColor(Qt::red));
    if (!QTest::qWaitFor([&] { return rendering.load(); }, 3000)) {
        hold = false;
        QSKIP("this machine renders on the GUI thread");
    }

    // The frame being rendered was laid out with one row; the second row needs the next one.
    QQmlComponent row(&engine);
    row.setData("import QtQuick\nRectangle { width: 10; height: 10 }", QUrl());
    auto *second = qobject_cast<QQuickItem *>(row.create());
    QVERIFY(second);
    second->setParent(column.get());
    second->setParentItem(column.get());
    qreal seen = -1;
    afterNextFrame(column.get(), [&] { seen = column->height(); });
    goOn.release();
    QTRY_VERIFY(seen >= 0);
    QCOMPARE(seen, 20.0);
}

QTEST_MAIN(TstFrames)
#include "tst_frames.moc"
