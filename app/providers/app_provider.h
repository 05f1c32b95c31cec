// Observable UI settings of the application root: the locale and the theme choice, stored in
// the settings store; and the active theme that follows from them (a TV always dark; "follow
// the system" reads the desktop's colour scheme). GUI-thread only; owned by the composition root.
#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>

namespace vorlu {

class SettingsStore;

class AppProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString locale READ locale NOTIFY changed FINAL)
    Q_PROPERTY(int themeIndex READ themeIndex NOTIFY changed FINAL)
public:
    // Starts the two loads without waiting (they run from the event loop).
    AppProvider(SettingsStore &settings, QObject *parent);
    ~AppProvider() override;

    // QML's singleton is the one the composition root installs (tests install their own).
    static void setInstance(AppProvider *provider);
    static AppProvider *create(QQmlEngine *, QJSEngine *);

    QString locale() const { return m_locale; }
    int themeIndex() const { return m_themeIndex; }

    Q_INVOKABLE void setThemeMode(int index);
    // Stores and sets "zh", the one language code offered; its texts (the localisation table, the
    // settings page's label for it) are Uyghur.
    Q_INVOKABLE void setLocale();
    Q_INVOKABLE void setLocaleWithoutSave(const QString &code);

    static constexpr int kFollowSystem = 0;
    static constexpr int kLight = 1;
    static constexpr int kDark = 2;

Q_SIGNALS:
    void changed();

private:
    void loadLocale();
    void loadTheme();

    SettingsStore &m_settings;
    QString m_locale = QStringLiteral("zh");
    int m_themeIndex = kDark;
};

// The desktop's light / dark preference (a fake stands in for it in tests).
class ColorSchemeSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;
    // The desktop's own source (the settings portal over D-Bus where present; light otherwise).
    static ColorSchemeSource *createSystem(QObject *parent);
Q_SIGNALS:
    void changed();
};

// The active theme: its brightness, its colours and whether page transitions run.
class AppTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ isDark NOTIFY changed FINAL)
    Q_PROPERTY(QColor pageBackground READ pageBackground NOTIFY changed FINAL)
    Q_PROPERTY(QColor seed READ seed NOTIFY changed FINAL)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY changed FINAL)
    Q_PROPERTY(bool transitionsEnabled READ transitionsEnabled NOTIFY changed FINAL)
    Q_PROPERTY(int animationMs READ animationMs CONSTANT FINAL)
public:
    AppTheme(AppProvider &app, ColorSchemeSource *system, QObject *parent);
    ~AppTheme() override;

    // QML's singleton is the one the composition root installs (tests install their own).
    static void setInstance(AppTheme *theme);
    static AppTheme *create(QQmlEngine *, QJSEngine *);

    // Device facts (absent facts: not a TV, memory not reported).
    void setDevice(bool isTv, bool lowMemoryTier);

    bool isDark() const { return m_dark; }
    QColor pageBackground() const;
    QColor seed() const;
    QColor onSurface() const;
    bool transitionsEnabled() const { return m_transitions; }
    int animationMs() const { return 200; }

    static bool themeIsDark(bool isTv, int themeIndex, bool systemDark);
    // Transitions are off only in the dark theme on a TV or on the low memory tier.
    static bool transitionsOn(bool dark, bool isTv, bool lowMemoryTier);

Q_SIGNALS:
    void changed();

private:
    void update();
    AppProvider &m_app;
    ColorSchemeSource *m_system;
    bool m_isTv = false;
    bool m_lowTier = false;
    bool m_dark = true;
    bool m_transitions = true;
};

} // namespace vorlu
