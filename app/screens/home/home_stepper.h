// A value running from `from` to `to` over `durationMs` and starting again (with `bounce`,
// to `to` in the first half and back to `from` in the second; without `repeat`, once, ending
// with finished()), along `easing` (a QEasingCurve type), moved in steps of `stepMs` on the
// screen context's clock rather than on every frame, so that an idle page redraws at the step
// rate only: the notice strip's slide, the skeleton's pulse and the banners' advance. Steps
// fall on the shared step instants (step_grid.h), so steppers of one rate share their frames.
// It steps only while `running` (the views bind it to their own visibility). GUI-thread only.
#pragma once

#include "widgets/kit/step_grid.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>

namespace vorlu {

class HomeStepper : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged FINAL)
    Q_PROPERTY(int durationMs READ durationMs WRITE setDurationMs NOTIFY durationChanged FINAL)
    Q_PROPERTY(int stepMs READ stepMs WRITE setStepMs NOTIFY durationChanged FINAL)
    Q_PROPERTY(qreal from READ from WRITE setFrom NOTIFY durationChanged FINAL)
    Q_PROPERTY(qreal to READ to WRITE setTo NOTIFY durationChanged FINAL)
    Q_PROPERTY(bool bounce READ bounce WRITE setBounce NOTIFY durationChanged FINAL)
    Q_PROPERTY(bool repeat READ repeat WRITE setRepeat NOTIFY durationChanged FINAL)
    Q_PROPERTY(int easing READ easing WRITE setEasing NOTIFY durationChanged FINAL)
    Q_PROPERTY(qreal value READ value NOTIFY valueChanged FINAL)
public:
    explicit HomeStepper(QObject *parent = nullptr);
    ~HomeStepper() override;

    bool running() const { return m_running; }
    void setRunning(bool running);
    int durationMs() const { return m_durationMs; }
    void setDurationMs(int ms);
    int stepMs() const { return m_stepMs; }
    void setStepMs(int ms);
    qreal from() const { return m_from; }
    void setFrom(qreal v);
    qreal to() const { return m_to; }
    void setTo(qreal v);
    bool bounce() const { return m_bounce; }
    void setBounce(bool bounce);
    bool repeat() const { return m_repeat; }
    void setRepeat(bool repeat);
    int easing() const { return m_easing; }
    void setEasing(int type);
    qreal value() const;
    // Back to the start and running (a run without `repeat` starts again).
    Q_INVOKABLE void restart();
    // The clock of the steps (default: the screen context's of the stepper).
    void setClock(Clock *clock) { m_clock = clock; }

Q_SIGNALS:
    void runningChanged();
    void durationChanged();
    void valueChanged();
    // A run without `repeat` reached its end (value `to`, or `from` with `bounce`).
    void finished();

protected:
    void classBegin() override {}
    void componentComplete() override;

private:
    void update();
    void armStep();
    void cancelStep();
    void step();

    bool m_running = false;
    bool m_complete = false;
    int m_durationMs = 1000;
    int m_stepMs = 60;
    qreal m_from = 0;
    qreal m_to = 1;
    bool m_bounce = false;
    bool m_repeat = true;
    int m_easing = 0; // QEasingCurve::Linear
    qint64 m_elapsedMs = 0;
    Clock *m_clock = nullptr;
    StepCall m_step;
};

} // namespace vorlu
