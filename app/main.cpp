// Start-up of the application: the toolkit, the start-up sequence, then the root view.
#include "app_entry.h"

#include "backend/presence_service.h"
#include "device/app_info.h"
#include "device/crash_reporter.h"
#include "device/device_channel.h"
#include "device/device_info.h"
#include "device/session_bus.h"
#include "player/mpv_video_item.h"
#include "player/player_manager.h"
#include "providers/user_provider.h"
#include "root/command_line.h"
#include "root/first_frame_mark.h"
#include "root/heap_report.h"
#include "root/service_root.h"
#include "root/startup.h"
#include "root/ui_root.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "utils/settings_keys.h"
#include "widgets/kit/app_fonts.h"
#include "widgets/zandu/zandu.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <clocale>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(Vorlu_NavPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ProvidersPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

Q_LOGGING_CATEGORY(lcMain, "vorlu.main")

namespace {

// (Free functions: g++ 12 emits clashing symbols for several coroutine lambdas in one function.)
QCoro::Task<vorlu::DeviceFacts> readDeviceFacts(vorlu::DeviceInfo *info)
{
    co_await info->init();
    co_return vorlu::DeviceFacts{info->isTv(), info->totalMb(), info->lowRam()};
}

QCoro::Task<void> readVersion(vorlu::AppInfo *info)
{
    co_await info->init();
}

QCoro::Task<void> loadDecoderMode(vorlu::PlayerManager *players)
{
    co_await players->loadDecoderMode();
}

QCoro::Task<void> initUser(vorlu::UserProvider *user)
{
    co_await user->initialize();
}

QCoro::Task<void> reportCrashes(vorlu::CrashReporter *reporter)
{
    co_await reporter->reportIfAny();
}

QCoro::Task<void> startHeartbeat(vorlu::PresenceService *presence)
{
    co_await presence->start();
}

} // namespace

extern "C" int vorlu_app_main(int argc, char **argv)
{
    // --help and --version answer before any window, folder or service is touched.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        QString out;
        if (const std::optional<int> code = vorlu::answerCommandLine(arguments, out)) {
            std::fputs(out.toLocal8Bit().constData(), stdout);
            return *code;
        }
    }
    // Without a known session bus the client starts none (it would outlive the client).
    vorlu::stayOffUnknownSessionBus();
    // libmpv renders through OpenGL: the graphics API is fixed before the first window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Other arguments are the toolkit's (-platform, …); the client reads none of them.
    vorlu::GuardedApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("VorluTV"));
    QGuiApplication::setOrganizationName(QStringLiteral("VorluTV"));
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    // libmpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");

    vorlu::installHeapReportWhenAsked(&app);
    vorlu::loadApplicationFonts(vorlu::bundledFontDir());
    QGuiApplication::setFont(QFont(vorlu::ZDPalette::fontFamily()));

    vorlu::UiRoot services(vorlu::Clock::system());
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    services.installImageProvider(engine,
                                  QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
                                      .filePath(QStringLiteral("images")));

    // Services of the backend, catalogue, scripts, player, proxy, guide and casting. No native
    // device channel answers on this platform: device facts stay absent and callers fall back.
    vorlu::ServiceRoot root(services.settings(), services.clock());
    vorlu::DeviceInfo &deviceInfo = root.deviceInfo();
    vorlu::AppInfo &appInfo = root.appInfo();

    vorlu::StartupSteps steps;
    steps.readDeviceFacts = [&deviceInfo] { return readDeviceFacts(&deviceInfo); };
    steps.sizeImageCache = [&services](vorlu::MemoryTier tier) { services.sizeImageCache(tier); };
    steps.installErrorHooks = [&engine] {
        engine.setOutputWarningsToStandardError(true); // the toolkit's own report first
        QObject::connect(&engine, &QQmlEngine::warnings, &engine, [](const QList<QQmlError> &errors) {
            for (const QQmlError &e : errors) {
                vorlu::consoleLine(lcMain(), QStringLiteral("[UI error] ") + e.description()
                                                 + QLatin1Char('\n') + e.url().toString() + QLatin1Char(':')
                                                 + QString::number(e.line()));
            }
        });
    };
    steps.initMediaEngine = [] { vorlu::prepareVideoOutput(); };
    steps.readLocale = [&services] { return services.settings().getString(vorlu::settings_key::appLocale); };
    steps.loadDecoderMode = [&root] { return loadDecoderMode(&root.players()); };
    steps.initUserProvider = [&root] { return initUser(&root.user()); };
    steps.initAppInfo = [&appInfo] { return readVersion(&appInfo); };
    steps.reportCrashes = [&root] { return reportCrashes(&root.crashReporter()); };
    steps.startHeartbeat = [&root] { return startHeartbeat(&root.presence()); };
    steps.showRoot = [&services, &root, &engine](const vorlu::DeviceFacts &facts, const QString &locale) {
        services.applyDevice(facts);
        services.createRoot(locale);
        root.serve(services.screenContext());
        engine.load(QUrl(QStringLiteral("qrc:/Vorlu/App/qml/Main.qml")));
        const auto roots = engine.rootObjects();
        if (roots.isEmpty())
            return;
        auto *window = qobject_cast<QQuickWindow *>(roots.first());
        services.attachWindow(window);
        vorlu::markFirstFrameWhenAsked(window);
        if (window)
            window->show();
    };

    vorlu::Startup startup(std::move(steps));
    vorlu::startDetached(startup.run());
    return app.exec();
}
