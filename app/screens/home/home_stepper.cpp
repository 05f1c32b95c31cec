/*
 * Moves a value in timed steps. Setters that touch running or timing call update(), which alone
 * decides whether a step is armed or cancelled. An armed step runs step() to advance m_elapsedMs,
 * then arms the next while m_running holds; value() is worked out from m_elapsedMs on each read.
 */
#include "screens/home/home_stepper.h"

#include "utils/clock.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/step_grid.h"

#include <QEasingCurve>

namespace vorlu {

HomeStepper::HomeStepper(QObject *parent)
    : QObject(parent)
{}

// A pending step is not cancelled here: its call is bound to this object and is dropped with
// it, and the clock may already be gone when a page's items are deleted late.
HomeStepper::~HomeStepper() = default;

void HomeStepper::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
    update();
}

void HomeStepper::setDurationMs(int ms)
{
    if (ms == m_durationMs)
        return;
    m_durationMs = ms;
    Q_EMIT durationChanged();
    update();
}

void HomeStepper::setStepMs(int ms)
{
    if (ms == m_stepMs)
        return;
    m_stepMs = ms;
    Q_EMIT durationChanged();
    update();
}

void HomeStepper::setFrom(qreal v)
{
    if (v == m_from)
        return;
    m_from = v;
    Q_EMIT durationChanged();
    Q_EMIT valueChanged();
}

void HomeStepper::setTo(qreal v)
{
    if (v == m_to)
        return;
    m_to = v;
    Q_EMIT durationChanged();
    Q_EMIT valueChanged();
}

void HomeStepper::setBounce(bool bounce)
{
    if (bounce == m_bounce)
        return;
    m_bounce = bounce;
    Q_EMIT durationChanged();
    Q_EMIT valueChanged();
}

void HomeStepper::setRepeat(bool repeat)
{
    if (repeat == m_repeat)
        return;
    m_repeat = repeat;
    Q_EMIT durationChanged();
}

void HomeStepper::setEasing(int type)
{
    if (type == m_easing)
        return;
    m_easing = type;
    Q_EMIT durationChanged();
    Q_EMIT valueChanged();
}

qreal HomeStepper::value() const
{
    // p is the share of the run done; a duration of 0 gives 0 instead of a division by zero. With
    // bounce, 0.25 becomes 0.5, 0.5 becomes 1 and 0.75 becomes 0.5 again.
    const qreal p = m_durationMs > 0 ? qMin(qreal(1), qreal(m_elapsedMs) / m_durationMs) : 0;
    const qreal shape = m_bounce ? 1 - qAbs(2 * p - 1) : p;
    const qreal eased = m_easing == QEasingCurve::Linear
                            ? shape
                            : QEasingCurve(QEasingCurve::Type(m_easing)).valueForProgress(shape);
    return m_from + (m_to - m_from) * eased;
}

void HomeStepper::restart()
{
    cancelStep();
    m_elapsedMs = 0;
    Q_EMIT valueChanged();
    if (!m_running) {
        m_running = true;
        Q_EMIT runningChanged();
    }
    update();
}

void HomeStepper::componentComplete()
{
    m_complete = true;
    update();
}

void HomeStepper::update()
{
    // Until the QML object is complete its properties may be half set, so stepping waits, unless
    // setClock() gave a clock.
    const bool run = m_running && m_durationMs > 0 && m_stepMs > 0 && (m_complete || m_clock);
    if (!run) {
        cancelStep();
        return;
    }
    // A step already pending keeps its instant; a new stepMs counts from the next arming.
    if (!m_step.pending())
        armStep();
}

void HomeStepper::armStep()
{
    ScreenContext *context = m_clock ? nullptr : ScreenContext::of(this);
    Clock *clock = m_clock ? m_clock : context ? context->clock : nullptr;
    if (!clock)
        return;
    m_step.arm(*clock, context, m_stepMs, this, [this] {
        step();
        if (m_running)
            armStep();
    });
}

void HomeStepper::cancelStep()
{
    m_step.cancel();
}

void HomeStepper::step()
{
    if (m_repeat) {
        // The remainder is kept, so the period stays true: 960 + 60 in a run of 1000 gives 20, not
        // 0.
        m_elapsedMs = (m_elapsedMs + m_stepMs) % m_durationMs;
        Q_EMIT valueChanged();
        return;
    }
    // Capped, so the last value is exactly the end: 960 + 60 becomes 1000.
    m_elapsedMs = qMin<qint64>(m_elapsedMs + m_stepMs, m_durationMs);
    Q_EMIT valueChanged();
    if (m_elapsedMs < m_durationMs)
        return;
    m_running = false;
    Q_EMIT runningChanged();
    Q_EMIT finished();
}

} // namespace vorlu
