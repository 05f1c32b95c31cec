// Lets a home window catch up with what the last step changed, on conditions rather than time:
// the queued calls run and the window shows frames drawn after now (a change laid out on one
// pass and drawn on the next is in the second). A window that draws nothing more for a second
// (hidden, or not exposed) ends the wait.
#pragma once

#include "wait_frames.h"

#include <QCoreApplication>

namespace vorlu::test {

inline void settleHomeWindow(QQuickWindow *window, int frames = 2)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    if (window && window->isVisible()) {
        // A window that stops drawing ends the wait; the step's own checks tell what is missing.
        (void)waitForFrames(window, frames, 1000 * frames);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

} // namespace vorlu::test
