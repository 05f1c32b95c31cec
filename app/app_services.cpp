/*
 * Builds and connects the application's long-lived objects: settings, palette, router, navigator,
 * snack bars, theme, translations and image cache. The constructor publishes the instance and the
 * shared screen services, createRoot then creates the locale provider and the theme and starts the
 * router. Theme and locale changes arrive as signals and are passed on to the palette, the
 * navigator and the loaded texts. applyDevice may run before or after createRoot, because
 * createRoot applies the stored facts to the new theme.
 */
#include "app_services.h"

#include "utils/clock.h"
#include "widgets/net_image_provider.h"
#include "widgets/screen_services.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickWindow>

namespace vorlu {

namespace {
AppServices *g_services = nullptr;
}

AppServices::AppServices(Clock &clock, const QString &settingsFile, ColorSchemeSource *colorScheme,
                         QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settingsFile.isEmpty() ? SettingsStore().filePath() : settingsFile)
    , m_snackBars(clock)
    , m_systemUi(m_palette)
    , m_colorScheme(colorScheme ? colorScheme : ColorSchemeSource::createSystem(this))
{
    g_services = this;
    Navigator::setInstance(&m_navigator);
    auto &screens = ScreenServices::current();
    screens.clock = &m_clock;
    screens.settings = &m_settings;

    m_router.setQuitHook([] { QCoreApplication::quit(); });
    // Other bars are cleared first, so the hint appears alone while it is still relevant.
    m_router.setExitHintHook([this] {
        m_snackBars.clearAll();
        m_snackBars.show(exitHintText(), SnackBarStyle::floatingBar(), SnackBarHost::kExitHintMs,
                         QStringLiteral("exit_to_app"));
    });
}

AppServices::~AppServices()
{
    m_router.stop();
    m_navigator.reset();
    if (g_services == this)
        g_services = nullptr;
    auto &screens = ScreenServices::current();
    // Cleared only while they still point at this object's store, so a newer instance's
    // registration survives.
    if (screens.settings == &m_settings) {
        screens.clock = nullptr;
        screens.settings = nullptr;
    }
}

AppServices *AppServices::instance()
{
    return g_services;
}

const QString &AppServices::exitHintText()
{
    static const QString text = QStringLiteral("چېكىنىش ئۈچۈن يەنە بىر قېتىم بېسىڭ");
    return text;
}

void AppServices::applyDevice(const DeviceFacts &facts)
{
    m_device = facts;
    const bool low = memoryTierOf(facts) == MemoryTier::Low;
    m_palette.setIsTv(facts.isTv);
    m_palette.setLowMemoryTier(low);
    if (m_theme)
        m_theme->setDevice(facts.isTv, low);
}

void AppServices::installImageProvider(QQmlEngine &engine, const QString &diskCacheDir)
{
    // The engine takes ownership of the provider; m_images is just a borrowed pointer for resizing
    // the cache.
    m_images = new NetImageProvider(diskCacheDir);
    engine.addImageProvider(QStringLiteral("net"), m_images);
    sizeImageCache(memoryTierOf(m_device));
}

void AppServices::sizeImageCache(MemoryTier tier)
{
    if (!m_images)
        return;
    if (const auto limits = imageCacheLimitsFor(tier))
        m_images->cache().setLimits(limits->count, limits->bytes);
}

void AppServices::createRoot(const QString &initialLocale)
{
    // The theme holds on to the provider, so the provider comes first. The locale is set before
    // the signals are connected, hence the two explicit handler calls below.
    m_appProvider = std::make_unique<AppProvider>(m_settings, nullptr);
    m_appProvider->setLocaleWithoutSave(initialLocale);
    m_theme = std::make_unique<AppTheme>(*m_appProvider, m_colorScheme, nullptr);
    m_theme->setDevice(m_device.isTv, memoryTierOf(m_device) == MemoryTier::Low);
    connect(m_theme.get(), &AppTheme::changed, this, &AppServices::onThemeChanged);
    connect(m_appProvider.get(), &AppProvider::changed, this, &AppServices::onLocaleChanged);
    onThemeChanged();
    onLocaleChanged();
    m_router.start(&m_navigator);
}

void AppServices::attachWindow(QQuickWindow *window)
{
    m_router.attachWindow(window);
    m_systemUi.attach(window);
    if (!window)
        return;
    // Width and height have separate signals, so a resize of both runs this twice; the direct call
    // covers the initial size.
    auto follow = [this, window] { m_palette.setViewSize(window->size()); };
    connect(window, &QWindow::widthChanged, this, follow);
    connect(window, &QWindow::heightChanged, this, follow);
    follow();
}

void AppServices::onThemeChanged()
{
    // The whole palette set follows the active theme's brightness.
    m_palette.setDark(m_theme->isDark());
    m_navigator.setTransitionsEnabled(m_theme->transitionsEnabled());
}

void AppServices::onLocaleChanged()
{
    // Compares resolved codes, so a provider change that resolves to the same language does not
    // reload the texts.
    const QString code = AppLocalizations::resolve(m_appProvider->locale());
    if (code == m_loadedLocale)
        return;
    m_loadedLocale = code;
    m_l10n.load(code);
}

} // namespace vorlu
