/*
 * Gives patterns and plain string code one shared notion of ECMAScript white space and digits. The
 * trimming and removal functions test UTF-16 units one at a time through a switch, while the
 * pattern side pastes a text fragment into PCRE2 character classes. The switch and that fragment
 * list the same code points separately, so a change to one needs the same change in the other.
 */
#include "utils/ecma_chars.h"

namespace vorlu::ecma {

namespace {
// ECMAScript WhiteSpace and LineTerminator code points, as a class body for PCRE2.
const QString kSpaceBody = QStringLiteral(
    "\\t\\n\\x{0B}\\f\\r "
    "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}");
} // namespace

bool isSpace(char32_t c)
{
    switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // U+2000 to U+200A is the one run of neighbouring code points, written as a range in
        // kSpaceBody too.
        return c >= 0x2000 && c <= 0x200A;
    }
}

QString trim(const QString &s)
{
    qsizetype begin = 0, end = s.size();
    // None of the white-space code points is outside the BMP, so UTF-16 units suffice.
    while (begin < end && isSpace(s.at(begin).unicode()))
        ++begin;
    while (end > begin && isSpace(s.at(end - 1).unicode()))
        --end;
    return s.mid(begin, end - begin);
}

QString removeSpaces(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (!isSpace(c.unicode()))
            out.append(c);
    }
    return out;
}

const QString &spaceClass()
{
    static const QString s = QStringLiteral("[") + kSpaceBody + QStringLiteral("]");
    return s;
}

const QString &nonSpaceClass()
{
    static const QString s = QStringLiteral("[^") + kSpaceBody + QStringLiteral("]");
    return s;
}

const QString &digitClass()
{
    static const QString s = QStringLiteral("[0-9]");
    return s;
}

// Copies the pattern while tracking whether the position is inside [...], because a fragment there
// must come without its own brackets. For example, [\s,]\d becomes "[", the bare white-space body,
// ",]" and then "[0-9]".
QString translatePattern(const QString &js)
{
    QString out;
    out.reserve(js.size() + 32);
    bool inClass = false;
    for (qsizetype i = 0; i < js.size(); ++i) {
        const QChar c = js.at(i);
        if (c == QLatin1Char('\\') && i + 1 < js.size()) {
            const QChar n = js.at(i + 1);
            ++i;
            if (n == QLatin1Char('s')) {
                out += inClass ? kSpaceBody : spaceClass();
            } else if (n == QLatin1Char('S') && !inClass) {
                out += nonSpaceClass();
            } else if (n == QLatin1Char('d')) {
                out += inClass ? QStringLiteral("0-9") : digitClass();
            } else if (n == QLatin1Char('D') && !inClass) {
                out += QStringLiteral("[^0-9]");
            } else {
                // Other escapes are copied as a pair, so \] does not end a class and the s after
                // an escaped backslash is not read as \s.
                out += c;
                out += n;
            }
            continue;
        }
        if (c == QLatin1Char('[') && !inClass)
            inClass = true;
        else if (c == QLatin1Char(']') && inClass)
            inClass = false;
        out += c;
    }
    return out;
}

} // namespace vorlu::ecma
