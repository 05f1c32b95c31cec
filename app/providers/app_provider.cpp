#include "providers/app_provider.h"

#include "utils/settings_store.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vorlu {

namespace {
AppProvider *g_app = nullptr;
AppTheme *g_theme = nullptr;
const QString kLocaleKey = QStringLiteral("app_locale");
const QString kThemeKey = QStringLiteral("app_theme");
} // namespace

AppProvider::AppProvider(SettingsStore &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
    g_app = this;
    QMetaObject::invokeMethod(this, &AppProvider::loadLocale, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &AppProvider::loadTheme, Qt::QueuedConnection);
}

AppProvider::~AppProvider()
{
    if (g_app == this)
        g_app = nullptr;
}

AppProvider *AppProvider::instance()
{
    return g_app;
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
    m_locale = code;
    Q_EMIT changed();
}

// ---- the desktop's colour scheme --------------------------------------------------------

namespace {

// The XDG settings portal: "color-scheme" 1 = prefers dark, 2 = prefers light, 0 = none.
class PortalColorScheme : public ColorSchemeSource
{
    Q_OBJECT
public:
    explicit PortalColorScheme(QObject *parent)
        : ColorSchemeSource(parent)
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read
            = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            QDBusPendingReply<QDBusVariant> reply = *w;
            w->deleteLater();
            if (!reply.isError())
                apply(reply.value().variant());
        });
    }

    bool prefersDark() const override { return m_dark; }

public Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
    {
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            apply(value.variant());
    }

private:
    void apply(QVariant value)
    {
        // Read answers a variant inside a variant.
        while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        const bool dark = value.toUInt() == 1;
        if (dark == m_dark)
            return;
        m_dark = dark;
        Q_EMIT changed();
    }

    inline static const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    inline static const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    bool m_dark = false;
};

} // namespace

ColorSchemeSource *ColorSchemeSource::createSystem(QObject *parent)
{
    return new PortalColorScheme(parent);
}

// ---- the active theme --------------------------------------------------------------------

AppTheme::AppTheme(AppProvider &app, ColorSchemeSource *system, QObject *parent)
    : QObject(parent)
    , m_app(app)
    , m_system(system)
{
    g_theme = this;
    connect(&app, &AppProvider::changed, this, &AppTheme::update);
    if (system)
        connect(system, &ColorSchemeSource::changed, this, &AppTheme::update);
    update();
}

AppTheme::~AppTheme()
{
    if (g_theme == this)
        g_theme = nullptr;
}

AppTheme *AppTheme::instance()
{
    return g_theme;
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
    return !(dark && (isTv || lowMemoryTier));
}

QColor AppTheme::pageBackground() const
{
    return m_dark ? QColor(0xFF141415u) : QColor(0xFFF5F5F5u);
}

QColor AppTheme::seed() const
{
    return m_dark ? QColor(0xFF3EC6E8u) : QColor(0xFF0EEC99u);
}

QColor AppTheme::onSurface() const
{
    return m_dark ? QColor(0xFFE6E6E6u) : QColor(0xFF1C1C1Cu);
}

void AppTheme::update()
{
    const bool dark = themeIsDark(m_isTv, m_app.themeIndex(), m_system && m_system->prefersDark());
    const bool transitions = transitionsOn(dark, m_isTv, m_lowTier);
    if (dark == m_dark && transitions == m_transitions)
        return;
    m_dark = dark;
    m_transitions = transitions;
    Q_EMIT changed();
}

} // namespace vorlu

#include "app_provider.moc"
