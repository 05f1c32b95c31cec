/*
 * Runs the start-up steps it is given one after another in a coroutine and skips the ones left
 * empty. The device facts come from the first step and are used twice: as a memory tier for the
 * image cache and whole for the root view at the end. The same tier lookup serves the interface
 * root, and the application class here catches what event handlers throw.
 */
#include "root/startup.h"

#include "utils/logging.h"

#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcStartup, "vorlu.startup")

namespace vorlu {

MemoryTier memoryTierOf(const DeviceFacts &facts)
{
    return memoryTierFor(facts.totalMb, facts.lowRam);
}

std::optional<ImageCacheLimits> imageCacheLimitsFor(MemoryTier tier)
{
    switch (tier) {
    case MemoryTier::Low:
        return ImageCacheLimits{60, 32ll * 1024 * 1024};
    case MemoryTier::Mid:
        return ImageCacheLimits{120, 64ll * 1024 * 1024};
    case MemoryTier::High:
        break;
    }
    return std::nullopt;
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QGuiApplication::notify(receiver, event);
    } catch (...) {
        // The exception text must be taken inside the handler, since std::current_exception() is
        // null once the catch block is left.
        consoleLine(lcStartup(), QStringLiteral("[Uncaught] ") + exceptionText(std::current_exception()));
        return false;
    }
}

Startup::Startup(StartupSteps steps)
    : m_steps(std::move(steps))
{}

QCoro::Task<void> Startup::run()
{
    // Without a reader step these defaults go on to the later steps.
    DeviceFacts facts;
    if (m_steps.readDeviceFacts)
        facts = co_await m_steps.readDeviceFacts();
    if (m_steps.sizeImageCache)
        m_steps.sizeImageCache(memoryTierOf(facts));
    if (m_steps.installErrorHooks)
        m_steps.installErrorHooks();
    try {
        if (m_steps.initMediaEngine)
            m_steps.initMediaEngine();
    } catch (...) {
        consoleLine(lcStartup(), QStringLiteral("媒体引擎初始化失败（非致命，播放可能不可用）: ")
                                     + exceptionText(std::current_exception()));
    }
    std::optional<QString> locale;
    if (m_steps.readLocale)
        locale = m_steps.readLocale();
    try {
        // An exception in the awaited task is rethrown at this co_await, so the catch below covers
        // the whole load.
        if (m_steps.loadDecoderMode)
            co_await m_steps.loadDecoderMode();
    } catch (...) {
        consoleLine(lcStartup(), QStringLiteral("解码方式读取失败(用默认自动): ")
                                     + exceptionText(std::current_exception()));
    }
    if (m_steps.initUserProvider)
        co_await m_steps.initUserProvider();
    if (m_steps.initAppInfo)
        co_await m_steps.initAppInfo();
    // Detached, so a slow report does not hold back showRoot.
    if (m_steps.reportCrashes)
        startDetached(m_steps.reportCrashes());
    if (m_steps.startHeartbeat)
        startDetached(m_steps.startHeartbeat());
    if (m_steps.showRoot)
        m_steps.showRoot(facts, locale.value_or(QStringLiteral("zh")));
}

} // namespace vorlu
