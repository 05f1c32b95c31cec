// The order in which views take the frames of the video ring: each published frame in turn
// while it waits, the newest for a view that starts or has fallen behind, a frame drawn again
// in place of the one of its serial. Plain bookkeeping, no OpenGL.
#include "player/mpv_render_thread.h"

#include <QTest>

using namespace vorlu;

namespace {

struct Published
{
    int slot;
    quint64 serial;
};

} // namespace

Q_DECLARE_METATYPE(QList<Published>)

class TestFrameRing : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void next_data();
    void next();
};

void TestFrameRing::next_data()
{
    QTest::addColumn<QList<Published>>("published");
    QTest::addColumn<quint64>("shown");
    QTest::addColumn<int>("slot"); // -1: nothing to show
    QTest::addColumn<quint64>("serial");
    using P = QList<Published>;
    const P three{{0, 5}, {1, 6}, {2, 7}};
    QTest::newRow("nothing published") << P{} << quint64(0) << -1 << quint64(0);
    QTest::newRow("a view that showed none starts at the newest") << three << quint64(0) << 2 << quint64(7);
    QTest::newRow("the frame after the shown one") << three << quint64(5) << 1 << quint64(6);
    QTest::newRow("the oldest waiting, one after the shown") << three << quint64(4) << 0 << quint64(5);
    QTest::newRow("the newest shown: it again") << three << quint64(7) << 2 << quint64(7);
    QTest::newRow("behind the waiting frames: the newest") << three << quint64(3) << 2 << quint64(7);
    QTest::newRow("no more than three wait")
        << P{{0, 5}, {1, 6}, {2, 7}, {3, 8}} << quint64(5) << 1 << quint64(6);
    QTest::newRow("the oldest replaced by a fourth: the newest")
        << P{{0, 5}, {1, 6}, {2, 7}, {3, 8}} << quint64(4) << 3 << quint64(8);
    QTest::newRow("a frame drawn again replaces its serial's")
        << P{{0, 5}, {1, 6}, {2, 6}} << quint64(5) << 2 << quint64(6);
    QTest::newRow("drawn again while shown: the new drawing")
        << P{{0, 5}, {1, 6}, {2, 6}} << quint64(6) << 2 << quint64(6);
    QTest::newRow("frames taken without drawing between: the newest")
        << P{{0, 5}, {1, 9}} << quint64(5) << 1 << quint64(9);
}

void TestFrameRing::next()
{
    QFETCH(QList<Published>, published);
    QFETCH(quint64, shown);
    QFETCH(int, slot);
    QFETCH(quint64, serial);
    MpvFrameRing ring;
    for (const Published &p : published)
        ring.publish(MpvFrameRing::Target{p.slot, 0, unsigned(100 + p.slot), QSize(16, 9)}, p.serial);
    const MpvFrameRing::Frame f = ring.next(shown);
    QCOMPARE(f.slot, slot);
    if (slot >= 0) {
        QCOMPARE(f.serial, serial);
        QCOMPARE(f.texture, unsigned(100 + slot));
        QCOMPARE(ring.newest().serial, published.last().serial);
    }
}

QTEST_GUILESS_MAIN(TestFrameRing)
#include "tst_frame_ring.moc"
