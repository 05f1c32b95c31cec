// Frame scheduling for screens: run a step once the next frame of an item's window has been
// shown (a screen's "after the first frame" work). The real scheduler follows the window's
// frameSwapped; tests use a fake that runs frames on demand. GUI-thread only.
#pragma once

#include <functional>

class QQuickItem;

namespace vorlu {

// Calls `fn` once, on the GUI thread, after the next frame of `context`'s window; when the
// item has no window yet it waits for one and then for that window's next frame. Nothing
// runs once `context` is destroyed. Asks the window for a frame so the step is not left
// waiting on an idle scene.
void afterNextFrame(QQuickItem *context, std::function<void()> fn);

class Frames
{
public:
    virtual ~Frames() = default;
    virtual void afterNextFrame(QQuickItem *context, std::function<void()> fn) = 0;
};

// The real scheduler: vorlu::afterNextFrame.
class WindowFrames final : public Frames
{
public:
    void afterNextFrame(QQuickItem *context, std::function<void()> fn) override;
};

} // namespace vorlu
