#include "widgets/kit/text_support.h"

#include <QQuickItem>
#include <QtQml/qqml.h>
#include <cmath>

namespace vorlu {

namespace {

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
    return c.unicode() >= 0x2066 && c.unicode() <= 0x2068;
}

// Each paragraph as `lead` FSI content PDI (nothing around an empty one), the content's own
// isolates balanced: an isolate cannot span a paragraph end, and a stray PDI would close ours.
QString isolateLines(const QString &text, QStringView lead)
{
    QString out;
    out.reserve(text.size() + 8);
    int depth = 0;
    qsizetype lineStart = 0;
    auto closeLine = [&] {
        for (; depth > 0; --depth)
            out.append(kPdi);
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

} // namespace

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
    return std::max(1, int(std::lround(size * scale)));
}

TextScale::TextScale(QObject *owner)
    : QObject(owner)
    , m_item(qobject_cast<QQuickItem *>(owner))
{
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
    if (!m_source) {
        // The ancestor may have set its factor after this item was parented (creation order).
        const_cast<TextScale *>(this)->findSource();
    }
    return m_source ? m_source->factor() : 1.0;
}

void TextScale::setFactor(qreal factor)
{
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
    const qreal before = factor();
    findSource();
    if (!qFuzzyCompare(before, factor()))
        Q_EMIT factorChanged();
}

void TextScale::findSource()
{
    disconnect(m_sourceConnection);
    m_source = nullptr;
    for (QQuickItem *p = m_item ? m_item->parentItem() : nullptr; p; p = p->parentItem()) {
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
