// Start-up of the application: the toolkit, then the root window.
#include "app_entry.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Vorlu_WidgetsPlugin)
Q_IMPORT_QML_PLUGIN(Vorlu_ScreensPlugin)

extern "C" int vorlu_app_main(int argc, char **argv)
{
    // Command-line arguments are passed on by the host and otherwise ignored.
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("VorluTV"));
    QGuiApplication::setOrganizationName(QStringLiteral("VorluTV"));

    QQmlApplicationEngine engine;
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Vorlu/App/qml/Main.qml")));
    return app.exec();
}
