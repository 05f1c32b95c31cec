/*
 * Turns times into display text by integer division of a count of seconds or by taking date fields
 * apart; resumeTimeText hands real positions on to playerTimeText.
 */
#include "screens/shared/time_text.h"

#include <chrono>

namespace vorlu {

namespace {

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString playerTimeText(Micros time)
{
    if (time < Micros(1000))
        return QStringLiteral("--:--");
    // The cast drops the fraction, so 1 ms already reads "00:00". 3725 s gives h 1, m 62 % 60 = 2
    // and s 5: "1:02:05".
    const qint64 total = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    const qint64 h = total / 3600;
    const qint64 m = (total / 60) % 60;
    const qint64 s = total % 60;
    if (h > 0)
        return QString::number(h) + QLatin1Char(':') + twoDigits(m) + QLatin1Char(':') + twoDigits(s);
    return twoDigits(m) + QLatin1Char(':') + twoDigits(s);
}

QString resumeTimeText(qint64 ms)
{
    // Tested here first, since playerTimeText would answer "--:--" for 0.
    return ms < 1 ? QStringLiteral("00:00") : playerTimeText(Micros(ms * 1000));
}

QString clockTimeText(const QDateTime &time)
{
    return time.toString(QStringLiteral("HH:mm"));
}

QString watchTimeText(const QDateTime &time)
{
    const QDate d = time.date();
    const QTime t = time.time();
    return QString::number(d.year()) + u'-' + twoDigits(d.month()) + u'-' + twoDigits(d.day()) + u' '
           + twoDigits(t.hour()) + u':' + twoDigits(t.minute());
}

} // namespace vorlu
