// An exception that escapes an event handler is logged and the event loop goes on.
#include "log_capture.h"
#include "root/startup.h"
#include "utils/logging.h"

#include <QTimer>
#include <QtTest>
#include <stdexcept>

using namespace vorlu;

class Thrower : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("handler failed");
        return QObject::event(e);
    }
};

int main(int argc, char **argv)
{
    // Set before the application is constructed, because Qt picks its platform plugin there; no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    GuardedApplication app(argc, argv);
    LogCapture capture;
    Thrower thrower;
    // Posted, not sent, so the throw happens inside exec(); the event queue owns and deletes the
    // event.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    bool later = false;
    // Ends the loop, and leaves its mark only if the loop still runs timers.
    QTimer::singleShot(0, &app, [&] {
        later = true;
        QCoreApplication::quit();
    });
    app.exec();
    // A count of 0 means the exception went unlogged, 2 that it was logged twice; both fail.
    const bool ok = later && capture.count(QStringLiteral("[Uncaught] handler failed")) == 1;
    std::printf("%s: exception logged once and the loop went on\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
