// The floor of bench_idle_home: a Qt Quick window with one scrolling line of text, the same
// graphics API (OpenGL) and size as the client's (-geometry sets it, as for the client).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/BenchIdle/BareMarquee.qml")));
    return app.exec();
}
