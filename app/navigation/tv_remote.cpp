/*
 * Turns key events of one window into remote actions and decides who gets each press. The event
 * filter passes presses to handleKey(), which asks the navigator what is on top and then lets text
 * editing, a modal route, the registered callbacks or the fallback for Back take the key, in that
 * order. A true answer consumes the event; false lets it travel on to the focused item. Handled
 * Backs leave a time stamp that didPopRoute() later reads, so that one press does not count twice.
 * Registrations, the focus keeper and both time stamps live in the one scope object.
 */
#include "navigation/tv_remote.h"

#include "navigation/focus_keeper.h"
#include "navigation/navigator.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

Q_LOGGING_CATEGORY(lcRemote, "vorlu.remote")

namespace vorlu {

namespace {

// Compares class names because these Qt Quick types have no public C++ header. Types derived from
// them, such as the TextField and TextArea controls, match too.
bool isTextField(const QObject *object)
{
    return object && (object->inherits("QQuickTextInput") || object->inherits("QQuickTextEdit"));
}

// First text field at or below `item`, depth first, pre-order.
QQuickItem *findEditableText(QQuickItem *item)
{
    if (!item)
        return nullptr;
    if (isTextField(item))
        return item;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findEditableText(child))
            return found;
    }
    return nullptr;
}

const std::function<void()> &noCallback()
{
    // Static, because forKey() returns a reference that must stay valid after the call.
    static const std::function<void()> none;
    return none;
}

} // namespace

RemoteKey remoteKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_ChannelUp:
        return RemoteKey::Up;
    case Qt::Key_Down:
    case Qt::Key_ChannelDown:
        return RemoteKey::Down;
    case Qt::Key_Left:
        return RemoteKey::Left;
    case Qt::Key_Right:
        return RemoteKey::Right;
    case Qt::Key_Return:
    case Qt::Key_Select:
        return RemoteKey::Ok;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
    case Qt::Key_Back:
        return RemoteKey::Back;
    case Qt::Key_MediaTogglePlayPause:
    case Qt::Key_MediaPlay:
    case Qt::Key_MediaPause:
    case Qt::Key_MediaStop:
    case Qt::Key_Space:
        return RemoteKey::PlayPause;
    case Qt::Key_AudioForward:
    case Qt::Key_MediaNext:
        return RemoteKey::SeekFwd;
    case Qt::Key_AudioRewind:
    case Qt::Key_MediaPrevious:
        return RemoteKey::SeekBack;
    default:
        return RemoteKey::None; // numpad Enter (Key_Enter) among them
    }
}

bool isBackKey(int key)
{
    return remoteKeyOf(key) == RemoteKey::Back;
}

// A held OK must act once, while arrows and seek keys keep acting. dispatch() leaves a dropped
// repeat unconsumed, so it still reaches the focused item.
bool dropsRepeats(int key)
{
    switch (remoteKeyOf(key)) {
    case RemoteKey::Ok:
    case RemoteKey::Back:
    case RemoteKey::PlayPause:
        return true;
    default:
        return false;
    }
}

const std::function<void()> &RemoteHandlers::forKey(RemoteKey key) const
{
    switch (key) {
    case RemoteKey::Up:
        return onUp;
    case RemoteKey::Down:
        return onDown;
    case RemoteKey::Left:
        return onLeft;
    case RemoteKey::Right:
        return onRight;
    case RemoteKey::Ok:
        return onOk;
    case RemoteKey::Back:
        return onBack;
    case RemoteKey::PlayPause:
        return onPlayPause;
    case RemoteKey::SeekFwd:
        return onSeekFwd;
    case RemoteKey::SeekBack:
        return onSeekBack;
    case RemoteKey::None:
        break;
    }
    return noCallback();
}

TvRemoteScopeState::TvRemoteScopeState(QObject *parent)
    : QObject(parent)
{}

TvRemoteScopeState::~TvRemoteScopeState() = default;

void TvRemoteScopeState::start(NavigatorApi *navigator)
{
    // start() and attachWindow() may come in either order: a keeper that exists already gets the
    // navigator here, a later one gets it when it is made.
    m_navigator = navigator;
    if (m_keeper)
        m_keeper->setNavigator(navigator);
    m_active = true;
}

void TvRemoteScopeState::attachWindow(QQuickWindow *window)
{
    if (m_window)
        m_window->removeEventFilter(this);
    // The guarded pointer is null when the keeper has gone already, and deleting null does
    // nothing.
    delete m_keeper;
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        m_keeper = new FocusKeeper(window, m_navigator, this);
        m_keeper->setOwnsKeysProbe([this](Route *route) { return ownsKeys(route); });
    }
}

