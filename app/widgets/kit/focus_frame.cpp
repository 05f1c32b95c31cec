/*
 * Makes an item act as one button for keys and the left mouse button, both ending in activated(),
 * and lets it ask for focus when first shown. Focus requests are gathered in one list and answered
 * together from the event loop, in item-tree order, so the outcome does not depend on which item
 * was completed first. A request yields to an item that already holds the scope's focus.
 */
#include "widgets/kit/focus_frame.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QQuickWindow>
#include <algorithm>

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

void FocusFrame::setAutofocus(bool autofocus)
{
    if (m_autofocus == autofocus)
        return;
    m_autofocus = autofocus;
    Q_EMIT autofocusChanged();
}

namespace {

// QObject::isSignalConnected is protected; a QML handler counts as a receiver there.
struct SignalProbe : QObject
{
    using QObject::isSignalConnected;
};

} // namespace

// A null object or a signature that is not a signal of its class answers false. The signature must
// be normalized, as indexOfSignal compares text.
bool FocusFrame::signalHasReceiver(const QObject *object, const char *normalizedSignature)
{
    if (!object)
        return false;
    const int index = object->metaObject()->indexOfSignal(normalizedSignature);
    if (index < 0)
        return false;
    return static_cast<const SignalProbe *>(object)->isSignalConnected(object->metaObject()->method(index));
}

bool FocusFrame::hasHandler(const QString &signalSignature) const
{
    return signalHasReceiver(this, QMetaObject::normalizedSignature(signalSignature.toLatin1().constData()));
}

bool FocusFrame::requestAutofocus(QQuickItem *item)
{
    // An item hidden again before its request is answered does not take the focus: a hidden
    // control holding it would swallow the keys (an empty state replaced by content at once).
    if (!item || !item->window() || !item->isVisible())
        return false;
    QQuickItem *scope = item->parentItem();
    while (scope && !scope->isFocusScope())
        scope = scope->parentItem();
    if (!scope)
        return false;
    // Another focused item keeps its place, unless it is an ancestor of this one within the same
    // scope: then the focus may move down to this item.
    QQuickItem *holder = scope->scopedFocusItem();
    if (holder && holder != item && !holder->isAncestorOf(item))
        return false;
    item->setFocus(true);
    return true;
}

namespace {

// Child indices from the top of the item tree down to `item`.
QList<int> treePath(const QQuickItem *item)
{
    // The third child of the top item's first child gives {0, 2}. Compared as lists, this sorts
    // before {1} and after its parent's {0}.
    QList<int> path;
    for (; item && item->parentItem(); item = item->parentItem())
        path.prepend(int(item->parentItem()->childItems().indexOf(const_cast<QQuickItem *>(item))));
    return path;
}

QList<QPointer<QQuickItem>> &pendingAutofocus()
{
    static QList<QPointer<QQuickItem>> pending; // GUI thread only; emptied by each flush
    return pending;
}

void flushAutofocus()
{
    // The list is emptied first, so a request made while focus is being given starts a new batch
    // with its own flush.
    auto pending = std::exchange(pendingAutofocus(), {});
    QList<std::pair<QList<int>, QQuickItem *>> ordered;
    for (const auto &item : pending) {
        if (item)
            ordered.append({treePath(item), item.data()});
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &entry : ordered)
        FocusFrame::requestAutofocus(entry.second);
}

} // namespace

void FocusFrame::scheduleAutofocus(QQuickItem *item)
{
    // Only the first request of a batch posts the flush; later ones join the list before it runs.
    if (pendingAutofocus().isEmpty())
        QMetaObject::invokeMethod(qApp, &flushAutofocus, Qt::QueuedConnection);
    pendingAutofocus().append(item);
}

void FocusFrame::componentComplete()
{
    QQuickItem::componentComplete();
    maybeAutofocus();
}

void FocusFrame::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemVisibleHasChanged)
        maybeAutofocus();
}

void FocusFrame::maybeAutofocus()
{
    // First show: completed, in a window and visible; asked once.
    if (m_shown || !isComponentComplete() || !window() || !isVisible())
        return;
    // Set even when autofocus is off, so turning it on after the first show asks for nothing.
    m_shown = true;
    if (m_autofocus)
        scheduleAutofocus(this);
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
        // Without swallowing, the key press goes on to the parents although activated() is emitted
        // too.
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
    // Read before setPressed(false) clears it. A release outside the item, or after the grab was
    // lost, does not activate.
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
