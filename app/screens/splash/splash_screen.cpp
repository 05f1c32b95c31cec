#include "screens/splash/splash_screen.h"

#include "navigation/navigator.h"
#include "widgets/shell/screen_context.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/settings_store.h"
#include "widgets/dialogs/disclaimer.h"

namespace vorlu {

SplashScreenState::SplashScreenState(QObject *parent)
    : QObject(parent)
{}

SplashScreenState::~SplashScreenState() = default;

QString SplashScreenState::countdownText() const
{
    return QString::number(std::max(m_secondsLeft, 0)) + QStringLiteral(" سېكۇنتىن كېيىن ئېچىلىدۇ");
}

void SplashScreenState::setPage(QQuickItem *page)
{
    if (m_page == page)
        return;
    m_page = page;
    Q_EMIT pageChanged();
}

void SplashScreenState::setContext(ScreenContext *context)
{
    if (m_context == context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

void SplashScreenState::start()
{
    if (m_timer || !m_context)
        return;
    m_timer = new ClockTimer(m_context->clock(), this);
    m_timer->setInterval(kTickMs);
    connect(m_timer, &ClockTimer::timeout, this, &SplashScreenState::tick);
    startDetached(loadBranding());
    m_timer->start();
}

bool SplashScreenState::pageShown() const
{
    return m_page && m_context && m_context->navigator().routeOf(m_page) != nullptr;
}

void SplashScreenState::tick()
{
    if (!pageShown() || m_navigated) {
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
    if (m_navigated)
        return;
    startDetached(navigate());
}

QCoro::Task<void> SplashScreenState::loadBranding()
{
    if (!m_context || !m_context->loadBranding)
        co_return;
    const auto load = m_context->loadBranding;
    QPointer<SplashScreenState> self(this);
    std::pair<QString, QString> branding;
    try {
        branding = co_await load();
    } catch (...) {
        co_return; // no start image, the asset logo
    }
    if (!self || !self->pageShown())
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
    QPointer<SplashScreenState> self(this);
    QPointer<ScreenContext> context(m_context);
    if (!context)
        co_return;
    Navigator *navigator = &context->navigator();
    SettingsStore *settings = &context->settings();
    const QString key = QStringLiteral("disclaimer_accepted");
    const bool accepted = settings && settings->getBool(key).value_or(false);
    if (!accepted) {
        if (!pageShown() || !navigator)
            co_return;
        co_await showFirstLaunchDisclaimer(*navigator);
        if (!context)
            co_return;
        if (settings)
            settings->setBool(key, true);
        if (!self)
            co_return;
    }
    if (self->pageShown() && context)
        navigator->replace(context->homePage, {}, {{QStringLiteral("name"), QStringLiteral("home")}});
}

} // namespace vorlu
