// Query and form encoding: UTF-8, the unreserved characters A-Z a-z 0-9 - . _ ~ kept,
// space as "+", everything else %XX (upper case). QUrlQuery is not used: it leaves "+" alone,
// which breaks Base64 values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace vorlu {

using FormFields = QList<QPair<QString, QString>>;

QByteArray formEncodeComponent(const QString &value);
// "k1=v1&k2=v2" in the given order.
QByteArray formEncode(const FormFields &fields);
// Decodes %XX as UTF-8 bytes (invalid escapes are kept as written; %00 gives a NUL); "+" is a
// blank only with Plus::AsBlank.
enum class Plus { Kept, AsBlank };
QString percentDecode(QByteArrayView encoded, Plus plus = Plus::Kept);
// percentDecode with "+" as a blank; for fixtures and parsers.
QString formDecodeComponent(QByteArrayView encoded);
FormFields formDecode(QByteArrayView encoded);

// Percent-encoding for a path segment or a whole address component: unreserved kept,
// space as %20.
QByteArray percentEncode(const QString &value);

// Value of one hexadecimal digit, or -1.
int hexDigitValue(char c);

} // namespace vorlu
