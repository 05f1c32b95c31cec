// The nine colours of the Vorlu kit (the portrait pages' controls), the same in every theme,
// and the kit's opacity rule. Constants only; usable from any thread.
#pragma once

#include "providers/accent_color.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace vorlu {

class VorluColors : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT FINAL)
    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT FINAL)
    Q_PROPERTY(QColor text READ text CONSTANT FINAL)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT FINAL)
    Q_PROPERTY(QColor muted READ muted CONSTANT FINAL)
    Q_PROPERTY(QColor surface READ surface CONSTANT FINAL)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT FINAL)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT FINAL)
    Q_PROPERTY(QColor live READ live CONSTANT FINAL)
public:
    using QObject::QObject;

    static QColor accent() { return QColor::fromRgba(kAccentRgb); }
    // The darker end of accent gradients.
    static QColor accentDeep() { return QColor(0xFF2AA9CCu); }
    // Main text, the default of the kit's text.
    static QColor text() { return QColor(0xFFE8EDF2u); }
    // Secondary text and the close icon.
    static QColor textSecondary() { return QColor(0xFF8B95A5u); }
    // Chevrons and the drag handle.
    static QColor muted() { return QColor(0xFF5C6270u); }
    // The raised surface of pills, ghost buttons and dividers.
    static QColor surface() { return QColor(0xFF1A212Cu); }
    static QColor hairline() { return QColor(0xFF232A38u); }
    // Text and icons on the accent.
    static QColor onAccent() { return QColor(0xFF07131Au); }
    static QColor live() { return QColor(0xFFFF4D4Fu); }

    // The colour with its alpha replaced by `opacity` of 255, rounded.
    Q_INVOKABLE static QColor alpha(const QColor &color, qreal opacity)
    {
        QColor c = color;
        c.setAlpha(qBound(0, qRound(opacity * 255), 255));
        return c;
    }
};

} // namespace vorlu
