// The text rules of the project's text component: the paragraph direction is forced (Qt takes
// it from the first strong letter), left-to-right islands are isolated (U+2066 … U+2069), outside
// text is a first-strong isolate (U+2068 … U+2069) inside the line, and sizes are scaled and
// rounded once. `TextScale` is an attached factor that items inherit from
// their nearest ancestor that sets it (ZDScaled sets zdScale). GUI-thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickItem;

namespace vorlu {

class Bidi : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Every paragraph right to left (a leading U+200F on each line).
    Q_INVOKABLE static QString rtl(const QString &text);
    // Every paragraph left to right (a leading U+200E on each line).
    Q_INVOKABLE static QString ltr(const QString &text);
    // A left-to-right island inside right-to-left text (U+2066 … U+2069).
    Q_INVOKABLE static QString ltrIsolate(const QString &text);
    // Outside text (a title, name, description or keyword) as a run of its own direction: every
    // paragraph between U+2068 (first-strong isolate) and U+2069, so its punctuation stays with
    // it and it neither reorders nor is reordered by the text around it. Isolate marks inside
    // the text are balanced (an unmatched U+2069 is dropped, an unclosed isolate is closed), so
    // the text cannot leak out of its run. Empty paragraphs stay empty.
    Q_INVOKABLE static QString isolate(const QString &text);
    // Outside text as the whole line: every paragraph right to left, its content isolated.
    Q_INVOKABLE static QString rtlIsolated(const QString &text);
    // Outside prose (a description) inside the right-to-left interface: every paragraph right to
    // left, and each sentence whose own direction is left to right (its first strong letter is
    // Latin, Chinese, ...) a left-to-right isolate, so its full stop stays at its end and cannot
    // start a wrapped line; sentences of the paragraph's direction are left as they are. Paragraph
    // breaks are kept; the text's own direction controls are dropped, so it cannot leak out.
    Q_INVOKABLE static QString rtlProse(const QString &text);
    // Logical size × scale, rounded once to whole pixels (at least 1).
    Q_INVOKABLE static int pixelSize(qreal size, qreal scale);
};

class TextScale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("TextScale is an attached property")
    QML_ATTACHED(TextScale)
    Q_PROPERTY(qreal factor READ factor WRITE setFactor RESET resetFactor NOTIFY factorChanged FINAL)
public:
    explicit TextScale(QObject *owner);
    static TextScale *qmlAttachedProperties(QObject *owner);

    qreal factor() const;
    void setFactor(qreal factor);
    void resetFactor();

Q_SIGNALS:
    void factorChanged();

private:
    void resolve();
    void findSource();
    QPointer<QQuickItem> m_item;
    QPointer<TextScale> m_source;
    QMetaObject::Connection m_sourceConnection;
    bool m_explicit = false;
    qreal m_factor = 1.0;
};

} // namespace vorlu
