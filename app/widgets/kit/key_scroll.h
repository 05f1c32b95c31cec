// Key scrolling for content without focusable controls (a list of texts that a remote reads
// while the focus stays on a dialog's button): Up and Down move a Flickable by half its height,
// clamped to its ends. GUI-thread only.
#pragma once

#include <QObject>
#include <QQmlEngine>

class QQuickItem;

namespace vorlu {

class KeyScroll : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The content position after `key` (Up or Down) from `position`, for a view of `view` over
    // content of `extent` that starts at `origin`; the position itself for other keys.
    static qreal target(int key, qreal position, qreal origin, qreal extent, qreal view);
    // Moves `flickable` for Up or Down; whether it moved (false at the end that way, for other
    // keys and for content that fits, so the key goes on to others).
    Q_INVOKABLE static bool step(QQuickItem *flickable, int key);
};

} // namespace vorlu
