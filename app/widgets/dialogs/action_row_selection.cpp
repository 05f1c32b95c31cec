/*
 * Turns arrow keys into moves of a selected index and Return or Select into activated(). A key
 * press goes through handleKey(), whose answer decides whether the event stops here or goes on to
 * the parent item. The setters emit their signals only on a real change.
 */
#include "widgets/dialogs/action_row_selection.h"

#include <QKeyEvent>

namespace vorlu {

ActionRowSelection::ActionRowSelection(QQuickItem *parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, false);
    setActiveFocusOnTab(false);
}

void ActionRowSelection::setCount(int count)
{
    // A negative count becomes 0, which leaves no index that handleKey() would activate.
    count = std::max(0, count);
    if (m_count == count)
        return;
    m_count = count;
    Q_EMIT countChanged();
}

void ActionRowSelection::setSelected(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    Q_EMIT selectedChanged();
}

bool ActionRowSelection::handleKey(int key, bool press, bool repeat)
{
    if (!press)
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Select:
        if (!repeat && m_selected >= 0 && m_selected < m_count)
            Q_EMIT activated(m_selected);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (!repeat && m_selected >= 1)
            setSelected(m_selected - 1);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        // With 3 actions, index 1 moves to 2; at 2 the test 2 < 2 fails and the selection stays.
        if (!repeat && m_selected < m_count - 1)
            setSelected(m_selected + 1);
        return true;
    default:
        return false;
    }
}

void ActionRowSelection::keyPressEvent(QKeyEvent *event)
{
    event->setAccepted(handleKey(event->key(), true, event->isAutoRepeat()));
}

void ActionRowSelection::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

} // namespace vorlu
