// What a screen reaches without a global: the clock, the settings store, the navigator, the
// splash screen's branding loader and the home page's address. Owned by the composition root,
// which hands it to a page when it builds it; the page passes it to its state. GUI-thread only.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class Navigator;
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

private:
    Clock &m_clock;
    SettingsStore &m_settings;
    Navigator &m_navigator;
};

} // namespace vorlu
