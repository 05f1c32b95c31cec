// The base of every focusable control: takes focus, activates on a key-down of Return or
// Select (numpad Enter only where enabled), once per press, and on a pointer tap; with
// `autofocus` it asks for the focus when first shown, only while its focus scope has no focused
// control yet (so the first request wins). GUI-thread only.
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
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged FINAL)
public:
    explicit FocusFrame(QQuickItem *parent = nullptr);

    bool acceptNumpadEnter() const { return m_numpadEnter; }
    void setAcceptNumpadEnter(bool accept);
    bool swallowActivation() const { return m_swallow; }
    void setSwallowActivation(bool swallow);
    bool isPressed() const { return m_pressed; }
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool autofocus);

    // Whether a QML handler (or any receiver) is connected to the signal, e.g. "tap()": an
    // optional callback of the caller is a signal with or without a handler.
    Q_INVOKABLE bool hasHandler(const QString &signalSignature) const;

    // Whether the key (with its repeat flag) activates a frame.
    static bool activatesOn(int key, bool autoRepeat, bool numpadEnter);
    // Gives `item` the focus of its focus scope unless another control there holds it already
    // (the focus resting on a container of `item` does not count), and unless `item` is hidden.
    // Answers whether it did.
    static bool requestAutofocus(QQuickItem *item);
    // Asks requestAutofocus for `item` right after the current event: the requests made while
    // one tree is built are answered in the tree's order (Qt completes items in reverse), so
    // the first in the tree wins.
    static void scheduleAutofocus(QQuickItem *item);
    // Whether `object`'s signal has a receiver (public form of QObject::isSignalConnected).
    static bool signalHasReceiver(const QObject *object, const char *normalizedSignature);

Q_SIGNALS:
    void activated();
    void acceptNumpadEnterChanged();
    void swallowActivationChanged();
    void pressedChanged();
    void autofocusChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseUngrabEvent() override;

private:
    void setPressed(bool pressed);
    void maybeAutofocus();
    bool m_numpadEnter = false;
    bool m_autofocus = false;
    bool m_shown = false;
    bool m_swallow = true;
    bool m_pressed = false;
};

} // namespace vorlu
