/*
 * Derives one state from window visibility and application focus; a change of either runs
 * update(), which recomputes both.
 */
#include "device/app_lifecycle.h"

#include <QGuiApplication>
#include <QWindow>

namespace vorlu {

DesktopLifecycle::DesktopLifecycle(QObject *parent)
    : AppLifecycle(parent)
{
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &DesktopLifecycle::update);
    update();
}

void DesktopLifecycle::setWindow(QWindow *window)
{
    // Without this, the previous window would go on triggering updates after its replacement.
    disconnect(m_visibility);
    m_window = window;
    if (window)
        m_visibility = connect(window, &QWindow::visibilityChanged, this, &DesktopLifecycle::update);
    update();
}

void DesktopLifecycle::update()
{
    State next = State::Resumed;
    // With no window set, focus alone decides; otherwise a minimised or hidden window outranks
    // focus.
    const QWindow::Visibility v = m_window ? m_window->visibility() : QWindow::Windowed;
    if (v == QWindow::Minimized || v == QWindow::Hidden)
        next = State::Hidden;
    else if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        next = State::Inactive;
    if (next != m_state) {
        m_state = next;
        emit stateChanged(next);
    }
}

} // namespace vorlu
