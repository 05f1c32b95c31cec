/*
 * Puts Unicode direction marks into strings and works out an inherited text scale, two jobs that
 * share no state. The string functions return a new string; the prose one first strips the
 * direction controls it finds, then splits each paragraph into sentences and isolates the
 * left-to-right ones. The scale is a chain of links: a `TextScale` without a factor of its own
 * reads its nearest ancestor that has one attached, which may in turn read its own, and change
 * signals travel down the same links.
 */
#include "widgets/kit/text_support.h"

#include <QQuickItem>
#include <QtQml/qqml.h>
#include <cmath>

namespace vorlu {

namespace {

// A final line break is followed by a mark too, and empty text gives the mark alone: "a\nb"
// becomes mark, a, break, mark, b.
QString markLines(const QString &text, QChar mark)
{
    QString out;
    out.reserve(text.size() + 4);
    out.append(mark);
    for (const QChar c : text) {
        out.append(c);
        if (c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            out.append(mark);
    }
    return out;
}

constexpr QChar kRlm(0x200F);
constexpr QChar kFsi(0x2068);
constexpr QChar kPdi(0x2069);

bool isParagraphEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool isIsolateStart(QChar c)
{
    // Embeddings and overrides (U+202A to U+202E) are not counted: the PDI that closes an isolate
    // also ends those opened inside it.
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
}

// Each paragraph as `lead` FSI content PDI (nothing around an empty one), the content's own
// isolates balanced: an isolate cannot span a paragraph end, and a stray PDI would close ours.
QString isolateLines(const QString &text, QStringView lead)
{
    QString out;
    out.reserve(text.size() + 8);
    int depth = 0;
    // Index in `out` just after the current paragraph's FSI; an `out` no longer than this means
    // that nothing was added since.
    qsizetype lineStart = 0;
    auto closeLine = [&] {
        for (; depth > 0; --depth)
            out.append(kPdi);
        // For "a\n" the second paragraph opens with its FSI at index 4, so `lineStart` is 5 and
        // equals the size; truncating to 4 removes that FSI. A lead mark stands before the FSI and
        // therefore stays.
        if (out.size() > lineStart)
            out.append(kPdi);
        else
            out.truncate(lineStart - 1); // an empty paragraph: drop its FSI again
    };
    auto openLine = [&] {
        out.append(lead);
        out.append(kFsi);
        lineStart = out.size();
    };
    openLine();
    for (const QChar c : text) {
        if (isParagraphEnd(c)) {
            closeLine();
            out.append(c);
            openLine();
            continue;
        }
        if (c == kPdi) {
            if (depth == 0)
                continue;
            --depth;
        } else if (isIsolateStart(c)) {
            ++depth;
        }
        out.append(c);
    }
    closeLine();
    return out;
}

bool isDirectionControl(QChar c)
{
    const char16_t u = c.unicode();
    return u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
           || (u >= 0x2066 && u <= 0x2069);
}

// Ends a sentence when followed by a space or the paragraph's end.
bool isSentenceStop(QChar c)
{
    switch (c.unicode()) {
    case u'.':
    case u'!':
    case u'?':
    case 0x2026: // …
    case 0x061F: // ؟
    case 0x06D4: // ۔
        return true;
    default:
        return false;
    }
}

// Ends a sentence by itself (Chinese and Japanese stops take no space after them).
bool isWideSentenceStop(QChar c)
{
    return c.unicode() == 0x3002 || c.unicode() == 0xFF01 || c.unicode() == 0xFF1F;
}

// Closing quotes and brackets that belong to the sentence they end.
bool isSentenceCloser(QChar c)
{
    switch (c.category()) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
        return true;
    default:
        return c == u'"' || c == u'\'' || c == QChar(0x300D) || c == QChar(0x300F);
    }
}

// The direction of a sentence's first strong letter: 1 left to right, -1 right to left, 0 none.
int firstStrong(QStringView text)
{
    // Digits, spaces and punctuation are not strong, so "2024." gives 0 and is not isolated. The
    // caller has already removed isolate marks, so none need skipping here.
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirL:
            return 1;
        case QChar::DirR:
        case QChar::DirAL:
            return -1;
        default:
            break;
        }
    }
    return 0;
}

// One paragraph's sentences, each left-to-right one isolated; the spaces between stay outside.
void appendProseParagraph(QString &out, QStringView para)
{
    qsizetype i = 0;
    const qsizetype n = para.size();
    while (i < n) {
        // Spaces before a sentence stay outside it.
        const qsizetype spaceStart = i;
        while (i < n && para[i].isSpace())
            ++i;
        out.append(para.mid(spaceStart, i - spaceStart));
        if (i >= n)
            break;
        const qsizetype start = i;
        // Takes at least one character, since `start` is not a space, so the outer loop moves on
        // each time.
        while (i < n) {
            const QChar c = para[i++];
            if (isWideSentenceStop(c) || isSentenceStop(c)) {
                // A run such as ?!" is taken whole before the test below, so closing quotes stay
                // with their sentence.
                while (
                    i < n
                    && (isSentenceStop(para[i]) || isWideSentenceStop(para[i]) || isSentenceCloser(para[i])))
                    ++i;
                // In "Version 3.5 is out. Next" the first stop is followed by 5 and does not end
                // the sentence; the second is followed by a space and does. A wide stop needs no
                // space.
                if (isWideSentenceStop(c) || i >= n || para[i].isSpace())
                    break;
            }
        }
        const QStringView sentence = para.mid(start, i - start);
        if (firstStrong(sentence) > 0) {
            out.append(QChar(0x2066));
            out.append(sentence);
            out.append(kPdi);
        } else {
            out.append(sentence);
        }
    }
}

} // namespace

