// ECMAScript character classes as the rules of the system quote them (JavaScript's \s, \d),
// which differ from Qt's: \s covers exactly the ECMAScript white space and line terminators,
// \d only ASCII digits.
#pragma once

#include <QString>

namespace vorlu::ecma {

bool isSpace(char32_t c);
inline bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

// JavaScript String.prototype.trim().
QString trim(const QString &s);
// Removes every white-space character (like s.replace(/\s/g, "")).
QString removeSpaces(const QString &s);

// Pattern fragments for QRegularExpression that match exactly JavaScript's \s, \S and \d.
// Use these in place of \s / \d inside patterns: "x" + ecma::spaceClass() + "+".
const QString &spaceClass();    // [ … ]
const QString &nonSpaceClass(); // [^ … ]
const QString &digitClass();    // [0-9]

// Rewrites \s, \S, \d and \D outside and inside character classes of a JavaScript pattern so
// QRegularExpression matches the same characters.
QString translatePattern(const QString &jsPattern);

} // namespace vorlu::ecma
