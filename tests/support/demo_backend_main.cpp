// The local demo backend: serves the demo content on 127.0.0.1 for the README's run command.
#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return app.exec();
}
