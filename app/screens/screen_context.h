// What a screen reaches without a global: the clock, the settings store, the navigator, the
// splash screen's branding loader, the home page's address and the platform ports. Owned by the composition
// root, which hands it to a page when it builds it; the page passes it to its state. GUI-thread only.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

#include <qcorotask.h>

namespace vorlu {

class AppLifecycle;
class Brightness;
class Clock;
class Navigator;
class OnScreenKeyboard;
class WakeLock;
class SettingsStore;

class ScreenContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the composition root")
public:
    ScreenContext(Clock &clock, SettingsStore &settings, Navigator &navigator, QObject *parent = nullptr);

    Clock &clock() const { return m_clock; }
    SettingsStore &settings() const { return m_settings; }
    Navigator &navigator() const { return m_navigator; }

    // The splash screen's branding: (start image, logo) addresses from the start-up
    // configuration; none until the backend client lands.
    std::function<QCoro::Task<std::pair<QString, QString>>()> loadBranding;
    // The page the splash screen replaces itself with.
    QUrl homePage = QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomePlaceholder.qml"));

    // Platform ports, set by the composition root (tests set fakes) before the first page.
    WakeLock *wakeLock = nullptr;
    AppLifecycle *lifecycle = nullptr;
    Brightness *brightness = nullptr;
    OnScreenKeyboard *keyboard = nullptr;

private:
    Clock &m_clock;
    SettingsStore &m_settings;
    Navigator &m_navigator;
};

} // namespace vorlu
