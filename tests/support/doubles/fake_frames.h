// Frames on demand: steps asked for with afterNextFrame() run at the next runFrame(), in the
// order asked, unless their item died first. A step asked for while a frame runs waits for the
// next one.
#pragma once

#include "navigation/frames.h"

#include <QPointer>
#include <QQuickItem>
#include <deque>

namespace vorlu::test {

class FakeFrames final : public Frames
{
public:
    void afterNextFrame(QQuickItem *context, std::function<void()> fn) override
    {
        m_pending.push_back({QPointer<QQuickItem>(context), std::move(fn)});
    }

    // Runs one frame; answers how many steps ran.
    int runFrame()
    {
        auto due = std::exchange(m_pending, {});
        int ran = 0;
        for (auto &step : due) {
            if (!step.context)
                continue;
            step.fn();
            ++ran;
        }
        ++m_frames;
        return ran;
    }
    int pending() const { return int(m_pending.size()); }
    int frames() const { return m_frames; }

private:
    struct Step
    {
        QPointer<QQuickItem> context;
        std::function<void()> fn;
    };
    std::deque<Step> m_pending;
    int m_frames = 0;
};

} // namespace vorlu::test
