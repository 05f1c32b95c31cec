#include "screens/splash/splash_screen.h"

#include "navigation/navigator.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"
#include "widgets/dialogs/disclaimer.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

SplashScreenState::SplashScreenState(QObject *parent)
    : ScreenState(parent)
{}

SplashScreenState::~SplashScreenState() = default;

QString SplashScreenState::countdownText() const
{
    return QString::number(std::max(m_secondsLeft, 0)) + QStringLiteral(" سېكۇنتىن كېيىن ئېچىلىدۇ");
}

void SplashScreenState::ready()
{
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
    if (!isShown() || m_navigated) {
        m_timer->stop();
        return;
    }
    --m_secondsLeft;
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
    startDetached(navigate());
}

QCoro::Task<void> SplashScreenState::loadBranding()
{
    const auto load = context()->loadBranding;
    if (!load)
        co_return;
    const LifetimeGuard alive = guard();
    std::pair<QString, QString> branding;
    try {
        branding = co_await load();
    } catch (...) {
        co_return; // no start image, the asset logo
    }
    if (!alive)
        co_return;
    if (branding.first == m_startAdUrl && branding.second == m_logoUrl)
        co_return;
    m_startAdUrl = branding.first;
    m_logoUrl = branding.second;
    Q_EMIT changed();
}

QCoro::Task<void> SplashScreenState::navigate()
{
    m_navigated = true;
    Q_EMIT changed();
    ScreenContext &ctx = *context();
    const QString key = settings_key::disclaimerAccepted;
    const bool accepted = ctx.settings && ctx.settings->getBool(key).value_or(false);
    if (!accepted) {
        const LifetimeGuard alive = guard();
        const QPointer<ScreenContext> kept(&ctx);
        co_await showFirstLaunchDisclaimer(ctx);
        // Accepted is accepted, also when the page has gone meanwhile.
        if (kept && kept->settings)
            kept->settings->setBool(key, true);
        if (!alive)
            co_return;
    }
    ScreenContext *now = context();
    if (isShown() && now && now->navigator)
        now->navigator->replace(now->homePage, {}, {{QStringLiteral("name"), QStringLiteral("home")}});
}

} // namespace vorlu
