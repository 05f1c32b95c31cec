// The application's lifecycle as the screens observe it: resumed (in front with the input
// focus), inactive (shown without the focus) or hidden (the main window minimised or not
// visible). An interface so tests drive it; the desktop form is DesktopLifecycle. GUI thread.
#pragma once

#include <QObject>

class QWindow;

namespace vorlu {

class AppLifecycle : public QObject
{
    Q_OBJECT
public:
    enum class State { Resumed, Inactive, Hidden };
    Q_ENUM(State)

    using QObject::QObject;
    virtual State state() const = 0;

Q_SIGNALS:
    void stateChanged(vorlu::AppLifecycle::State state);
};

// Focus from QGuiApplication::applicationStateChanged; hidden from the main window's
// visibility (Qt on X11 never reports ApplicationHidden).
class DesktopLifecycle : public AppLifecycle
{
    Q_OBJECT
public:
    explicit DesktopLifecycle(QObject *parent = nullptr);

    // The window whose minimising or hiding makes the application hidden; may be null.
    void setWindow(QWindow *window);
    State state() const override { return m_state; }

private:
    void update();

    QWindow *m_window = nullptr;
    QMetaObject::Connection m_visibility;
    State m_state = State::Resumed;
};

} // namespace vorlu
