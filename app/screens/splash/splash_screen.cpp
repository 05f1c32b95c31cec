/*
 * Counts down on the context's clock while the branding loads beside it, then replaces the splash
 * page with the home page. The last tick and the open-now action both end in openNow(), and
 * m_navigated lets only the first of them through to navigate(). The branding is optional: when it
 * fails or comes late, the count-down is not held up. The animation part is separate, with two
 * stored values from which the scale, fades and pulse are computed on reading.
 */
#include "screens/splash/splash_screen.h"

#include "backend/backend_api.h"
#include "navigation/navigator.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"
#include "widgets/dialogs/disclaimer.h"
#include "widgets/kit/screen_context.h"

#include <QEasingCurve>
#include <QUrl>
#include <cmath>
#include <numbers>

namespace vorlu {

namespace {

// Only web addresses load: a file, resource or data address from the configuration is none.
QString webOnly(const QString &address)
{
    // An address without a scheme, such as "logo.png", gives an empty scheme and so counts as
    // none.
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == u"http" || scheme == u"https" ? address : QString();
}

// `curve` over the part [from, to] of `value`, 0 before and 1 after.
qreal interval(qreal value, qreal from, qreal to, const QEasingCurve &curve)
{
    // For textFade at entrance 0.625 this is (0.625 - 0.35) / 0.55 = 0.5, which the cubic curve
    // turns into 0.875. `from` must lie below `to`.
    return curve.valueForProgress(std::clamp((value - from) / (to - from), 0.0, 1.0));
}

QEasingCurve easeOut()
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve;
}

} // namespace

SplashScreenState::SplashScreenState(QObject *parent)
    : ScreenState(parent)
{}

SplashScreenState::~SplashScreenState() = default;

QString SplashScreenState::countdownText() const
{
    return QString::number(std::max(m_secondsLeft, 0)) + QStringLiteral(" سېكۇنتىن كېيىن ئېچىلىدۇ");
}

QString SplashScreenState::startAdImage() const
{
    return webOnly(m_startAdUrl);
}

QString SplashScreenState::logoImage() const
{
    return webOnly(m_logoUrl);
}

void SplashScreenState::setEntrance(qreal value)
{
    if (value == m_entrance)
        return;
    m_entrance = value;
    Q_EMIT entranceChanged();
}

void SplashScreenState::setAmbient(qreal value)
{
    if (value == m_ambient)
        return;
    m_ambient = value;
    Q_EMIT ambientChanged();
}

qreal SplashScreenState::logoScale() const
{
    // The curve overshoots 1 before it settles, so the logo grows slightly past full size and is
    // back at exactly 1 when the entrance reaches 0.6.
    return 0.6 + 0.4 * interval(m_entrance, 0, 0.6, QEasingCurve(QEasingCurve::OutBack));
}

qreal SplashScreenState::logoFade() const
{
    // Built once, because this is read again at every step of the entrance animation.
    static const QEasingCurve curve = easeOut();
    return interval(m_entrance, 0, 0.45, curve);
}

qreal SplashScreenState::textFade() const
{
    return interval(m_entrance, 0.35, 0.9, QEasingCurve(QEasingCurve::OutCubic));
}

qreal SplashScreenState::pulse() const
{
    return (std::sin(2 * std::numbers::pi * m_ambient) + 1) / 2;
}

void SplashScreenState::ready()
{
    // Without a clock neither the count-down nor the branding load starts; openNow() still works.
    if (!context()->clock)
        return;
    m_timer = new ClockTimer(*context()->clock, this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &ClockTimer::timeout, this, &SplashScreenState::tick);
    startDetached(loadBranding());
    m_timer->start();
}

void SplashScreenState::tick()
{
    // Catches the tick after openNow() has run or the page has gone, so the number stands still
    // from then on.
    if (!isShown() || m_navigated) {
        m_timer->stop();
        return;
    }
    --m_secondsLeft;
    // Announced before opening, so the page also gets the 0. From 5, the ticks leave 4, 3, 2, 1
    // and 0, and the fifth one opens.
    Q_EMIT changed();
    if (m_secondsLeft <= 0) {
        m_timer->stop();
        openNow();
    }
}

void SplashScreenState::openNow()
{
    if (m_navigated || !isShown())
        return;
    // The task runs at once up to its first suspension, so m_navigated is set before this call
    // returns and a second call does nothing.
    startDetached(navigate());
}

QCoro::Task<void> SplashScreenState::loadBranding()
{
    BackendApi *backend = context()->backend;
    if (!backend)
        co_return;
    const LifetimeGuard alive = guard();
    std::optional<OJson> ini;
    try {
        ini = co_await backend->getIni();
    } catch (...) {
        co_return; // no start image and the asset logo; the count-down goes on
    }
    // `alive` is tested first: the state may have been destroyed during the wait, and isShown()
    // would then touch a dead object.
    if (!alive || !ini || !isShown())
        co_return;
    const QString startAd = backend->iniString(QStringLiteral("ui_startad"));
    const QString logo = backend->iniString(QStringLiteral("ui_logo"));
    if (startAd == m_startAdUrl && logo == m_logoUrl)
        co_return;
    m_startAdUrl = startAd;
    m_logoUrl = logo;
    Q_EMIT changed();
}

QCoro::Task<void> SplashScreenState::navigate()
{
    m_navigated = true;
    Q_EMIT changed();
    ScreenContext &ctx = *context();
    const QString key = settings_key::disclaimerAccepted;
    // A missing store counts as not accepted, so the disclaimer is shown and the answer is not
    // kept.
    const bool accepted = ctx.settings && ctx.settings->getBool(key).value_or(false);
    if (!accepted) {
        const LifetimeGuard alive = guard();
        // The context can go away while the disclaimer is open, so after the wait it is reached
        // through this pointer and not through `ctx`.
        const QPointer<ScreenContext> kept(&ctx);
        co_await showFirstLaunchDisclaimer(ctx);
        // Accepted is accepted, also when the page has gone meanwhile.
        if (kept && kept->settings)
            kept->settings->setBool(key, true);
        if (!alive)
            co_return;
    }
    // Fetched again, because the context and its navigator may have changed during the wait.
    ScreenContext *now = context();
    if (isShown() && now && now->navigator)
        now->navigator->replace(screenPage(*now, ScreenPage::Home), {}, {.name = pageName(ScreenPage::Home)});
}

} // namespace vorlu
