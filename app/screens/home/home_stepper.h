// A value running from `from` to `to` over `durationMs` and starting again (with `bounce`,
// to `to` in the first half and back to `from` in the second), moved in steps of `stepMs` on
// the screen context's clock rather than on every frame, so that an idle page redraws at the
// step rate only: the notice strip's slide and the skeleton's pulse. It steps only while
// `running` (the views bind it to their own visibility). GUI-thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>

namespace vorlu {

class Clock;
class ScreenContext;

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
    qreal value() const;
    // The clock of the steps (default: the screen context's of the stepper).
    void setClock(Clock *clock) { m_clock = clock; }

Q_SIGNALS:
    void runningChanged();
    void durationChanged();
    void valueChanged();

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
    qint64 m_elapsedMs = 0;
    Clock *m_clock = nullptr;
    QPointer<ScreenContext> m_context;
    Clock *m_armedClock = nullptr;
    quint64 m_step = 0;
};

} // namespace vorlu
