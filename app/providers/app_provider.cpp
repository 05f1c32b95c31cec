/*
 * Keeps the locale and theme choice in step with the settings store and derives the active theme
 * from them. Each AppProvider change, desktop colour scheme change or setDevice call leads to
 * AppTheme::update, which recomputes two flags and signals only when one differs. Both objects
 * reach QML through global pointers that must be installed before the engine asks for them.
 */
#include "providers/app_provider.h"

#include "providers/accent_color.h"
#include "utils/settings_keys.h"
#include "utils/settings_store.h"

namespace vorlu {

namespace {
AppProvider *g_app = nullptr;
AppTheme *g_theme = nullptr;
const QString kLocaleKey = settings_key::appLocale;
const QString kThemeKey = settings_key::appTheme;
} // namespace

AppProvider::AppProvider(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    // Queued calls run after construction, so listeners connected by then hear the results. A
    // setLocaleWithoutSave made before they run is overwritten by loadLocale.
    QMetaObject::invokeMethod(this, &AppProvider::loadLocale, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &AppProvider::loadTheme, Qt::QueuedConnection);
}

AppProvider::~AppProvider()
{
    if (g_app == this)
        g_app = nullptr;
}

void AppProvider::setInstance(AppProvider *provider)
{
    g_app = provider;
}

AppProvider *AppProvider::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_app);
    QJSEngine::setObjectOwnership(g_app, QJSEngine::CppOwnership);
    return g_app;
}

void AppProvider::loadLocale()
{
    m_locale = m_settings.getString(kLocaleKey).value_or(QStringLiteral("zh"));
    Q_EMIT changed();
}

void AppProvider::loadTheme()
{
    // The index is not clamped; themeIsDark treats an unknown one, such as 7, as dark.
    m_themeIndex = m_settings.getInt(kThemeKey).value_or(kDark);
    Q_EMIT changed();
}

void AppProvider::setThemeMode(int index)
{
    m_settings.setInt(kThemeKey, index);
    m_themeIndex = index;
    Q_EMIT changed();
}

void AppProvider::setLocale()
{
    m_settings.setString(kLocaleKey, QStringLiteral("zh"));
    m_locale = QStringLiteral("zh");
    Q_EMIT changed();
}

void AppProvider::setLocaleWithoutSave(const QString &code)
{
    // Lasts until setLocale or a pending loadLocale replaces it; the store keeps its old value.
    m_locale = code;
    Q_EMIT changed();
}

// ---- the active theme --------------------------------------------------------------------

AppTheme::AppTheme(AppProvider &app, ColorSchemeSource *system, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_system(system)
{
    // This signal also fires for locale changes, which update drops because neither flag moves.
    connect(&app, &AppProvider::changed, this, &AppTheme::update);
    if (system)
        connect(system, &ColorSchemeSource::changed, this, &AppTheme::update);
    // Replaces the member defaults with the state that follows from the current inputs.
    update();
}

AppTheme::~AppTheme()
{
    if (g_theme == this)
        g_theme = nullptr;
}

void AppTheme::setInstance(AppTheme *theme)
{
    g_theme = theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *)
{
    Q_ASSERT(g_theme);
    QJSEngine::setObjectOwnership(g_theme, QJSEngine::CppOwnership);
    return g_theme;
}

void AppTheme::setDevice(bool isTv, bool lowMemoryTier)
{
    m_isTv = isTv;
    m_lowTier = lowMemoryTier;
    update();
}

bool AppTheme::themeIsDark(bool isTv, int themeIndex, bool systemDark)
{
    // Checked first, so a stored light theme has no effect on a TV.
    if (isTv)
        return true;
    switch (themeIndex) {
    case AppProvider::kFollowSystem:
        return systemDark;
    case AppProvider::kLight:
        return false;
    default:
        return true;
    }
}

bool AppTheme::transitionsOn(bool dark, bool isTv, bool lowMemoryTier)
{
    // A light theme on a low-tier device keeps its transitions; the dark one there does not.
    return !(dark && (isTv || lowMemoryTier));
}

QColor AppTheme::pageBackground() const
{
    return m_dark ? QColor(0xFF141415u) : QColor(0xFFF5F5F5u);
}

QColor AppTheme::seed() const
{
    return m_dark ? QColor::fromRgba(kAccentRgb) : QColor(0xFF0EEC99u);
}

QColor AppTheme::onSurface() const
{
    return m_dark ? QColor(0xFFE6E6E6u) : QColor(0xFF1C1C1Cu);
}

void AppTheme::update()
{
    // Without a desktop source, following the system means light.
    const bool dark = themeIsDark(m_isTv, m_app.themeIndex(), m_system && m_system->prefersDark());
    const bool transitions = transitionsOn(dark, m_isTv, m_lowTier);
    // The colours depend on m_dark alone, so these two flags cover every notifying property. On a
    // TV, switching from dark to light changes neither and emits nothing.
    if (dark == m_dark && transitions == m_transitions)
        return;
    m_dark = dark;
    m_transitions = transitions;
    // Sent once both flags are stored, so a listener never reads a mix of old and new.
    Q_EMIT changed();
}

} // namespace vorlu
