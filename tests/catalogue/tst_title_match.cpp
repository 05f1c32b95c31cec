// Title normalisation and the same/related title tests of the fallback search.
#include "models/title_match.h"

#include <QtTest>

using namespace vorlu;

// Qt Test fills a table from each _data slot and then runs the slot of the same name without that
// suffix once per row, so the two names must keep matching.
class TstTitleMatch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void normalize_data();
    void normalize();
    void same_data();
    void same();
    void related_data();
    void related();
};

void TstTitleMatch::normalize_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    QTest::newRow("punctuation and case") << "The Show: Part-1"
                                          << "theshowpart1";
    QTest::newRow("season marker") << "某剧 第二季"
                                   << "某剧";
    // The last four digits are cut as a year even when another digit stands before them:
    // "film12345" loses 2345 and keeps "film1".
    QTest::newRow("five trailing digits") << "Film 12345"
                                          << "film1";
    QTest::newRow("year in parentheses") << "Name (2019)"
                                         << "name";
    QTest::newRow("year after blank") << "name 2019"
                                      << "name";
    QTest::newRow("marker with blanks") << "剧 第 2 季"
                                        << "剧";
    QTest::newRow("digit marker, episode") << "剧第12集"
                                           << "剧";
    // All five units are cut in the middle of a title too, with Chinese or ASCII numerals, and the
    // text between the markers closes up.
    QTest::newRow("every marker kind") << "a第一季b第2部c第十期d第百话e第3集"
                                       << "abcde";
    QTest::newRow("marker needs a unit") << "剧第二"
                                         << "剧第二";
    // U+FEFF must go as well. ECMAScript counts it as a blank but QChar::isSpace does not, so that
    // check alone would fail this row.
    QTest::newRow("ecma blanks") << QStringLiteral("A\u00A0B\u3000C\tD\u2028E\uFEFFF") << "abcdef";
    // The corner brackets 「」 stay, while the other CJK brackets and punctuation marks in this row
    // are dropped.
    QTest::newRow("cjk punctuation") << QStringLiteral("【剧】（上）「x」，。！？：；") << "剧上「x」";
    QTest::newRow("quotes and bullets")
        << QStringLiteral("\u00ABa\u00BB\"b\"\u201Cc\u201D'd'\u2019e\u00B7f\u2022g_h[i]") << "abcdefghi";
    QTest::newRow("three digits stay") << "Film 123"
                                       << "film123";
    // A title that is nothing but a year ends up empty, which the comparison functions then have
    // to handle.
    QTest::newRow("year only") << "2019"
                               << "";
    QTest::newRow("unicode lower case") << QStringLiteral("ÄÖÜ Σ") << QStringLiteral("äöü σ").remove(' ');
    // These are Arabic-Indic digits. QChar::isDigit accepts them, so the year rule has to be
    // limited to 0-9.
    QTest::newRow("non-ascii digits are not years") << QStringLiteral("x٢٠١٩") << QStringLiteral("x٢٠١٩");
    QTest::newRow("empty") << ""
                           << "";
}

void TstTitleMatch::normalize()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(normalizeTitle(title), expected);
}

void TstTitleMatch::same_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("two empty titles") << ""
                                      << "" << false;
    // Both sides are non-empty before normalising and empty after it, so the emptiness check must
    // look at the normalised text.
    QTest::newRow("both only punctuation") << "!!"
                                           << "??" << false;
    QTest::newRow("year and case differ") << "Name (2019)"
                                          << "name 2019" << true;
    QTest::newRow("season ignored") << "某剧 第二季"
                                    << "某剧" << true;
    QTest::newRow("different") << "abc"
                               << "abd" << false;
}

void TstTitleMatch::same()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(isSameTitle(a, b), same);
}

void TstTitleMatch::related_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("related");
    // Equality after normalising is enough by itself: "abc" has only three units, below the
    // minimum for containment.
    QTest::newRow("equal") << "abc"
                           << "ABC" << true;
    // A digit right after the contained title marks a different part, so "abcd" and "abcd2" are
    // kept apart.
    QTest::newRow("digit follows") << "abcd"
                                   << "abcd2" << false;
    QTest::newRow("letter follows") << "abcd"
                                    << "abcdx" << true;
    QTest::newRow("reverse order") << "abcdx"
                                   << "abcd" << true;
    QTest::newRow("needs four units") << "abc"
                                      << "abcx" << false;
    // The match at index 0 is followed by "2" and decides the result; the one at index 5, which
    // ends the text, is not tried.
    QTest::newRow("only first occurrence") << "abcd"
                                           << "abcd2abcd" << false;
    QTest::newRow("at the end") << "abcd"
                                << "xxabcd" << true;
    QTest::newRow("in the middle") << "abcd"
                                   << "xabcdy" << true;
    QTest::newRow("one side empty") << ""
                                    << "abcd" << false;
    // "2019" normalises to an empty text, which any string contains, so it has to be ruled out
    // before the containment search.
    QTest::newRow("empty after normalising") << "abcd"
                                             << "2019" << false;
    // Length is counted in UTF-16 units, and these four characters take one each, just reaching
    // the minimum.
    QTest::newRow("four chinese units") << "流浪地球"
                                        << "流浪地球外传" << true;
    QTest::newRow("three chinese units") << "流浪地"
                                         << "流浪地球" << false;
    QTest::newRow("unrelated") << "abcd"
                               << "efgh" << false;
}

void TstTitleMatch::related()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, related);
    QCOMPARE(isRelatedTitle(a, b), related);
}

// The guiless main creates a QCoreApplication, so no display is needed. The moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstTitleMatch)
#include "tst_title_match.moc"
