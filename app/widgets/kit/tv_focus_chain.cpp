/*
 * Keeps one index into a list of items in step with the window's active focus, in both directions.
 * An arrow sets the index and then requests focus for that item; a focus change from elsewhere is
 * looked up in the list and sets the index. The first two frames of the window drive the requests
 * for the starting item, and until an arrow is used a new list goes back to the starting index.
 * The confirm keys run the action stored under the same index.
 */
#include "widgets/kit/tv_focus_chain.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <algorithm>

namespace vorlu {

TvFocusChain::TvFocusChain(QQuickItem *parent)
    : QQuickItem(parent)
{
    setActiveFocusOnTab(false);
    setFlag(ItemIsFocusScope, false);
}

TvFocusChain::~TvFocusChain()
{
    // Ends the calls while the members they read still exist; QObject's own disconnection comes
    // only after those are destroyed.
    disconnect(m_frameConnection);
    disconnect(m_focusConnection);
}

QList<QQuickItem *> TvFocusChain::nodes() const
{
    QList<QQuickItem *> out;
    out.reserve(m_nodes.size());
    for (const auto &node : m_nodes)
        out.append(node.data());
    return out;
}

void TvFocusChain::setNodes(const QList<QQuickItem *> &nodes)
{
    // Taken before the list is cleared, since the index refers to the old list. value() gives null
    // when the index is out of range.
    const QPointer<QQuickItem> previous = m_nodes.value(m_index);
    m_nodes.clear();
    for (QQuickItem *node : nodes)
        m_nodes.append(node);
    if (!isComponentComplete()) {
        // An initial index of 5 with three nodes gives 2. An empty list gives 0, because clamp
        // needs an upper bound that is not below the lower one.
        m_index = m_nodes.isEmpty() ? 0 : std::clamp(m_initial, 0, int(m_nodes.size()) - 1);
    } else if (!m_moved) {
        // Nodes that came after the dialog opened (its rows): until the user moves, the
        // initial node of the list as it is now holds the focus, not the one that stood at
        // that place before.
        setIndex(m_nodes.isEmpty() ? 0 : std::clamp(m_initial, 0, int(m_nodes.size()) - 1));
        QQuickItem *node = m_nodes.value(m_index);
        QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
        // Focus is handed over only if the old node or something inside it had it, so a list
        // update does not pull the focus from elsewhere.
        const bool heldBefore = previous && focus && (previous == focus || previous->isAncestorOf(focus));
        if (node != previous && heldBefore && canTakeFocus(node))
            node->forceActiveFocus(Qt::OtherFocusReason);
    } else {
        // The index follows the node that holds the focus in the new list.
        focusItemChanged();
    }
    Q_EMIT nodesChanged();
}

QVariantList TvFocusChain::nodeList() const
{
    QVariantList out;
    for (const auto &node : m_nodes)
        out.append(QVariant::fromValue(static_cast<QObject *>(node.data())));
    return out;
}

void TvFocusChain::setNodeList(const QVariantList &nodes)
{
    QList<QQuickItem *> items;
    // A value that is not an item becomes a null entry instead of being left out, so later nodes
    // keep the index their action has.
    for (const QVariant &v : nodes)
        items.append(qobject_cast<QQuickItem *>(v.value<QObject *>()));
    setNodes(items);
}

void TvFocusChain::setActions(const QJSValue &actions)
{
    m_actions = actions;
    Q_EMIT actionsChanged();
}

void TvFocusChain::setInitialIndex(int index)
{
    if (m_initial == index)
        return;
    m_initial = index;
    // Once the component is complete, a new value leaves the current index alone; it counts at the
    // next setNodes(), if no arrow has been used by then.
    if (!isComponentComplete())
        m_index = m_nodes.isEmpty() ? 0 : std::clamp(m_initial, 0, int(m_nodes.size()) - 1);
    Q_EMIT initialIndexChanged();
}

bool TvFocusChain::canTakeFocus(const QQuickItem *node)
{
    return node && node->isVisible() && node->isEnabled() && node->window();
}

int TvFocusChain::stepIndex(int index, int d, int n)
{
    if (n < 2)
        return index;
    // In C++ the remainder keeps the sign of the dividend: index 0 with step -1 and n = 4 gives
    // -1, then 3 after adding n. The outer modulo brings positive results back below n.
    return ((index + d) % n + n) % n;
}

void TvFocusChain::componentComplete()
{
    QQuickItem::componentComplete();
    // Clamped again because nodes and initial index may be assigned in either order during
    // creation.
    m_index = m_nodes.isEmpty() ? 0 : std::clamp(m_initial, 0, int(m_nodes.size()) - 1);
    watchWindow(window());
}

void TvFocusChain::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves its scene, which then only drops the connections.
    if (change == ItemSceneChange && isComponentComplete())
        watchWindow(value.window);
}

