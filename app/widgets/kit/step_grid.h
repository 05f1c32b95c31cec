// The shared instants of stepped animations: every step of `stepMs` falls on a multiple of
// `stepMs` on the monotonic clock, so that animations stepping at the same rate (the notice
// line, a banner's slide, a placeholder's pulse) change in the same frame instead of each
// asking for frames of its own.
#pragma once

#include "utils/clock.h"
#include "widgets/kit/screen_context.h"

#include <QPointer>
#include <QtGlobal>
#include <functional>

namespace vorlu {

// Milliseconds from `nowMs` to the next step instant (stepMs / 4 .. stepMs * 5 / 4): a call
// that came a little early does not step twice. `stepMs` > 0.
constexpr qint64 msToNextStep(qint64 nowMs, qint64 stepMs)
{
    const qint64 rest = nowMs % stepMs;
    const qint64 delay = stepMs - (rest < 0 ? rest + stepMs : rest);
    return delay < stepMs / 4 ? delay + stepMs : delay;
}

// One pending call on the next step instant of a clock. The clock is either the caller's own or
// a screen context's; a context's clock is cancelled on only while the context (which holds it)
// lives, so an owner deleted late, after its page's context, leaves the clock alone (the call
// itself is bound to the owner and dropped with it).
class StepCall
{
public:
    // `context`: the screen context whose clock `clock` is, or null for the caller's own clock.
    void arm(Clock &clock, ScreenContext *context, qint64 stepMs, QObject *owner, std::function<void()> fn)
    {
        cancel();
        m_clock = &clock;
        m_context = context;
        m_ownClock = !context;
        m_id = clock.callAfter(msToNextStep(clock.monotonicMs(), stepMs), owner, [this, fn = std::move(fn)] {
            m_id = 0;
            fn();
        });
    }
    void cancel()
    {
        if (m_id && m_clock && (m_ownClock || m_context))
            m_clock->cancel(m_id);
        m_id = 0;
    }
    bool pending() const { return m_id != 0; }

private:
    Clock *m_clock = nullptr;
    QPointer<ScreenContext> m_context;
    bool m_ownClock = false;
    quint64 m_id = 0;
};

} // namespace vorlu
