#include "device/session_bus.h"

#include <QFile>
#include <sys/stat.h>

namespace vorlu {

namespace {
// An address of no transport: the bus libraries fail it at once, without starting a bus.
constexpr char kNoBus[] = "disabled:";
} // namespace

bool sessionBusAddressKnown()
{
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == kNoBus)
        return false;
    if (!address.isEmpty())
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        return false;
    struct stat st = {};
    return ::stat(QFile::encodeName(runtime + QStringLiteral("/bus")).constData(), &st) == 0
           && S_ISSOCK(st.st_mode);
}

QDBusConnection knownSessionBus()
{
    if (sessionBusAddressKnown())
        return QDBusConnection::sessionBus();
    // A name no connection was made under: not connected, every call fails at once.
    return QDBusConnection(QStringLiteral("vorlu-no-session-bus"));
}

void stayOffUnknownSessionBus()
{
    if (!sessionBusAddressKnown())
        qputenv("DBUS_SESSION_BUS_ADDRESS", kNoBus);
}

} // namespace vorlu
