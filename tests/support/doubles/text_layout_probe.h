// Where the characters of a text land when Qt lays it out on one line, as a Text item does
// (the paragraph direction taken from the text, right-aligned in a line of the given width).
// Header only; link Qt6::Gui.
#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QTextLayout>
#include <QVector>

#include <cmath>

namespace vorlu::test {

struct LaidOutText
{
    QString text;
    // The horizontal centre of each character's glyphs by logical index; NaN for characters
    // drawn with no glyph (direction marks).
    QVector<qreal> centres;

    // The logical index of the character drawn furthest left or right, marks skipped.
    qsizetype leftmost() const { return extreme(false); }
    qsizetype rightmost() const { return extreme(true); }
    // The character at the left or right end of the line ('\0' for an empty line).
    QChar leftChar() const { return charAt(leftmost()); }
    QChar rightChar() const { return charAt(rightmost()); }
    // The centre of the first occurrence of `c` (NaN when absent).
    qreal centreOf(QChar c, qsizetype from = 0) const
    {
        const qsizetype i = text.indexOf(c, from);
        return i < 0 ? qQNaN() : centres[i];
    }

private:
    QChar charAt(qsizetype i) const { return i < 0 ? QChar() : text[i]; }
    qsizetype extreme(bool right) const
    {
        qsizetype best = -1;
        for (qsizetype i = 0; i < centres.size(); ++i) {
            if (std::isnan(centres[i]) || text[i].isSpace())
                continue;
            if (best < 0 || (right ? centres[i] > centres[best] : centres[i] < centres[best]))
                best = i;
        }
        return best;
    }
};

inline LaidOutText layOutLine(const QString &text, const QFont &font, qreal width = 2000)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setAlignment(Qt::AlignRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(width);
    layout.endLayout();

    LaidOutText out{text, QVector<qreal>(text.size(), qQNaN())};
    for (qsizetype i = 0; i < text.size(); ++i) {
        QRectF box;
        for (const QGlyphRun &run : line.glyphRuns(int(i), 1))
            box |= run.boundingRect();
        if (!box.isNull() && text[i].category() != QChar::Other_Format)
            out.centres[i] = box.center().x();
    }
    return out;
}

} // namespace vorlu::test
