#include "models/title_match.h"

#include "utils/ecma_chars.h"

#include <QRegularExpression>

namespace vorlu {

namespace {

bool isIgnoredPunctuation(char16_t c)
{
    switch (c) {
    case u'-': case u'_': case u'\u00B7': case u'\u2022': case u'.': case u',': case u'\uFF0C':
    case u'\u3002': case u'!': case u'\uFF01': case u'?': case u'\uFF1F': case u':': case u'\uFF1A':
    case u';': case u'\uFF1B': case u'\u00AB': case u'\u00BB': case u'"': case u'\u201C':
    case u'\u201D': case u'\'': case u'\u2019': case u'(': case u')': case u'\uFF08': case u'\uFF09':
    case u'[': case u']': case u'\u3010': case u'\u3011':
        return true;
    default:
        return false;
    }
}

bool containsAsWord(const QString &haystack, const QString &needle)
{
    const qsizetype at = haystack.indexOf(needle);
    if (at < 0)
        return false;
    const qsizetype end = at + needle.size();
    if (end >= haystack.size())
        return true;
    return !ecma::isDigit(haystack.at(end).unicode());
}

} // namespace

QString normalizeTitle(const QString &title)
{
    static const QRegularExpression marker(QStringLiteral("第[0-9一二三四五六七八九十百千]+[季集部期话]"));
    static const QRegularExpression trailingYear(QStringLiteral("[0-9]{4}\\z"));

    const QString lower = title.toLower();
    QString kept;
    kept.reserve(lower.size());
    // Every character of the ignored set is a single UTF-16 unit; surrogates pass through.
    for (const QChar ch : lower) {
        const char16_t c = ch.unicode();
        if (!ecma::isSpace(c) && !isIgnoredPunctuation(c))
            kept.append(ch);
    }
    kept.remove(marker);
    kept.remove(trailingYear);
    return kept;
}

bool isSameTitle(const QString &a, const QString &b)
{
    const QString na = normalizeTitle(a);
    return !na.isEmpty() && na == normalizeTitle(b);
}

bool isRelatedTitle(const QString &a, const QString &b)
{
    const QString na = normalizeTitle(a);
    const QString nb = normalizeTitle(b);
    if (na.isEmpty() || nb.isEmpty())
        return false;
    if (na == nb)
        return true;
    if (na.size() >= 4 && containsAsWord(nb, na))
        return true;
    if (nb.size() >= 4 && containsAsWord(na, nb))
        return true;
    return false;
}

} // namespace vorlu
