// State of the splash screen: the 5 s count-down in 1 s steps, the open-now action, the
// disclaimer on the first launch and the one replacement by the home page. Both layouts draw
// this state. GUI-thread only; owned by its page.
#pragma once

#include "widgets/kit/screen_state.h"

#include <QQmlEngine>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;

class SplashScreenState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int secondsLeft READ secondsLeft NOTIFY changed FINAL)
    Q_PROPERTY(bool navigated READ navigated NOTIFY changed FINAL)
    Q_PROPERTY(QString startAdUrl READ startAdUrl NOTIFY changed FINAL)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed FINAL)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(QString countdownText READ countdownText NOTIFY changed FINAL)
public:
    explicit SplashScreenState(QObject *parent = nullptr);
    ~SplashScreenState() override;

    int secondsLeft() const { return m_secondsLeft; }
    bool navigated() const { return m_navigated; }
    QString startAdUrl() const { return m_startAdUrl; }
    QString logoUrl() const { return m_logoUrl; }
    qreal progress() const { return (5 - std::max(m_secondsLeft, 0)) / 5.0; }
    QString countdownText() const;

    // The open-now button and the last tick; runs once.
    Q_INVOKABLE void openNow();

    static constexpr int kSeconds = 5;
    static constexpr int kTickMs = 1000;

Q_SIGNALS:
    void changed();

protected:
    // Starts the branding load and the count-down.
    void ready() override;

private:
    void tick();
    QCoro::Task<void> loadBranding();
    QCoro::Task<void> navigate();

    int m_secondsLeft = kSeconds;
    bool m_navigated = false;
    QString m_startAdUrl;
    QString m_logoUrl;
    ClockTimer *m_timer = nullptr;
};

} // namespace vorlu
