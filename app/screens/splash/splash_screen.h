// State of the splash screen: the 5 s count-down in 1 s steps, the open-now action, the
// disclaimer on the first launch, the one replacement by the home page, the branding from the
// start-up configuration and the animation values the page draws (its animations drive
// `entrance` once over 1500 ms and `ambient` over 12 s, repeating). Both layouts draw this
// state. GUI-thread only; owned by its page.
#pragma once

#include "widgets/kit/screen_state.h"

#include <QQmlEngine>
#include <algorithm>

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
    // The start image and logo addresses when they may be loaded (http or https), else "".
    Q_PROPERTY(QString startAdImage READ startAdImage NOTIFY changed FINAL)
    Q_PROPERTY(QString logoImage READ logoImage NOTIFY changed FINAL)
    Q_PROPERTY(qreal entrance READ entrance WRITE setEntrance NOTIFY entranceChanged FINAL)
    Q_PROPERTY(qreal ambient READ ambient WRITE setAmbient NOTIFY ambientChanged FINAL)
    Q_PROPERTY(qreal logoScale READ logoScale NOTIFY entranceChanged FINAL)
    Q_PROPERTY(qreal logoFade READ logoFade NOTIFY entranceChanged FINAL)
    Q_PROPERTY(qreal textFade READ textFade NOTIFY entranceChanged FINAL)
    Q_PROPERTY(qreal countdownOpacity READ countdownOpacity NOTIFY entranceChanged FINAL)
    Q_PROPERTY(qreal pulse READ pulse NOTIFY ambientChanged FINAL)
    Q_PROPERTY(qreal shimmerFrom READ shimmerFrom NOTIFY ambientChanged FINAL)
    Q_PROPERTY(qreal shimmerTo READ shimmerTo NOTIFY ambientChanged FINAL)
public:
    explicit SplashScreenState(QObject *parent = nullptr);
    ~SplashScreenState() override;

    int secondsLeft() const { return m_secondsLeft; }
    bool navigated() const { return m_navigated; }
    QString startAdUrl() const { return m_startAdUrl; }
    QString logoUrl() const { return m_logoUrl; }
    qreal progress() const { return (5 - std::max(m_secondsLeft, 0)) / 5.0; }
    QString countdownText() const;
    QString startAdImage() const;
    QString logoImage() const;

    qreal entrance() const { return m_entrance; }
    void setEntrance(qreal value);
    qreal ambient() const { return m_ambient; }
    void setAmbient(qreal value);
    // 0.6 -> 1 over 0 .. 0.6 of the entrance (ease-out-back).
    qreal logoScale() const;
    // 0 -> 1 over 0 .. 0.45 (ease-out).
    qreal logoFade() const;
    // 0 -> 1 over 0.35 .. 0.9 (ease-out-cubic).
    qreal textFade() const;
    qreal countdownOpacity() const { return std::clamp(m_entrance, 0.0, 1.0); }
    // (sin 2πt + 1) / 2 of the ambience.
    qreal pulse() const;
    // The title shimmer's gradient ends as fractions of the text box's width.
    qreal shimmerFrom() const { return (3.2 * m_ambient - 1.6 + 1) / 2; }
    qreal shimmerTo() const { return (3.2 * m_ambient - 0.6 + 1) / 2; }

    // The open-now button and the last tick; runs once.
    Q_INVOKABLE void openNow();

    static constexpr int kSeconds = 5;
    static constexpr int kTickMs = 1000;

Q_SIGNALS:
    void changed();
    void entranceChanged();
    void ambientChanged();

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
    qreal m_entrance = 0;
    qreal m_ambient = 0;
};

} // namespace vorlu
