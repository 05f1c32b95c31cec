// The fixed start-up sequence, its steps injected so tests record their order with fakes and
// the composition root wires the real services. Runs once, on the GUI thread.
#pragma once

#include "device/memory_tier.h"

#include <QGuiApplication>
#include <QString>
#include <functional>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

// Device facts as start-up needs them (without answers: no TV, memory not reported).
struct DeviceFacts
{
    bool isTv = false;
    int totalMb = 0;
    bool lowRam = false;
};

MemoryTier memoryTierOf(const DeviceFacts &facts);

// The decoded-image cache limits of a tier; none for the high tier (the cache's defaults).
struct ImageCacheLimits
{
    int count;
    qint64 bytes;
};
std::optional<ImageCacheLimits> imageCacheLimitsFor(MemoryTier tier);

struct StartupSteps
{
    std::function<QCoro::Task<DeviceFacts>()> readDeviceFacts;
    std::function<void(MemoryTier)> sizeImageCache;
    std::function<void()> installErrorHooks;
    std::function<void()> initMediaEngine;               // may throw
    std::function<std::optional<QString>()> readLocale;  // the stored "app_locale"
    std::function<QCoro::Task<void>()> loadDecoderMode;  // may throw
    std::function<QCoro::Task<void>()> initUserProvider; // the stored login state (its token briefly)
    std::function<QCoro::Task<void>()> initAppInfo;
    std::function<QCoro::Task<void>()> reportCrashes;  // started, not awaited
    std::function<QCoro::Task<void>()> startHeartbeat; // started, not awaited
    std::function<void(const DeviceFacts &, const QString &locale)> showRoot;
};

// The application object: no exception reaches the event loop; one escaping an event
// handler is logged as "[Uncaught] " + its text and the loop goes on.
class GuardedApplication : public QGuiApplication
{
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject *receiver, QEvent *event) override;
};

class Startup
{
public:
    explicit Startup(StartupSteps steps);
    // Runs the steps in their order; the media engine and decoder-mode failures are logged
    // and start-up goes on.
    QCoro::Task<void> run();

private:
    StartupSteps m_steps;
};

} // namespace vorlu
