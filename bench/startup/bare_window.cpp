// The baseline of bench_startup: a Qt Quick window with nothing of the client, the same
// graphics API (OpenGL), writing the monotonic time of its first frame where the benchmark
// asks (VORLU_FIRST_FRAME_FILE).
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <ctime>

int main(int argc, char **argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    const QString mark = qEnvironmentVariable("VORLU_FIRST_FRAME_FILE");
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [mark](QObject *root) {
        auto *window = qobject_cast<QQuickWindow *>(root);
        if (!window || mark.isEmpty())
            return;
        QObject::connect(
            window, &QQuickWindow::frameSwapped, window,
            [mark] {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                QFile f(mark);
                if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    f.write(QByteArray::number(qint64(t.tv_sec) * 1'000'000'000LL + t.tv_nsec) + '\n');
            },
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::SingleShotConnection));
    });
    engine.load(QUrl(QStringLiteral("qrc:/BenchStartup/BareWindow.qml")));
    return app.exec();
}
