#include "widgets/zandu/marquee.h"

#include "utils/clock.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/step_grid.h"

#include <QQuickWindow>
#include <cmath>

namespace vorlu {

MarqueeController::MarqueeController(QObject *parent)
    : QObject(parent)
{}

// A pending step is not cancelled here: its call is bound to this object and is dropped with
// it, and the clock may already be gone when a page's items are deleted late.
MarqueeController::~MarqueeController()
{
    disconnect(m_frame);
}

void MarqueeController::setBox(QQuickItem *box)
{
    if (m_box == box)
        return;
    m_box = box;
    Q_EMIT boxChanged();
}

void MarqueeController::setTextItem(QQuickItem *item)
{
    if (m_textItem == item)
        return;
    m_textItem = item;
    Q_EMIT boxChanged();
}

void MarqueeController::setLowMemoryTier(bool low)
{
    if (m_lowTier == low)
        return;
    m_lowTier = low;
    Q_EMIT lowMemoryTierChanged();
}

Clock *MarqueeController::clock()
{
    if (m_clock)
        return m_clock;
    m_context = ScreenContext::of(m_box ? static_cast<const QObject *>(m_box.data()) : this);
    return m_context ? m_context->clock : nullptr;
}

void MarqueeController::componentComplete()
{
    m_complete = true;
    measureAfterFrame();
}

void MarqueeController::restart()
{
    stop();
    setOffset(0);
    m_textWidth = 0;
    Q_EMIT scrollingChanged();
    m_measureScheduled = false;
    if (m_complete)
        measureAfterFrame();
}

void MarqueeController::measureAfterFrame()
{
    if (!m_box || m_measureScheduled)
        return;
    QQuickWindow *window = m_box->window();
    if (!window) {
        // Not in a window yet (a page being built): its first frame there counts.
        disconnect(m_frame);
        m_frame = connect(m_box, &QQuickItem::windowChanged, this, [this](QQuickWindow *w) {
            if (w)
                measureAfterFrame();
        });
        return;
    }
    m_measureScheduled = true;
    disconnect(m_frame);
    // The render loop may swap on its own thread: measure queued on ours.
    m_frame = connect(window, &QQuickWindow::frameSwapped, this, &MarqueeController::measureNow,
                      Qt::QueuedConnection);
    window->update();
}

void MarqueeController::measureNow()
{
    disconnect(m_frame);
    if (!m_box || !m_textItem || !m_box->isVisible())
        return;
    measure(m_textItem->implicitWidth(), m_box->width());
}

void MarqueeController::measure(qreal textWidth, qreal boxWidth)
{
    if (!std::isfinite(boxWidth) || boxWidth <= 0)
        return; // no usable box: the text stays still
    m_boxWidth = boxWidth;
    m_textWidth = textWidth;
    if (textWidth > boxWidth + 1) {
        Clock *c = clock();
        if (!c)
            return;
        stop();
        m_scrolling = true;
        m_armedClock = c;
        armStep();
    } else {
        stop();
        setOffset(0);
    }
    Q_EMIT scrollingChanged();
}

void MarqueeController::armStep()
{
    m_step.arm(*m_armedClock, m_clock ? nullptr : m_context.data(), intervalMs(), this, [this] {
        tick();
        if (m_scrolling)
            armStep();
    });
}

void MarqueeController::tick()
{
    // Hidden (a page above, another tab) or in a window not shown: no step, so no redraw; it
    // goes on from where it stood when shown again.
    if (m_box && (!m_box->isVisible() || !m_box->window() || !m_box->window()->isExposed()))
        return;
    const qreal next = m_offset + stepPx();
    setOffset(next >= m_textWidth + kGapPx ? 0 : next);
}

void MarqueeController::stop()
{
    m_scrolling = false;
    m_step.cancel();
}

void MarqueeController::setOffset(qreal offset)
{
    if (m_offset == offset)
        return;
    m_offset = offset;
    Q_EMIT offsetChanged();
}

} // namespace vorlu
