// The base of every focusable control: takes focus, activates on a key-down of Return or
// Select (numpad Enter only where enabled), once per press, and on a pointer tap.
// GUI-thread only.
#pragma once

#include <QQuickItem>

namespace vorlu {

class FocusFrame : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Also activate on numpad Enter (Key_Enter); off unless a control asks for it.
    Q_PROPERTY(bool acceptNumpadEnter READ acceptNumpadEnter WRITE setAcceptNumpadEnter NOTIFY
                   acceptNumpadEnterChanged FINAL)
    // Whether Return/Select are consumed; a frame without an action still swallows them.
    Q_PROPERTY(bool swallowActivation READ swallowActivation WRITE setSwallowActivation NOTIFY
                   swallowActivationChanged FINAL)
    Q_PROPERTY(bool pressed READ isPressed NOTIFY pressedChanged FINAL)
public:
    explicit FocusFrame(QQuickItem *parent = nullptr);

    bool acceptNumpadEnter() const { return m_numpadEnter; }
    void setAcceptNumpadEnter(bool accept);
    bool swallowActivation() const { return m_swallow; }
    void setSwallowActivation(bool swallow);
    bool isPressed() const { return m_pressed; }

    // Whether the key (with its repeat flag) activates a frame.
    static bool activatesOn(int key, bool autoRepeat, bool numpadEnter);

Q_SIGNALS:
    void activated();
    void acceptNumpadEnterChanged();
    void swallowActivationChanged();
    void pressedChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    void setPressed(bool pressed);
    bool m_numpadEnter = false;
    bool m_swallow = true;
    bool m_pressed = false;
};

} // namespace vorlu
