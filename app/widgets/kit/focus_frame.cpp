#include "widgets/kit/focus_frame.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace vorlu {

FocusFrame::FocusFrame(QQuickItem *parent)
    : QQuickItem(parent)
{
    setActiveFocusOnTab(true);
    setAcceptedMouseButtons(Qt::LeftButton);
}

void FocusFrame::setAcceptNumpadEnter(bool accept)
{
    if (m_numpadEnter == accept)
        return;
    m_numpadEnter = accept;
    Q_EMIT acceptNumpadEnterChanged();
}

void FocusFrame::setSwallowActivation(bool swallow)
{
    if (m_swallow == swallow)
        return;
    m_swallow = swallow;
    Q_EMIT swallowActivationChanged();
}

bool FocusFrame::activatesOn(int key, bool autoRepeat, bool numpadEnter)
{
    if (autoRepeat)
        return false;
    return key == Qt::Key_Return || key == Qt::Key_Select || (numpadEnter && key == Qt::Key_Enter);
}

void FocusFrame::keyPressEvent(QKeyEvent *event)
{
    if (activatesOn(event->key(), event->isAutoRepeat(), m_numpadEnter)) {
        if (m_swallow)
            event->accept();
        else
            event->ignore();
        Q_EMIT activated();
        return;
    }
    event->ignore(); // repeats and every other key go on (focus traversal, parents)
}

void FocusFrame::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

void FocusFrame::mousePressEvent(QMouseEvent *event)
{
    setPressed(true);
    event->accept();
}

void FocusFrame::mouseReleaseEvent(QMouseEvent *event)
{
    const bool inside = contains(event->position());
    const bool wasPressed = m_pressed;
    setPressed(false);
    event->accept();
    if (wasPressed && inside)
        Q_EMIT activated();
}

void FocusFrame::mouseUngrabEvent()
{
    setPressed(false);
}

void FocusFrame::setPressed(bool pressed)
{
    if (m_pressed == pressed)
        return;
    m_pressed = pressed;
    Q_EMIT pressedChanged();
}

} // namespace vorlu
