/*
 * Turns JSON text into ordered values and back, and moves such values to and from plain text and
 * QVariant. Text enters through parse(), which measures its size and bracket depth before the
 * library builds anything, so the recursive dump and conversions work on values of bounded depth.
 * Missing, null or mistyped input is answered with an empty result or a fallback instead of an
 * exception. The functions keep no state between calls.
 */
#include "utils/ordered_json.h"

#include <QLoggingCategory>
#include <QVariantList>
#include <QVariantMap>
#include <cmath>
#include <cstdio>

Q_LOGGING_CATEGORY(lcJson, "vorlu.json")

namespace vorlu::json {

// A kind not named with its own return falls through to the 16 MiB at the end.
qsizetype maxBytes(Outside kind)
{
    constexpr qsizetype MiB = 1024 * 1024;
    switch (kind) {
    case Outside::Backend:
        return 4 * MiB;
    case Outside::SourceConfig:
    case Outside::StoredList:
        return 8 * MiB;
    case Outside::UpdateManifest:
        return 1 * MiB;
    case Outside::Catalogue:
    case Outside::ScriptAnswer:
    case Outside::Guide:
    case Outside::Internal:
        break;
    }
    return 16 * MiB;
}

// parse() puts these words in front of its warning, as in "backend answer refused: larger than
// 4194304 bytes".
QString kindName(Outside kind)
{
    switch (kind) {
    case Outside::Backend:
        return QStringLiteral("backend answer");
    case Outside::Catalogue:
        return QStringLiteral("catalogue answer");
    case Outside::SourceConfig:
        return QStringLiteral("source configuration");
    case Outside::ScriptAnswer:
        return QStringLiteral("script answer");
    case Outside::Guide:
        return QStringLiteral("guide answer");
    case Outside::UpdateManifest:
        return QStringLiteral("update manifest");
    case Outside::StoredList:
        return QStringLiteral("stored list");
    case Outside::Internal:
        break;
    }
    return QStringLiteral("internal text");
}

// One pass with no recursion, so hostile depth costs no stack. Bracket kinds are not matched
// against each other; malformed text still gets a number and is left for the parser to reject.
// With limit 2, "[[[" returns 3 at the third bracket, while ["]["] counts as 1 because the inner
// brackets lie in a string.
int nestingDepth(QByteArrayView text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i; // the escaped character cannot end the string
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return limit + 1;
            }
            break;
        case ']':
        case '}':
            // A stray closing bracket must not push the count below zero, or it would hide later
            // openings: "]][[" has to give 2, not 0.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

// The size test comes first, so the depth scan never runs over an oversized text. Both limits are
// inclusive: 256 levels pass and 257 are refused. The text "null" is valid and yields a null
// value, which differs from no value.
std::optional<OJson> parse(QByteArrayView text, Outside kind, QString *error)
{
    QString refusal;
    if (text.size() > maxBytes(kind))
        refusal = QStringLiteral("larger than %1 bytes").arg(maxBytes(kind));
    else if (nestingDepth(text, kMaxDepth) > kMaxDepth)
        refusal = QStringLiteral("nested deeper than %1 levels").arg(kMaxDepth);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        else
            qCWarning(lcJson).noquote() << kindName(kind) + QStringLiteral(" refused: ") + refusal;
        return std::nullopt;
    }
    // With exceptions off, a syntax error comes back as a discarded value, which must be tested
    // before use.
    OJson value = OJson::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded()) {
        // Without `error` a syntax error leaves no log line, unlike a refusal by a cap.
        if (error)
            *error = QStringLiteral("invalid JSON");
        return std::nullopt;
    }
    return value;
}

QByteArray dump(const OJson &value)
{
    // The replace handler matters: the library's default handler throws on invalid UTF-8.
    const std::string s = value.dump(-1, ' ', false, OJson::error_handler_t::replace);
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Anything that is not an object is discarded first: setting "a" to 3 on [1,2] leaves {"a":3}.
void set(OJson &object, const std::string &key, OJson value)
{
    if (!object.is_object())
        object = OJson::object();
    object[key] = std::move(value); // ordered_json replaces in place and appends new keys
}

namespace {
QString realText(double d)
{
    // Handled before the dump, because the library writes non-finite numbers as null.
    if (std::isnan(d) || std::isinf(d))
        return std::isnan(d) ? QStringLiteral("NaN")
                             : (d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity"));
    // Shortest text that reads back as the same double, with ".0" for whole values.
    QString s = QString::fromStdString(OJson(d).dump());
    return s;
}
} // namespace

QString textForm(const OJson &value)
{
    switch (value.type()) {
    case OJson::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case OJson::value_t::number_integer:
        return QString::number(value.get<qint64>());
    // Kept apart from the signed case: values above 9223372036854775807 do not fit in qint64.
    case OJson::value_t::number_unsigned:
        return QString::number(value.get<quint64>());
    case OJson::value_t::number_float:
        return realText(value.get<double>());
    case OJson::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case OJson::value_t::null:
    case OJson::value_t::discarded:
        return {};
    default:
        return QString::fromUtf8(dump(value));
    }
}

// The reference points into `object` or at the shared null, so `object` must outlive it and stay
// unmodified meanwhile. A stored null looks the same as a missing key.
const OJson &member(const OJson &object, std::string_view key)
{
    static const OJson null;
    if (!object.is_object())
        return null;
    auto it = object.find(key);
    return it == object.end() ? null : *it;
}

// A member holding "" counts as present and returns "", not the fallback.
QString string(const OJson &object, std::string_view key, const QString &fallback)
{
    const OJson &v = member(object, key);
    return v.is_null() ? fallback : textForm(v);
}

// Integers keep their signedness and reals stay double, so fromVariant() can restore the same
// number kinds. Null becomes an invalid QVariant, which fromVariant() turns back into null.
QVariant toVariant(const OJson &value)
{
    switch (value.type()) {
    case OJson::value_t::object: {
        // QVariantMap sorts by key: {"b":1,"a":2} comes out as a, then b.
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(QString::fromStdString(it.key()), toVariant(it.value()));
        return map;
    }
    case OJson::value_t::array: {
        QVariantList list;
        for (const auto &v : value)
            list.append(toVariant(v));
        return list;
    }
    case OJson::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case OJson::value_t::number_integer:
        return QVariant::fromValue(value.get<qint64>());
    case OJson::value_t::number_unsigned:
        return QVariant::fromValue(value.get<quint64>());
    case OJson::value_t::number_float:
        return value.get<double>();
    case OJson::value_t::boolean:
        return value.get<bool>();
    default:
        return {};
    }
}

OJson fromVariant(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        OJson o = OJson::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            o[it.key().toStdString()] = fromVariant(it.value());
        return o;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        OJson a = OJson::array();
        for (const QVariant &v : value.toList())
            a.push_back(fromVariant(v));
        return a;
    }
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return nullptr;
    // Other types are stored as their text, so one without a text conversion becomes "".
    default:
        return value.toString().toStdString();
    }
}

} // namespace vorlu::json
