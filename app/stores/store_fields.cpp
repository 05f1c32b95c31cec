/*
 * Reads stored JSON forgivingly at two levels. The field readers turn one member of an object into
 * a C++ value and fall back to a default where the kind does not fit. readArray() parses a whole
 * list text and, when that fails, lets readablePrefix() close the text with a bracket after one of
 * the ends found by elementEnds() and parse it again. The element checks at the end tell a caller
 * which of the resulting elements are worth passing to the field readers.
 */
#include "stores/store_fields.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vorlu::storefields {

QString text(const OJson &object, std::string_view key)
{
    const OJson &v = json::member(object, key);
    if (v.is_string() || v.is_number() || v.is_boolean())
        return json::textForm(v);
    return {};
}

qint64 integer(const OJson &object, std::string_view key)
{
    const OJson &v = json::member(object, key);
    if (v.is_number_integer())
        return v.get<qint64>();
    if (v.is_number_unsigned())
        return qint64(std::min<quint64>(v.get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // Converting a double outside the range of qint64 is undefined in C++, so NaN, infinities
        // and magnitudes from 9.0e18 up, a little below the limit of about 9.22e18, read as 0.
        // Within it 3.9 gives 3 and -3.9 gives -3.
        if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
            return 0;
        return qint64(std::trunc(d));
    }
    if (v.is_string()) {
        bool ok = false;
        // The whole text must be an integer that fits: " 42 " gives 42, while "42.5" or a number
        // too large leaves ok false and gives 0.
        const qint64 n = QString::fromStdString(v.get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? n : 0;
    }
    return 0;
}

int int32(const OJson &object, std::string_view key)
{
    return int(std::clamp<qint64>(integer(object, key), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

double real(const OJson &object, std::string_view key)
{
    const OJson &v = json::member(object, key);
    if (v.is_number()) {
        const double d = v.get<double>();
        return std::isfinite(d) ? d : 0.0;
    }
    if (v.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
        // Qt also accepts texts such as "inf" and "nan" as numbers, so ok alone does not keep them
        // out.
        return ok && std::isfinite(d) ? d : 0.0;
    }
    return 0.0;
}

namespace {
// Ends (one past) of the whole elements at the top of a list text, in order, up to the first
// place the text goes deeper than the cap; counted on brackets outside strings.
std::vector<qsizetype> elementEnds(QByteArrayView text)
{
    // For [1,{"a":2},3 the ends are 2, 10 and 10: the comma closes the 1, the brace closes the
    // object and the comma after it gives the same end again. The last 3 gets none, since a number
    // at the cut may have lost digits.
    std::vector<qsizetype> ends;
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                if (depth == 1)
                    ends.push_back(i + 1);
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > json::kMaxDepth)
                return ends;
            break;
        case ']':
        case '}':
            if (--depth == 1)
                ends.push_back(i + 1);
            else if (depth <= 0)
                return ends;
            break;
        case ',':
            // Numbers, true, false and null have no closing character, so the comma ends them; the
            // end is i, which leaves the comma out of the prefix.
            if (depth == 1)
                ends.push_back(i);
            break;
        default:
            break;
        }
    }
    return ends;
}

// The whole elements before the damage of a list text that cannot be read (cut short, a deep
// or broken element): the longest prefix that ends after an element and reads as a list.
std::optional<OJson> readablePrefix(QByteArrayView text)
{
    constexpr int maxTries = 8;
    const qsizetype open = text.indexOf('[');
    if (open < 0 || !QByteArrayView(text.first(open)).trimmed().isEmpty())
        return std::nullopt;
    const std::vector<qsizetype> ends = elementEnds(text);
    int tries = 0;
    // Ends are tried from the last backwards, so the first prefix that parses is the longest of
    // those tried. Bracket counting does not check an element's inside, so only the parse shows
    // whether it is sound. Each try parses a whole prefix, hence the limit of 8.
    for (auto it = ends.rbegin(); it != ends.rend() && tries < maxTries; ++it, ++tries) {
        QByteArray prefix = text.first(*it).toByteArray();
        prefix += ']';
        QString ignored;
        std::optional<OJson> parsed = json::parse(prefix, json::Outside::StoredList, &ignored);
        if (parsed && parsed->is_array())
            return parsed;
    }
    return std::nullopt;
}
} // namespace

ArrayReading readArray(const QString &stored)
{
    ArrayReading out;
    if (stored.isEmpty()) {
        out.damage = QStringLiteral("empty text");
        return out;
    }
    const QByteArray text = stored.toUtf8();
    QString why;
    std::optional<OJson> parsed = json::parse(text, json::Outside::StoredList, &why);
    if (parsed && parsed->is_array()) {
        out.elements = std::move(parsed);
        return out;
    }
    if (parsed) {
        out.damage = QStringLiteral("not a list");
        return out;
    }
    out.damage = why;
    // A text over the size cap is not searched for a prefix. Elements and damage can both be set
    // on return, so a caller has to look at both.
    if (text.size() <= json::maxBytes(json::Outside::StoredList)) {
        out.elements = readablePrefix(text);
        if (out.elements)
            out.damage += QStringLiteral(", %1 whole entries read before it").arg(out.elements->size());
    }
    return out;
}

bool hasId(const OJson &object)
{
    const OJson &id = json::member(object, "vodId");
    // Any integer counts as an id, 0 included; a real or a boolean does not, although text() would
    // read one.
    if (id.is_number_integer())
        return true;
    return id.is_string() && !QString::fromStdString(id.get<std::string>()).trimmed().isEmpty();
}

bool namesTitle(const OJson &object)
{
    const OJson &name = json::member(object, "vodName");
    return hasId(object) && name.is_string()
           && !QString::fromStdString(name.get<std::string>()).trimmed().isEmpty();
}

bool readableFields(const OJson &object, std::span<const std::string_view> fields)
{
    return std::none_of(fields.begin(), fields.end(), [&](std::string_view field) {
        const OJson &v = json::member(object, field);
        return v.is_object() || v.is_array();
    });
}

} // namespace vorlu::storefields