void TvFocusChain::watchWindow(QQuickWindow *window)
{
    if (window == m_window)
        return;
    disconnect(m_frameConnection);
    disconnect(m_focusConnection);
    m_window = window;
    if (!window)
        return;
    // The index follows the focus, however it moved (pointer, traversal, code).
    m_focusConnection
        = connect(window, &QQuickWindow::activeFocusItemChanged, this, &TvFocusChain::focusItemChanged);
    // The count is not reset for a new window, so a chain that has used both tries makes no
    // further requests after moving.
    if (m_initialTries < 2) {
        // The render loop may swap on its own thread: the step runs queued on ours.
        m_frameConnection = connect(window, &QQuickWindow::frameSwapped, this, &TvFocusChain::frameShown,
                                    Qt::QueuedConnection);
        window->update();
    }
}

// The guard at the top also covers a queued call that was posted before the disconnection and
// arrives after it.
void TvFocusChain::frameShown()
{
    // After the first frame a request, after the second one more when still needed; no more.
    if (m_initialTries >= 2)
        return;
    // Counted even if the chain is hidden or has no nodes yet, so such frames use up a try.
    ++m_initialTries;
    if (m_initialTries >= 2)
        disconnect(m_frameConnection);
    else if (m_window)
        m_window->update(); // so the second frame comes even on an idle scene
    if (!isVisible() || m_nodes.isEmpty())
        return;
    // Uses the current index, not the initial one, so an arrow pressed between the two frames is
    // respected.
    QQuickItem *node = m_nodes.value(m_index);
    if (canTakeFocus(node) && !node->hasActiveFocus())
        node->forceActiveFocus(Qt::OtherFocusReason);
}

void TvFocusChain::focusItemChanged()
{
    QQuickItem *focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (!focus || !isVisible())
        return;
    // The first match wins, so if one node contains another, the one earlier in the list gets the
    // index. Focus outside all nodes leaves the index as it was.
    for (int i = 0; i < m_nodes.size(); ++i) {
        QQuickItem *node = m_nodes.at(i);
        if (node && (node == focus || node->isAncestorOf(focus))) {
            setIndex(i);
            return;
        }
    }
}

void TvFocusChain::setIndex(int index)
{
    if (m_index == index)
        return;
    m_index = index;
    Q_EMIT currentIndexChanged();
}

void TvFocusChain::move(int d)
{
    const int n = int(m_nodes.size());
    if (n < 2)
        return;
    // From here on setNodes() follows the focus instead of returning to the initial index.
    m_moved = true;
    // Set before the focus request, so the resulting focusItemChanged() finds the same index and
    // emits nothing more. A null entry still gets the index, and the next arrow steps past it.
    setIndex(stepIndex(m_index, d, n));
    if (QQuickItem *node = m_nodes.value(m_index))
        node->forceActiveFocus(Qt::OtherFocusReason);
}

bool TvFocusChain::runAction()
{
    if (!m_actions.isArray())
        return false;
    const int length = m_actions.property(QStringLiteral("length")).toInt();
    if (m_index >= length)
        return false;
    QJSValue action = m_actions.property(quint32(m_index));
    if (!action.isCallable())
        return false;
    // The result is not examined, so an action that throws still counts as run and its key is
    // consumed.
    action.call();
    return true;
}

void TvFocusChain::keyPressEvent(QKeyEvent *event)
{
    // A held arrow moves one step only; its repeats go on to the parent items.
    if (event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Right:
        // Accepted even when fewer than two nodes leave nothing to move, so the arrow does not
        // travel further up.
        move(+1);
        event->accept();
        return;
    case Qt::Key_Up:
    case Qt::Key_Left:
        move(-1);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Select:
    case Qt::Key_Enter:
        if (runAction())
            event->accept();
        else
            event->ignore();
        return;
    default:
        event->ignore();
        return;
    }
}

void TvFocusChain::keyReleaseEvent(QKeyEvent *event)
{
    event->ignore();
}

} // namespace vorlu
