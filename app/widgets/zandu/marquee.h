// The scrolling of ZDMarquee: measured once after the first frame and after each change of
// the text or its style (never on a resize alone); a text wider than its box by more than 1 px
// moves by `stepPx` every `intervalMs` on the context's clock, one cycle being textWidth + 40
// px, restarting at rest; the steps fall on the shared step instants (step_grid.h). The view moves the text
// by `offset` on a layer of its own (rightwards in right-to-left text, so its overflowing end comes into
// view). GUI-thread only.
#pragma once

#include "widgets/kit/step_grid.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QQuickItem>

namespace vorlu {

class MarqueeController : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(qreal offset READ offset NOTIFY offsetChanged FINAL)
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged FINAL)
    Q_PROPERTY(qreal textWidth READ textWidth NOTIFY scrollingChanged FINAL)
    // The marquee's box and its text item, measured after a frame.
    Q_PROPERTY(QQuickItem *box READ box WRITE setBox NOTIFY boxChanged FINAL)
    Q_PROPERTY(QQuickItem *textItem READ textItem WRITE setTextItem NOTIFY boxChanged FINAL)
    Q_PROPERTY(bool lowMemoryTier READ lowMemoryTier WRITE setLowMemoryTier NOTIFY lowMemoryTierChanged FINAL)
public:
    explicit MarqueeController(QObject *parent = nullptr);
    ~MarqueeController() override;

    qreal offset() const { return m_offset; }
    bool scrolling() const { return m_scrolling; }
    qreal textWidth() const { return m_textWidth; }
    QQuickItem *box() const { return m_box; }
    void setBox(QQuickItem *box);
    QQuickItem *textItem() const { return m_textItem; }
    void setTextItem(QQuickItem *item);
    bool lowMemoryTier() const { return m_lowTier; }
    void setLowMemoryTier(bool low);
    // The clock of the ticks (default: the screen context's of the box).
    void setClock(Clock *clock) { m_clock = clock; }

    qint64 intervalMs() const { return m_lowTier ? 90 : 60; }
    qreal stepPx() const { return m_lowTier ? 2.0 : 1.5; }

    // Starts scrolling when textWidth > boxWidth + 1 (a positive finite box), else stops at rest.
    Q_INVOKABLE void measure(qreal textWidth, qreal boxWidth);
    // One step of the scroll.
    void tick();
    // The text or its style changed: back at rest, measured after the next frame.
    Q_INVOKABLE void restart();

    static constexpr qreal kGapPx = 40;

Q_SIGNALS:
    void offsetChanged();
    void scrollingChanged();
    void boxChanged();
    void lowMemoryTierChanged();

protected:
    void classBegin() override {}
    void componentComplete() override;

private:
    void stop();
    void setOffset(qreal offset);
    void measureAfterFrame();
    void measureNow();
    Clock *clock();
    void armStep();

    qreal m_offset = 0;
    qreal m_textWidth = 0;
    qreal m_boxWidth = 0;
    bool m_lowTier = false;
    bool m_measureScheduled = false;
    bool m_complete = false;
    bool m_scrolling = false;
    StepCall m_step;
    Clock *m_clock = nullptr;
    Clock *m_armedClock = nullptr;
    QPointer<ScreenContext> m_context;
    QPointer<QQuickItem> m_box;
    QPointer<QQuickItem> m_textItem;
    QMetaObject::Connection m_frame;
};

} // namespace vorlu
