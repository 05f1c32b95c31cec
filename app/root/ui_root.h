// The interface's root (the services' root is ServiceRoot): owns every process-wide service of the UI side
// (settings, navigator, key router, snack bars, palette, system UI, interface settings, theme, localisation,
// image cache) and wires them together. One instance, made by main; tests make their own. GUI-thread only.
#pragma once

#include "device/app_lifecycle.h"
#include "device/brightness.h"
#include "device/dbus_wake_lock.h"
#include "device/session_bus.h"
#include "navigation/frames.h"
#include "navigation/navigator.h"
#include "navigation/tv_remote.h"
#include "providers/app_localizations.h"
#include "providers/app_provider.h"
#include "root/startup.h"
#include "screens/search/search_worker_pool.h"
#include "utils/settings_store.h"
#include "widgets/kit/run_state.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"
#include "widgets/zandu/zandu.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace vorlu {

class Clock;
class NetImageProvider;

class UiRoot : public QObject
{
    Q_OBJECT
public:
    // `settingsFile` empty: the default settings file; `colorScheme` none: the desktop's own.
    UiRoot(Clock &clock, const QString &settingsFile = {}, ColorSchemeSource *colorScheme = nullptr,
           QObject *parent = nullptr);
    ~UiRoot() override;

    Clock &clock() { return m_clock; }
    SettingsStore &settings() { return m_settings; }
    Navigator &navigator() { return m_navigator; }
    ZDPalette &palette() { return m_palette; }
    AppLocalizations &localizations() { return m_l10n; }
    // The screen context of every page (the navigator tags each route root with it): this
    // object fills the interface's part, ServiceRoot::serve the services'.
    ScreenContext &screenContext() { return m_screenContext; }
    AppProvider *appProvider() { return m_appProvider.get(); }
    AppTheme *theme() { return m_theme.get(); }

    // Start-up steps that belong to this object.
    void applyDevice(const DeviceFacts &facts);
    void sizeImageCache(MemoryTier tier);
    // Registers the image provider ("image://net/…") with an engine.
    void installImageProvider(QQmlEngine &engine, const QString &diskCacheDir);

    // The root view's own start: the interface settings with the initial locale, the theme,
    // the key handler on the window, and QML's singletons (before any view is loaded).
    void createRoot(const QString &initialLocale);
    void attachWindow(QQuickWindow *window);

private:
    // The hint of the two-press exit.
    static const QString &exitHintText();
    // The notice of a change the settings file did not take.
    static const QString &unsavedSettingsText();
    // Sets every interface member of the screen context from this object's parts; again
    // whenever a part is made (the image provider, the interface settings).
    void wireContext();
    // Makes this object's parts QML's singletons (the navigator, snack bars, palette,
    // localisation, interface settings and theme).
    void installQmlSingletons();
    void onThemeChanged();
    void onLocaleChanged();

    Clock &m_clock;
    SettingsStore m_settings;
    Navigator m_navigator{nullptr};
    TvRemoteScopeState m_router{nullptr};
    SnackBarHost m_snackBars;
    ZDPalette m_palette{nullptr};
    ZDSystemUiObserver m_systemUi;
    AppLocalizations m_l10n{nullptr};
    WindowFrames m_frames;
    // The platform ports outlive the context that hands them out.
    // On the session bus only where its address is known (none is started for it).
    DbusWakeLock m_wakeLock{knownSessionBus()};
    DesktopLifecycle m_lifecycle;
    DesktopBrightness m_brightness;
    DesktopOnScreenKeyboard m_keyboard;
    RunState m_run;
    ScreenContext m_screenContext;
    // The searches over sources, through the services the context holds.
    ContextSearchPort m_searchPort{m_screenContext};
    ColorSchemeSource *m_colorScheme;
    std::unique_ptr<AppProvider> m_appProvider;
    std::unique_ptr<AppTheme> m_theme;
    DeviceFacts m_device;
    NetImageProvider *m_images = nullptr; // owned by the engine
    QString m_loadedLocale;
};

} // namespace vorlu
