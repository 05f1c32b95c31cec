// The shared instants of stepped animations: every step of `stepMs` falls on a multiple of
// `stepMs` on the monotonic clock, so that animations stepping at the same rate (the notice
// line, a banner's slide, a placeholder's pulse) change in the same frame instead of each
// asking for frames of its own.
#pragma once

#include <QtGlobal>

namespace vorlu {

// Milliseconds from `nowMs` to the next step instant (stepMs / 4 .. stepMs * 5 / 4): a call
// that came a little early does not step twice. `stepMs` > 0.
constexpr qint64 msToNextStep(qint64 nowMs, qint64 stepMs)
{
    const qint64 rest = nowMs % stepMs;
    const qint64 delay = stepMs - (rest < 0 ? rest + stepMs : rest);
    return delay < stepMs / 4 ? delay + stepMs : delay;
}

} // namespace vorlu
