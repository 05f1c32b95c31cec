// Keeps the screen awake while video plays. Held per holder: the screen stays awake while any
// holder holds it. An interface so tests and other platforms supply their own form; the
// desktop form is DbusWakeLock. GUI thread only.
#pragma once

namespace vorlu {

class WakeLock
{
public:
    virtual ~WakeLock() = default;
    // Idempotent per holder; the holder is only compared, never used.
    virtual void enable(const void *holder) = 0;
    virtual void disable(const void *holder) = 0;
    virtual bool isHeld() const = 0;
};

} // namespace vorlu
