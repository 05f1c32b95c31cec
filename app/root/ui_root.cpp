/*
 * Builds the interface's long-lived objects and joins them through one screen context, whose
 * pointers are set again whenever a late part comes into being. The constructor wires what exists
 * at once; installImageProvider and createRoot make the image provider, the interface settings and
 * the theme. Device facts are kept, so parts made after applyDevice still receive them. From
 * createRoot on, theme and locale signals drive the palette, the transitions and the loaded
 * translations.
 */
#include "root/ui_root.h"

#include "screens/fullscreen_player_page/fullscreen_player_page.h"
#include "screens/search/source_fallback_sheet.h"
#include "screens/shared/screen_pages.h"
#include "screens/update/update_dialog.h"
#include "utils/clock.h"
#include "widgets/dialogs/image_picker.h"
#include "widgets/images/net_image_provider.h"
#include "widgets/zandu/zd_source_picker.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQuickWindow>

namespace vorlu {

UiRoot::UiRoot(Clock &clock, const QString &settingsFile, ColorSchemeSource *colorScheme, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_settings(settingsFile.isEmpty() ? SettingsStore::defaultFilePath() : settingsFile, clock)
    , m_snackBars(clock)
    , m_systemUi(m_palette)
    , m_colorScheme(colorScheme ? colorScheme : ColorSchemeSource::createSystem(this))
{
    // A change the settings file did not take is told once a run, on the bar of a login that
    // could not be saved.
    connect(&m_settings, &SettingsStore::saveFailed, this, [this] {
        SnackBarStyle style;
        style.textColor = QColor::fromRgba(SnackColor::redText);
        m_snackBars.show(unsavedSettingsText(), style);
    });
    // The interface settings and the image provider do not exist yet, so the context holds null
    // for both until wireContext runs again.
    wireContext();
    m_navigator.setRootContext(&m_screenContext);

    // The clock is captured by reference and has to outlive the router, as it does the whole
    // object.
    m_router.setMicrosClock([&clock] { return clock.monotonicUs(); });
    m_router.setQuitHook([] { QCoreApplication::quit(); });
    m_router.setExitHintHook([this] {
        m_snackBars.clearAll();
        m_snackBars.show(exitHintText(), SnackBarStyle::floatingBar(), SnackBarHost::kExitHintMs,
                         QStringLiteral("exit_to_app"));
    });
}

UiRoot::~UiRoot()
{
    // Done in the body, while every member still lives. Members die in reverse order of
    // declaration, so the theme, the interface settings and the screen context would otherwise be
    // gone before the navigator and its pages.
    m_router.stop();
    m_navigator.reset();
}

const QString &UiRoot::exitHintText()
{
    static const QString text = QStringLiteral("چېكىنىش ئۈچۈن يەنە بىر قېتىم بېسىڭ");
    return text;
}

const QString &UiRoot::unsavedSettingsText()
{
    static const QString text
        = QStringLiteral("ئۆزگەرتىشلەرنى ساقلىغىلى بولمىدى: پەقەت بۇ قېتىملا كۈچكە ئىگە");
    return text;
}

void UiRoot::applyDevice(const DeviceFacts &facts)
{
    m_device = facts;
    const bool low = memoryTierOf(facts) == MemoryTier::Low;
    m_palette.setIsTv(facts.isTv);
    m_palette.setMemoryTier(memoryTierOf(facts));
    // Before createRoot there is no theme; createRoot then passes on the same facts from m_device.
    if (m_theme)
        m_theme->setDevice(facts.isTv, low);
}

void UiRoot::wireContext()
{
    ScreenContext &c = m_screenContext;
    c.clock = &m_clock;
    c.frames = &m_frames;
    c.navigator = &m_navigator;
    c.remote = &m_router;
    c.snackBars = &m_snackBars;
    c.settings = &m_settings;
    c.l10n = &m_l10n;
    c.palette = &m_palette;
    c.app = m_appProvider.get();
    c.images = m_images;
    c.pages = screenPages();
    c.run = &m_run;
    c.wakeLock = &m_wakeLock;
    c.lifecycle = &m_lifecycle;
    c.brightness = &m_brightness;
    c.keyboard = &m_keyboard;
    // The lambdas capture this and read m_screenContext when called, so they see whatever was
    // wired in the meantime.
    c.pickImage = [this] { return pickImageFile(m_screenContext); };
    c.startupUpdateCheck = [this](QQuickItem *page) { checkUpdateOnStartup(m_screenContext, page); };
    c.manualUpdateCheck = [this](QQuickItem *page) { checkUpdateManually(m_screenContext, page); };
    c.pickZdSource = [this] { return showZdSourcePicker(m_screenContext); };
    c.searchPort = &m_searchPort;
    c.openSourceFallback = [this](QString api, QString name, QString keyword) {
        return showSourceFallbackSheet(m_screenContext, std::move(api), std::move(name), std::move(keyword));
    };
    c.openFullscreenPlayer = [this](FullscreenPlayerPage page, int fadeMs) {
        return pushFullscreenPlayerPage(m_screenContext, std::move(page), fadeMs);
    };
}

void UiRoot::installImageProvider(QQmlEngine &engine, const QString &diskCacheDir)
{
    // The engine takes ownership in addImageProvider, so m_images may be used only as long as that
    // engine lives.
    m_images = new NetImageProvider(diskCacheDir);
    engine.addImageProvider(QStringLiteral("net"), m_images);
    wireContext();
    // An earlier sizeImageCache call found no provider and did nothing; this one makes up for it
    // from the stored facts.
    sizeImageCache(memoryTierOf(m_device));
}

void UiRoot::sizeImageCache(MemoryTier tier)
{
    if (!m_images)
        return;
    // A tier without limits leaves the cache's current ones standing.
    if (const auto limits = imageCacheLimitsFor(tier))
        m_images->cache().setLimits(limits->count, limits->bytes);
}

void UiRoot::createRoot(const QString &initialLocale)
{
    m_appProvider = std::make_unique<AppProvider>(m_settings, nullptr);
    // Set before the changed signal is connected; the initial load is the explicit onLocaleChanged
    // call below.
    m_appProvider->setLocaleWithoutSave(initialLocale);
    wireContext();
    m_theme = std::make_unique<AppTheme>(*m_appProvider, m_colorScheme, nullptr);
    m_theme->setDevice(m_device.isTv, memoryTierOf(m_device) == MemoryTier::Low);
    connect(m_theme.get(), &AppTheme::changed, this, &UiRoot::onThemeChanged);
    connect(m_appProvider.get(), &AppProvider::changed, this, &UiRoot::onLocaleChanged);
    // Both handlers are called by hand because the signals report later changes only, and the
    // palette and translations need their first state now.
    onThemeChanged();
    onLocaleChanged();
    m_router.start(&m_navigator);
    // Comes after both unique_ptr members are filled, since their raw pointers are handed over
    // here.
    installQmlSingletons();
}

void UiRoot::installQmlSingletons()
{
    Navigator::setInstance(&m_navigator);
    SnackBarHost::setInstance(&m_snackBars);
    ZDPalette::setInstance(&m_palette);
    AppLocalizations::setInstance(&m_l10n);
    AppProvider::setInstance(m_appProvider.get());
    AppTheme::setInstance(m_theme.get());
}

void UiRoot::attachWindow(QQuickWindow *window)
{
    m_router.attachWindow(window);
    m_systemUi.attach(window);
    m_lifecycle.setWindow(window);
    // A null window is still passed to the three parts above, but there is no size to follow.
    if (!window)
        return;
    // Width and height change through separate signals; both read the full size, and the direct
    // call supplies the first one.
    auto follow = [this, window] { m_palette.setViewSize(window->size()); };
    connect(window, &QWindow::widthChanged, this, follow);
    connect(window, &QWindow::heightChanged, this, follow);
    follow();
}

void UiRoot::onThemeChanged()
{
    // The whole palette set follows the active theme's brightness.
    m_palette.setDark(m_theme->isDark());
    m_navigator.setTransitionsEnabled(m_theme->transitionsEnabled());
}

void UiRoot::onLocaleChanged()
{
    // The resolved code is compared, not the raw locale, so two locales that resolve to the same
    // code cause no reload. m_loadedLocale starts empty, so the first real code loads.
    const QString code = AppLocalizations::resolve(m_appProvider->locale());
    if (code == m_loadedLocale)
        return;
    m_loadedLocale = code;
    m_l10n.load(code);
}

} // namespace vorlu
