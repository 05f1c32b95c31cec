// Title comparisons of the fallback search: a normalised form that ignores case, blanks,
// punctuation, season/episode markers and a trailing year, and the same/related tests on it.
// Lengths and positions count UTF-16 code units.
#pragma once

#include <QString>

namespace vorlu {

QString normalizeTitle(const QString &title);
// Both normalise to the same non-empty text.
bool isSameTitle(const QString &a, const QString &b);
// Same, or one normalised title (of at least 4 units) occurs in the other not followed by a digit.
bool isRelatedTitle(const QString &a, const QString &b);

} // namespace vorlu
