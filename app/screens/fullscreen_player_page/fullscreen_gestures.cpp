/*
 * Turns pointer events into one decision per call and remembers between calls only what the next
 * one needs: the press point, the chosen axis, the drag's start and whether a tap is waiting. The
 * axis, once chosen, holds until the release. Calls must come as press, moves, release; moves and
 * releases without a press give no action.
 */
#include "screens/fullscreen_player_page/fullscreen_gestures.h"

#include <QtGlobal>
#include <cmath>
#include <utility>

namespace vorlu {

namespace {

using Decision = FullscreenGestures::Decision;
using Action = FullscreenGestures::Action;

qint64 wholeMs(FullscreenGestures::Micros t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count();
}

} // namespace

FullscreenGestures::FullscreenGestures(int dragSlop)
    : m_slop(dragSlop)
{}

Decision FullscreenGestures::press(double x, double y, double width)
{
    m_pointerDown = true;
    m_axis = Axis::None;
    m_pressX = x;
    m_pressY = y;
    // With a width of 900, x below 300 seeks back, x above 600 seeks forward, and 300 to 600 plays
    // or pauses.
    if (std::exchange(m_tapWaiting, false)) {
        // The second press of a double tap acts at once; its release is no tap.
        m_doubleTapPress = true;
        if (x < width / 3)
            return {Action::SeekBack};
        if (x > 2 * width / 3)
            return {Action::SeekForward};
        return {Action::PlayPause};
    }
    m_doubleTapPress = false;
    return {};
}

Decision FullscreenGestures::move(double x, double y, double width, Micros position, Micros duration)
{
    if (!m_pointerDown || m_doubleTapPress || width <= 0)
        return {};
    if (m_axis == Axis::None) {
        const double dx = x - m_pressX;
        const double dy = y - m_pressY;
        if (std::abs(dx) < m_slop && std::abs(dy) < m_slop)
            return {};
        // A tie goes to the vertical axis.
        if (std::abs(dx) > std::abs(dy)) {
            m_axis = Axis::Horizontal;
            m_horizontalActive = true;
            // The drag counts from the press point, so the distance spent leaving the slop is part
            // of it.
            m_horizontalStartX = m_pressX;
            m_horizontalStart = position;
            m_shown = position;
        } else {
            m_axis = Axis::Vertical;
            m_verticalRefY = m_pressY;
            m_verticalBrightness = m_pressX < width / 2;
        }
    }
    if (m_axis == Axis::Horizontal) {
        if (duration <= Micros(0))
            return {};
        const qint64 durationMs = duration.count() / 1000;
        // Starting at 20 s in a 100 s video, 250 of 1000 pixels to the right shows 45 s.
        const double shown
            = double(wholeMs(m_horizontalStart)) + (x - m_horizontalStartX) / width * double(durationMs);
        const qint64 ms = qBound<qint64>(0, qint64(std::llround(shown)), durationMs);
        m_shown = Micros(ms * 1000);
        return {Action::ShowPosition, m_shown};
    }
    const double d = y - m_verticalRefY;
    if (std::abs(d) < kVerticalStepPx)
        return {};
    // One call gives one step however far it moved: 25 pixels at once step by 0.03, not 0.06.
    // Upward moves, where y shrinks, raise the value.
    m_verticalRefY = y;
    const double step = d > 0 ? -kVerticalStep : kVerticalStep;
    return {m_verticalBrightness ? Action::StepBrightness : Action::StepVolume, Micros(0), step};
}

Decision FullscreenGestures::release()
{
    if (!m_pointerDown)
        return {};
    m_pointerDown = false;
    const Axis axis = std::exchange(m_axis, Axis::None);
    // Tested before the axis, so that the end of a double tap doesn't start a new tap wait.
    if (std::exchange(m_doubleTapPress, false))
        return {};
    if (axis == Axis::Horizontal) {
        if (std::exchange(m_horizontalActive, false))
            return {Action::SeekTo, m_shown};
        return {};
    }
    if (axis == Axis::Vertical)
        return {Action::VerticalEnded};
    m_tapWaiting = true;
    return {Action::StartTapWait};
}

Decision FullscreenGestures::tapWaitEnded()
{
    // A wait that ends after the second press finds the flag cleared and does nothing.
    if (!std::exchange(m_tapWaiting, false))
        return {};
    return {Action::SingleTap};
}

} // namespace vorlu
