// Focus fades in a real window draw no gradient they did not draw before. The shapes module
// keeps a texture for every distinct set of stops it ever drew and never frees one, so a fade
// that animated the stops would leave a little memory behind on every focus move.
#include "find_item.h"
#include "frames_window_rig.h"
#include "navigation/navigator.h"
#include "wait_frames.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/zandu/zandu.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>
#include <malloc.h>

Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)

using namespace vorlu;
using namespace vorlu::test;

namespace {

// Every shape fill's stops under `item`, keyed as the shapes module keys its textures: the
// positions and the full-precision colours.
void collectGradients(QQuickItem *item, QSet<QString> &into)
{
    if (item->inherits("QQuickShape")) {
        QQmlListReference paths(item, "data");
        for (qsizetype i = 0; i < paths.count(); ++i) {
            QObject *gradient = paths.at(i)->property("fillGradient").value<QObject *>();
            if (!gradient)
                continue;
            QQmlListReference stops(gradient, "stops");
            QString key;
            for (qsizetype s = 0; s < stops.count(); ++s) {
                const QColor c = stops.at(s)->property("color").value<QColor>();
                key += QStringLiteral("%1:%2;")
                           .arg(stops.at(s)->property("position").toReal())
                           .arg(quint64(c.rgba64()), 16, 16, QLatin1Char('0'));
            }
            into.insert(key);
        }
    }
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collectGradients(child, into);
}

// The allocator's bytes in use once free pages went back to the system.
qint64 heapInUse()
{
    malloc_trim(0);
    return qint64(mallinfo2().uordblks);
}

} // namespace

class TstGradientFades : public QObject, FramesWindowRig
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void focusWalkDrawsAFixedSetOfGradients();

private:
    QQuickItem *item(const char *name) { return findItem(m_window->contentItem(), QLatin1String(name)); }
};

void TstGradientFades::initTestCase()
{
    const QString problem = openFramesWindow();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// The focus goes round the buttons, the tabs (one selected) and the sidebar rows, cut off at
// varying points of each fade so that no two rounds pass through the same in-between looks.
// After a first settled round, the walk adds no gradient at all.
void TstGradientFades::focusWalkDrawsAFixedSetOfGradients()
{
    const QList<const char *> walk
        = {"button", "tab", "tabSelected", "sideHome", "sideLive", "filledButton", "card"};
    for (const char *name : walk)
        QVERIFY2(item(name), name);

    // Every frame's stops, read on the GUI thread once the frame's animations have run.
    QSet<QString> drawn;
    QObject probe;
    connect(m_window.get(), &QQuickWindow::afterAnimating, &probe,
            [&] { collectGradients(m_window->contentItem(), drawn); });

    // Every resting, focused and selected look, each fade run to its end.
    for (const char *name : walk) {
        item(name)->forceActiveFocus();
        QVERIFY(vorlu::test::waitForStill(m_window.get()));
    }
    const qsizetype settled = drawn.size();
    QVERIFY(settled > 0);
    const qint64 heapBefore = heapInUse();

    const int rounds = 8;
    for (int round = 0; round < rounds; ++round) {
        for (int i = 0; i < walk.size(); ++i) {
            item(walk[i])->forceActiveFocus();
            // Fades cut off at changing points of their time: real time is what varies here.
            QTest::qWait(20 + ((round * 5 + i * 3) % 9) * 17); // 20 .. 156 ms
        }
    }
    QVERIFY(vorlu::test::waitForStill(m_window.get()));

    const qint64 heapGrowth = heapInUse() - heapBefore;
    qInfo("%lld distinct gradients drawn; heap grew by %lld KiB over %d rounds", qlonglong(drawn.size()),
          heapGrowth / 1024, rounds);
    QCOMPARE(drawn.size(), settled);
}

QTEST_MAIN(TstGradientFades)
#include "tst_gradient_fades.moc"