QString Bidi::rtlProse(const QString &text)
{
    // Stripping comes first, so the only isolates in the result are those added below and nothing
    // in the text can close them early.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        if (!isDirectionControl(c))
            clean.append(c);
    }
    QString out;
    out.reserve(clean.size() + 16);
    qsizetype start = 0;
    // Runs one past the end so that the last paragraph, which has no break after it, is written as
    // well. "A.\nB" is cut at 2 and at 4; empty text gives a single RLM.
    for (qsizetype i = 0; i <= clean.size(); ++i) {
        if (i < clean.size() && !isParagraphEnd(clean[i]))
            continue;
        out.append(kRlm);
        appendProseParagraph(out, QStringView(clean).mid(start, i - start));
        if (i < clean.size())
            out.append(clean[i]);
        start = i + 1;
    }
    return out;
}

QString Bidi::rtl(const QString &text)
{
    return markLines(text, QChar(0x200F));
}

QString Bidi::ltr(const QString &text)
{
    return markLines(text, QChar(0x200E));
}

QString Bidi::ltrIsolate(const QString &text)
{
    // The text goes in as it stands, without the balancing of isolate(). An isolate ends with its
    // paragraph, so this suits text of a single line.
    return QChar(0x2066) + text + QChar(0x2069);
}

QString Bidi::isolate(const QString &text)
{
    return isolateLines(text, {});
}

QString Bidi::rtlIsolated(const QString &text)
{
    const QChar rlm = kRlm;
    return isolateLines(text, QStringView(&rlm, 1));
}

int Bidi::pixelSize(qreal size, qreal scale)
{
    // 13 at scale 1.15 is 14.95 and gives 15; 0.3 at scale 1 rounds to 0 and is raised to 1,
    // because a font's pixel size must be above zero.
    return std::max(1, int(std::lround(size * scale)));
}

TextScale::TextScale(QObject *owner)
    : QObject(owner)
    , m_item(qobject_cast<QQuickItem *>(owner))
{
    // An owner that is not an item has no parent chain to search, so its factor is 1.0 until one
    // is set.
    if (m_item)
        connect(m_item, &QQuickItem::parentChanged, this, &TextScale::resolve);
    resolve();
}

TextScale *TextScale::qmlAttachedProperties(QObject *owner)
{
    return new TextScale(owner);
}

qreal TextScale::factor() const
{
    if (m_explicit)
        return m_factor;
    // A source that was destroyed also reads as null here, so a read may search again and connect
    // to a new one.
    if (!m_source) {
        // The ancestor may have set its factor after this item was parented (creation order).
        const_cast<TextScale *>(this)->findSource();
    }
    return m_source ? m_source->factor() : 1.0;
}

void TextScale::setFactor(qreal factor)
{
    // Read before the fields change, so the signal follows the effective value: setting the factor
    // that was already inherited is silent, yet from then on the source is no longer followed.
    const qreal before = this->factor();
    m_explicit = true;
    m_factor = factor;
    if (!qFuzzyCompare(before, factor))
        Q_EMIT factorChanged();
}

void TextScale::resetFactor()
{
    const qreal before = factor();
    m_explicit = false;
    if (!qFuzzyCompare(before, factor()))
        Q_EMIT factorChanged();
}

void TextScale::resolve()
{
    // With an explicit factor both reads give that factor, so a new parent causes no signal.
    const qreal before = factor();
    findSource();
    if (!qFuzzyCompare(before, factor()))
        Q_EMIT factorChanged();
}

void TextScale::findSource()
{
    // The old link goes first, or a former ancestor would still pass its changes on to this
    // object.
    disconnect(m_sourceConnection);
    m_source = nullptr;
    for (QQuickItem *p = m_item ? m_item->parentItem() : nullptr; p; p = p->parentItem()) {
        // `false` looks without creating an attached object. An ancestor that has one but no
        // explicit factor is accepted too, since its factor() asks further up.
        if (auto *attached = qobject_cast<TextScale *>(qmlAttachedPropertiesObject<TextScale>(p, false))) {
            m_source = attached;
            break;
        }
    }
    if (m_source) {
        m_sourceConnection = connect(m_source, &TextScale::factorChanged, this, [this] {
            if (!m_explicit)
                Q_EMIT factorChanged();
        });
    }
}

} // namespace vorlu
