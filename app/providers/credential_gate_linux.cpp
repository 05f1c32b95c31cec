// The session bus's view of the credential services, asked of the bus daemon only.
#include "providers/credential_gate.h"

#include "device/session_bus.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <memory>

#include <qcorosignal.h>

namespace vorlu {

namespace {

const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// The bus daemon's list answered by `method`; none when it did not answer within `ms`.
QCoro::Task<std::optional<QStringList>> busNames(QDBusConnection bus, QString method, int ms)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, method);
    auto watcher = std::make_unique<QDBusPendingCallWatcher>(bus.asyncCall(call, ms));
    if (!watcher->isFinished())
        co_await qCoro(watcher.get(), &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QStringList> reply = *watcher;
    if (reply.isError())
        co_return std::nullopt;
    co_return reply.value();
}

bool anyOf(const QStringList &names, const QStringList &listed)
{
    for (const QString &name : names) {
        if (listed.contains(name))
            return true;
    }
    return false;
}

} // namespace

QCoro::Task<QString> probeSessionBus(QStringList names, int ms)
{
    if (!sessionBusAddressKnown())
        co_return QStringLiteral("no session bus");
    QString why = co_await probeBus(knownSessionBus(), std::move(names), ms);
    co_return why;
}

QCoro::Task<QString> probeBus(QDBusConnection bus, QStringList names, int ms)
{
    if (!bus.isConnected())
        co_return QStringLiteral("no session bus: ") + bus.lastError().message();
    const std::optional<QStringList> owned = co_await busNames(bus, QStringLiteral("ListNames"), ms);
    if (!owned)
        co_return QStringLiteral("the session bus did not answer");
    if (anyOf(names, *owned))
        co_return QString();
    // A service the bus starts on the first call (a wallet started on demand) is there too.
    const std::optional<QStringList> startable
        = co_await busNames(bus, QStringLiteral("ListActivatableNames"), ms);
    if (startable && anyOf(names, *startable))
        co_return QString();
    co_return QStringLiteral("no credential service on the session bus (") + names.join(QStringLiteral(", "))
        + QLatin1Char(')');
}

} // namespace vorlu
