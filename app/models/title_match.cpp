/*
 * Compares two titles by reducing both to a bare form with normalizeTitle. The same-title test
 * wants equal forms; the related test also accepts one form inside the other, through
 * containsAsWord. Apart from the two compiled patterns, nothing is kept between calls.
 */
#include "models/title_match.h"

#include "utils/ecma_chars.h"

#include <QRegularExpression>
#include <string_view>

namespace vorlu {

namespace {

// Punctuation that titles of one work write in different ways.
constexpr char16_t kIgnored[]
    = u"-_\u00B7\u2022.,\uFF0C\u3002!\uFF01?\uFF1F:\uFF1A;\uFF1B\u00AB\u00BB\"\u201C\u201D'\u2019()"
      u"\uFF08\uFF09[]\u3010\u3011";

bool isIgnoredPunctuation(char16_t c)
{
    return std::u16string_view(kIgnored).find(c) != std::u16string_view::npos;
}

// A digit right after the match means a longer number: "abcd1" does not count as found in
// "abcd12".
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
    // The marker goes first, so that a year before it becomes the end: "Name 2021 第1季" turns into
    // "name2021第1季", "name2021", then "name".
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
