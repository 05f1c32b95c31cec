// Crash reports: once per start, uploads the crash text the native side kept from the last
// run, and a fixed report when the last run ended while the full-screen player was open
// ("crash_mark_fullscreen" still set). Each upload uses an HTTP client of its own, unsigned
// and unsealed. GUI-thread only; owned by the composition root.
#pragma once

#include "device/device_channel.h"
#include "utils/settings_keys.h"

#include <QString>

#include <qcorotask.h>

namespace vorlu {

class AppInfo;
class Clock;
class SettingsStore;

class CrashReporter
{
public:
    static constexpr QLatin1StringView fullscreenMarkKey = settings_key::crashMarkFullscreen;
    static const QString fullscreenReport;

    CrashReporter(SettingsStore &settings, DeviceChannel &channel, const AppInfo &appInfo, Clock &clock,
                  QString backendBase = {});

    // Never fails; nothing returned.
    QCoro::Task<void> reportIfAny();
    // Stores the flag; any failure is ignored.
    QCoro::Task<void> markFullscreen(bool on);
    // Uploads one report; true when the backend answered {"code": 200}.
    QCoro::Task<bool> post(QString content, QString device, QString model, QString os);

    // The report text made of a native crash text: "time=…", "thread=…" and the body.
    static QString reportText(const QString &crashText);

private:
    SettingsStore &m_settings;
    DeviceChannel &m_channel;
    const AppInfo &m_appInfo;
    Clock &m_clock;
    QString m_backendBase;
};

} // namespace vorlu