bool TvRemoteScopeState::eventFilter(QObject *watched, QEvent *event)
{
    // Only key events reach the window check: a window being destroyed still sends others
    // here, and reading the guarded pointer then names a QQuickWindow that is one no longer.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) && watched == m_window)
        return handleKeyEvent(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

qint64 TvRemoteScopeState::nowUs() const
{
    // Without a clock every time is 0, so any second exit request falls inside the exit window.
    return m_nowUs ? m_nowUs() : 0;
}

bool TvRemoteScopeState::textEditing() const
{
    return m_textEditing ? m_textEditing() : isEditingText(m_window);
}

TvRemoteScopeState::Handle TvRemoteScopeState::registerHandlers(Route *route, RemoteHandlers handlers)
{
    const Handle handle = m_nextHandle++;
    // The flag keeps "registered without a route" apart from "its route was destroyed". Both leave
    // a null pointer, but only the first may answer on whatever route is on top.
    m_entries.append(Entry{handle, route, route != nullptr, std::move(handlers)});
    return handle;
}

void TvRemoteScopeState::unregisterHandlers(Handle handle)
{
    m_entries.removeIf([handle](const Entry &e) { return e.handle == handle; });
}

bool TvRemoteScopeState::handleKeyEvent(QKeyEvent *event)
{
    const bool press = event->type() == QEvent::KeyPress;
    return handleKey(event->key(), press, press && event->isAutoRepeat());
}

bool TvRemoteScopeState::handleKey(int key, bool isPress, bool isRepeat)
{
    // Releases pass through even when their press was consumed.
    if (!isActive() || !isPress)
        return false;
    // The remote's Back closes a dismissible dialog that holds a text field, even while the
    // field is edited (it would keep the key otherwise); Backspace still edits.
    if (key == Qt::Key_Back && !isRepeat && m_navigator && m_navigator->isModalOnTop()) {
        Route *top = m_navigator->topRoute();
        if (top && top->dismissible() && top->holdsTextField()) {
            m_lastHandledBack = nowUs();
            m_navigator->maybePop();
            return true;
        }
    }
    // While a field is edited, every key goes to it, Back included. Such a Back leaves no time
    // stamp, so it does not make didPopRoute() swallow a system back.
    if (textEditing())
        return false;
    const bool back = isBackKey(key);
    // Having no navigator counts as a modal on top: Back is consumed without effect and the other
    // keys pass.
    const bool modalOnTop = m_navigator ? m_navigator->isModalOnTop() : true;
    if (modalOnTop) {
        if (!back || isRepeat)
            return false;
        m_lastHandledBack = nowUs();
        if (m_navigator)
            m_navigator->maybePop();
        // Consumed even when the route refuses to close, so the key does not reach the items
        // below.
        return true;
    }
    // The page's own callbacks come before the fallback, so an onBack replaces closing the page.
    if (dispatch(key, isRepeat)) {
        if (back && !isRepeat)
            m_lastHandledBack = nowUs();
        return true;
    }
    if (!back || isRepeat)
        return false;
    m_lastHandledBack = nowUs();
    // With a single route left there is nothing to close, and Back becomes an exit request.
    if (m_navigator && m_navigator->canPop()) {
        m_navigator->maybePop();
        return true;
    }
    return requestExitApp();
}

bool TvRemoteScopeState::ownsKeys(const Route *route) const
{
    // One registration must hold all five callbacks; two that share them out do not count. The
    // hasRoute test keeps registrations without a route from matching a null `route`.
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [route](const Entry &e) {
        const RemoteHandlers &h = e.handlers;
        return e.hasRoute && e.route == route && h.onOk && h.onUp && h.onDown && h.onLeft && h.onRight;
    });
}

bool TvRemoteScopeState::dispatch(int key, bool isRepeat)
{
    if (isRepeat && dropsRepeats(key))
        return false;
    const RemoteKey remote = remoteKeyOf(key);
    if (remote == RemoteKey::None)
        return false;
    Route *top = m_navigator ? m_navigator->topRoute() : nullptr;
    // Newest first. An entry without a callback for this key does not end the search: if the
    // newest has only onOk, Up goes to an older entry that has onUp.
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it) {
        if (it->hasRoute && it->route != top)
            continue;
        const std::function<void()> &callback = it->handlers.forKey(remote);
        if (callback) {
            // A copy: the callback may register or unregister and so move the entries.
            const std::function<void()> run = callback;
            run();
            return true;
        }
    }
    return false;
}

bool TvRemoteScopeState::requestExitApp()
{
    const qint64 now = nowUs();
    // The limit is inclusive: after a press at 1,000,000 µs, one at 3,000,000 µs quits, while one
    // at 3,000,001 µs counts as a first press again and shows the hint.
    if (m_lastExitPress && now - *m_lastExitPress <= kExitWindowUs) {
        // Cleared before quitting, so if the quit hook leaves the application running, the next
        // press starts over with the hint.
        m_lastExitPress.reset();
        qCDebug(lcRemote) << "exit confirmed";
        if (m_quit)
            m_quit();
        else
            QCoreApplication::quit();
        return true;
    }
    m_lastExitPress = now;
    // Start-up runs wait for this line before they press Back again.
    qCDebug(lcRemote) << "exit hint shown";
    if (m_showHint)
        m_showHint();
    return true;
}

bool TvRemoteScopeState::didPopRoute()
{
    if (m_lastHandledBack && nowUs() - *m_lastHandledBack <= kBackDebounceUs) {
        // One handled Back swallows one system back at most; a second one within the 400,000 µs is
        // not consumed.
        m_lastHandledBack.reset();
        return true;
    }
    return false;
}

bool TvRemoteScopeState::isEditingText(QQuickWindow *window)
{
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    if (focus) {
        QQuickItem *field = nullptr;
        // The focus may sit on a part inside a field, so look upwards first, then below for a
        // container that wraps one.
        for (QQuickItem *item = focus; item && !field; item = item->parentItem()) {
            if (isTextField(item))
                field = item;
        }
        if (!field)
            field = findEditableText(focus);
        // A read-only field settles the answer as false, without a look at the on-screen keyboard.
        if (field)
            return !field->property("readOnly").toBool();
    }
    // An on-screen keyboard that is up counts as editing even without a focused field.
    const QInputMethod *im = QGuiApplication::inputMethod();
    return im && im->isVisible() && im->keyboardRectangle().height() > 0;
}

} // namespace vorlu
