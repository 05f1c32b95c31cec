// Lets a home window catch up with what the last step changed, on conditions rather than time:
// the queued calls run and the window shows frames drawn after now (a change laid out on one
// pass and drawn on the next is in the second). A window that draws nothing more for a second
// (hidden, or not exposed) ends the wait.
#pragma once

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSignalSpy>

namespace vorlu::test {

inline void settleHomeWindow(QQuickWindow *window, int frames = 2)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    for (int i = 0; window && i < frames; ++i) {
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        window->update();
        if (!swapped.wait(1000))
            break;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }
}

} // namespace vorlu::test
