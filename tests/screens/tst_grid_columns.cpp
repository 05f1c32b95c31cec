// The Zandu title grids' column rule: the home grid capped at 20 columns, the favourites and
// history grids without a cap.
#include "screens/home/home_rules.h"
#include "screens/shared/grid_columns.h"

#include <QtTest>

using namespace vorlu;

class TstGridColumns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void columns_data();
    void columns();
};

void TstGridColumns::columns_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("home");
    QTest::addColumn<int>("library");
    // The uncapped rows fit floor((width / scale - 110) / 224), never below 1. Here (1920 - 110) /
    // 224 = 8.08, so 8.
    QTest::newRow("1920 at 1") << 1920.0 << 1.0 << 8 << 8;
    QTest::newRow("1730 beside the sidebar") << 1730.0 << 1.0 << 7 << 7;
    QTest::newRow("one cell exactly") << 334.0 << 1.0 << 1 << 1;
    // One pixel short of 110 + 2 * 224 = 558, so the second column does not fit yet.
    QTest::newRow("just below two cells") << 557.0 << 1.0 << 1 << 1;
    QTest::newRow("two cells") << 558.0 << 1.0 << 2 << 2;
    QTest::newRow("below one cell") << 200.0 << 1.0 << 1 << 1;
    // The width left for cells is negative here, and the result is still 1.
    QTest::newRow("narrower than the insets") << 100.0 << 1.0 << 1 << 1;
    // 1153 / 0.6667 is about 1729, so the count matches the 1730 row.
    QTest::newRow("1280 at 0.6667") << 1153.0 << 0.6667 << 7 << 7;
    QTest::newRow("3840 at 2") << 3840.0 << 2.0 << 8 << 8;
    // 9890 / 224 = 44.15: 44 columns without a cap, 20 with it.
    QTest::newRow("10000: the home cap") << 10000.0 << 1.0 << 20 << 44;
    QTest::newRow("very wide") << 20000.0 << 1.0 << 20 << 88;
}

void TstGridColumns::columns()
{
    QFETCH(double, width);
    QFETCH(double, scale);
    QFETCH(int, home);
    QFETCH(int, library);
    QCOMPARE(zdGridColumns(width, scale, kZdHomeMaxColumns), home);
    // Leaving out the third argument means no cap.
    QCOMPARE(zdGridColumns(width, scale), library);
}

QTEST_MAIN(TstGridColumns)
#include "tst_grid_columns.moc"
