// For the start-up benchmark: when VORLU_FIRST_FRAME_FILE names a file, the window's first
// shown frame writes the monotonic clock (nanoseconds, CLOCK_MONOTONIC) into it. Without the
// variable nothing is connected.
#pragma once

class QQuickWindow;

namespace vorlu {

void markFirstFrameWhenAsked(QQuickWindow *window);

} // namespace vorlu
