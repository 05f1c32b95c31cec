// JSON whose object keys keep their insertion order and whose numbers keep integer vs real:
// what goes on the wire (signed fields, sealed plaintexts) is built with this, never QJsonObject.
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

#include <nlohmann/json.hpp>

namespace vorlu {

using OJson = nlohmann::ordered_json;

namespace json {

// Parses UTF-8 JSON text; none on any syntax error (no exception escapes).
std::optional<OJson> parse(QByteArrayView text);

// Compact UTF-8 text; strings are written as UTF-8, not \u escapes; invalid UTF-8 is replaced.
QByteArray dump(const OJson &value);

// Sets key to value: a key already present is replaced in its place, a new one appended.
void set(OJson &object, const std::string &key, OJson value);

// The "text form" of a value: a string as itself; an integer in decimal; a real never as a
// whole number (3.0 stays "3.0"); true/false; null and anything absent as "". Arrays and
// objects as their compact JSON text.
QString textForm(const OJson &value);

// Member of an object, or null when `object` is not an object or lacks the key.
const OJson &member(const OJson &object, std::string_view key);

// Convenience readers of one member: the text form, or `fallback` when missing/null.
QString string(const OJson &object, std::string_view key, const QString &fallback = {});

inline std::string key(const QString &s)
{
    return s.toStdString();
}
inline QString qstr(const std::string &s)
{
    return QString::fromStdString(s);
}

// Conversions for handing values to QML and back (order is lost: display only).
QVariant toVariant(const OJson &value);
OJson fromVariant(const QVariant &value);

} // namespace json
} // namespace vorlu
