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

// Where a JSON text comes from; each kind has its own size cap. Every text from outside the
// process (and every stored list) is read through parse() with its kind.
enum class Outside {
    Backend,        // backend replies, opened sealed replies, the start-up configuration: 4 MiB
    Catalogue,      // catalogue API answers: 16 MiB
    SourceConfig,   // source configurations and the opened source box: 8 MiB
    ScriptAnswer,   // values crossing the script engine's bridge: 16 MiB
    Guide,          // programme-guide answers: 16 MiB
    UpdateManifest, // the update manifest: 1 MiB
    StoredList,     // lists kept in the settings (favourites, histories): 8 MiB
    Internal,       // our own texts read back (signed tokens, typed forms): 16 MiB
};

// No value read from outside nests deeper than this: copies, comparisons, dumps and QVariant
// conversions of nlohmann values recurse once per level, so a cap on the text bounds them all.
inline constexpr int kMaxDepth = 256;

qsizetype maxBytes(Outside kind);
QString kindName(Outside kind);

// Parses UTF-8 JSON text of `kind`; none on a syntax error, on a text larger than the kind's
// cap and on nesting deeper than kMaxDepth (checked on the text before any value is built).
// No exception escapes. With `error` the reason goes there and nothing is logged (the caller
// logs its own line); without it a refusal by a cap is logged as one warning line.
std::optional<OJson> parse(QByteArrayView text, Outside kind, QString *error = nullptr);

// The deepest nesting of arrays and objects in a JSON text, counted on its brackets outside
// strings; stops counting once past `limit` (and answers limit + 1).
int nestingDepth(QByteArrayView text, int limit);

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
