#include "screens/home/home_stepper.h"

#include "utils/clock.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

HomeStepper::HomeStepper(QObject *parent)
    : QObject(parent)
{}

HomeStepper::~HomeStepper()
{
    delete m_timer;
}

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

qreal HomeStepper::value() const
{
    const qreal p = m_durationMs > 0 ? qreal(m_elapsedMs) / m_durationMs : 0;
    const qreal shape = m_bounce ? 1 - qAbs(2 * p - 1) : p;
    return m_from + (m_to - m_from) * shape;
}

void HomeStepper::componentComplete()
{
    m_complete = true;
    update();
}

void HomeStepper::update()
{
    const bool run = m_running && m_durationMs > 0 && m_stepMs > 0 && (m_complete || m_clock);
    if (!run) {
        if (m_timer)
            m_timer->stop();
        return;
    }
    if (!m_timer) {
        Clock *clock = m_clock;
        if (!clock) {
            ScreenContext *context = ScreenContext::of(this);
            clock = context ? context->clock : nullptr;
        }
        if (!clock)
            return;
        m_timer = new ClockTimer(*clock, this);
        connect(m_timer, &ClockTimer::timeout, this, &HomeStepper::step);
    }
    m_timer->setInterval(m_stepMs);
    if (!m_timer->isActive())
        m_timer->start();
}

void HomeStepper::step()
{
    m_elapsedMs = (m_elapsedMs + m_stepMs) % m_durationMs;
    Q_EMIT valueChanged();
}

} // namespace vorlu
