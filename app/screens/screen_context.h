// What screens and shared controls reach without passing it down the view tree: the clock,
// the settings store, the start-up configuration reader and the home page's address. Set once
// by the composition root before the first view is built; tests set their own.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

#include <qcorotask.h>

namespace vorlu {

class Clock;
class SettingsStore;

struct ScreenContext
{
    Clock *clock = nullptr;
    SettingsStore *settings = nullptr;
    // The splash screen's branding: (start image, logo) addresses from the start-up
    // configuration; none until the backend client lands.
    std::function<QCoro::Task<std::pair<QString, QString>>()> loadBranding;
    // The page the splash screen replaces itself with.
    QUrl homePage = QUrl(QStringLiteral("qrc:/Vorlu/Screens/HomePlaceholder.qml"));

    static ScreenContext &current();
};

} // namespace vorlu
