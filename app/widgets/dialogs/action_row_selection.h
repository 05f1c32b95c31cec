// The selection of a dialog's row of actions, walked with the arrow keys: it holds the focus
// of the dialog's content, keeps the selected index (the buttons take no focus of their own)
// and asks for the selected action on Return or Select. Key-down only (repeats are taken and
// do nothing); other keys go on, so Back reaches the key router, which closes the dialog.
// GUI-thread only; an item of its dialog.
#pragma once

#include <QQmlEngine>
#include <QQuickItem>

namespace vorlu {

class ActionRowSelection : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged FINAL)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged FINAL)
public:
    explicit ActionRowSelection(QQuickItem *parent = nullptr);

    int count() const { return m_count; }
    void setCount(int count);
    int selected() const { return m_selected; }
    void setSelected(int index);

    // The rule of one key event: whether it is taken. Left/Up step back, Right/Down forward,
    // stopping at the ends (an arrow at an end is taken and does nothing); Return or Select
    // emits activated() with the selection.
    bool handleKey(int key, bool press, bool repeat);

Q_SIGNALS:
    void countChanged();
    void selectedChanged();
    void activated(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    int m_count = 0;
    int m_selected = 0;
};

} // namespace vorlu
