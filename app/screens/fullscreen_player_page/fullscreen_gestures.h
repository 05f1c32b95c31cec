// The full-screen page's pointer gestures as a plain value: presses, moves and releases in page
// coordinates go in, what the page should do comes out. A tap waits for a possible second press
// (the page runs that wait on its own timer and reports its end); a double tap acts by thirds of
// the width; a drag picks its axis once it leaves the slop: horizontal drags move the shown
// position over one duration per page width and seek at the release, vertical drags step the
// brightness (left half) or the volume (right half). No timers, no Qt objects; copyable.
#pragma once

#include <chrono>

namespace vorlu {

class FullscreenGestures
{
public:
    using Micros = std::chrono::microseconds;

    enum class Action {
        None,
        // A tap: start the double-tap wait, then report its end with tapWaitEnded().
        StartTapWait,
        // The wait ended without a second press.
        SingleTap,
        // The second press of a double tap, in the left, right or middle third.
        SeekBack,
        SeekForward,
        PlayPause,
        // A horizontal drag shows `position`; its release seeks to `position`.
        ShowPosition,
        SeekTo,
        // A vertical drag steps by `step`.
        StepVolume,
        StepBrightness,
        // A vertical drag ended.
        VerticalEnded,
    };

    struct Decision
    {
        Action action = Action::None;
        Micros position{0};
        double step = 0;
    };

    // Pixels a vertical drag moves per step, and the step.
    static constexpr double kVerticalStepPx = 10;
    static constexpr double kVerticalStep = 0.03;
    // What a double tap in the left or right third seeks by.
    static constexpr int kDoubleTapSeekSeconds = 10;

    // `dragSlop`: how far a press moves before it is a drag (the platform's drag distance).
    explicit FullscreenGestures(int dragSlop = 10);

    Decision press(double x, double y, double width);
    // `position` and `duration` as the player last reported them: a horizontal drag starts from
    // that position and moves one duration over the width.
    Decision move(double x, double y, double width, Micros position, Micros duration);
    Decision release();
    Decision tapWaitEnded();

    // A horizontal drag is under way: the shown position is the drag's, not the player's.
    bool movesPosition() const { return m_horizontalActive; }
    bool tapWaiting() const { return m_tapWaiting; }

private:
    enum class Axis { None, Horizontal, Vertical };

    int m_slop;
    bool m_pointerDown = false;
    bool m_tapWaiting = false;
    bool m_doubleTapPress = false;
    Axis m_axis = Axis::None;
    double m_pressX = 0;
    double m_pressY = 0;
    bool m_horizontalActive = false;
    double m_horizontalStartX = 0;
    Micros m_horizontalStart{0};
    Micros m_shown{0};
    double m_verticalRefY = 0;
    bool m_verticalBrightness = false;
};

} // namespace vorlu
