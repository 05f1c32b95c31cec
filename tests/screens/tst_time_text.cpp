// The times the screens write out: a player's bar, the resume toast, the wall clock and the
// watch date of the history.
#include "screens/shared/time_text.h"

#include <QtTest>

using namespace vorlu;

class TstTimeText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playerTime_data();
    void playerTime();
    void resumeTime_data();
    void resumeTime();
    void clockTime_data();
    void clockTime();
    void watchTime_data();
    void watchTime();
};

// "--:--" below 1 ms; mm:ss below an hour, then h:mm:ss with the hours unpadded; whole seconds.
void TstTimeText::playerTime_data()
{
    QTest::addColumn<qint64>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "--:--";
    QTest::newRow("negative") << qint64(-5'000'000) << "--:--";
    QTest::newRow("below 1 ms") << qint64(999) << "--:--";
    QTest::newRow("1 ms") << qint64(1000) << "00:00";
    QTest::newRow("59.9 s cut") << qint64(59'900'000) << "00:59";
    QTest::newRow("303 s") << qint64(303'000'000) << "05:03";
    QTest::newRow("45 min") << qint64(2'700'000'000) << "45:00";
    QTest::newRow("just below an hour") << qint64(3'599'999'000) << "59:59";
    QTest::newRow("one hour") << qint64(3'600'000'000) << "1:00:00";
    QTest::newRow("1 h 2 min 5 s") << qint64(3'725'000'000) << "1:02:05";
    QTest::newRow("10 h") << qint64(36'000'000'000) << "10:00:00";
    QTest::newRow("12 h") << qint64(43'200'000'000) << "12:00:00";
}

void TstTimeText::playerTime()
{
    QFETCH(qint64, us);
    QFETCH(QString, text);
    QCOMPARE(playerTimeText(Micros(us)), text);
}

// The toast's resume time: as on the bar, but "00:00" where the bar shows "--:--".
void TstTimeText::resumeTime_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "00:00";
    QTest::newRow("under a second") << qint64(999) << "00:00";
    QTest::newRow("9 min 5 s") << qint64(545'000) << "09:05";
    QTest::newRow("one hour") << qint64(3'600'000) << "1:00:00";
    QTest::newRow("1:02:03") << qint64(3'723'000) << "1:02:03";
    QTest::newRow("ten hours") << qint64(36'000'000) << "10:00:00";
}

void TstTimeText::resumeTime()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(resumeTimeText(ms), text);
}

// Hours and minutes, both padded, on the 24-hour clock; seconds dropped.
void TstTimeText::clockTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("midnight") << QDateTime(QDate(2026, 1, 1), QTime(0, 0)) << "00:00";
    QTest::newRow("morning padded") << QDateTime(QDate(2026, 3, 5), QTime(9, 7, 59)) << "09:07";
    QTest::newRow("afternoon") << QDateTime(QDate(2026, 3, 5), QTime(13, 30)) << "13:30";
    QTest::newRow("last minute") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 30)) << "23:59";
}

void TstTimeText::clockTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(clockTimeText(time), text);
}

// Year as it is, then padded month, day, hour and minute.
void TstTimeText::watchTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::newRow("padded") << QDateTime(QDate(2026, 3, 5), QTime(9, 7)) << "2026-03-05 09:07";
    QTest::newRow("year unpadded") << QDateTime(QDate(987, 1, 2), QTime(3, 4)) << "987-01-02 03:04";
    QTest::newRow("two digits") << QDateTime(QDate(2024, 12, 31), QTime(23, 59)) << "2024-12-31 23:59";
}

void TstTimeText::watchTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QCOMPARE(watchTimeText(time), text);
}

QTEST_MAIN(TstTimeText)
#include "tst_time_text.moc"
