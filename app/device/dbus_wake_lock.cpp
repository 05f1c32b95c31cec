/*
 * Keeps the screen awake by tracking a set of holders and turning the first hold and the last
 * release into D-Bus calls to the screen saver service. The first hold sends Inhibit without
 * blocking, and its answer brings a cookie that the last release hands back through UnInhibit. The
 * holder set says what is wanted, while the requesting flag and the cookie say what the service
 * was asked for; the two may differ until the answer comes.
 */
#include "device/dbus_wake_lock.h"

#include "device/platform_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace vorlu {

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

DbusWakeLock::DbusWakeLock(QDBusConnection bus, QObject *parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{}

DbusWakeLock::~DbusWakeLock()
{
    // Leaving with the lock held: the service also drops it when the connection closes.
    if (m_cookie)
        unInhibit(*m_cookie);
}

void DbusWakeLock::enable(const void *holder)
{
    const bool wasHeld = isHeld();
    m_holders.insert(holder);
    // A request still in flight is reused: hold, release and hold again before the answer sends
    // one Inhibit, and its cookie is kept.
    if (!wasHeld && !m_requesting && !m_cookie)
        requestInhibit();
}

void DbusWakeLock::disable(const void *holder)
{
    // A holder that was not registered changes nothing, so a repeated release cannot end another
    // holder's lock.
    if (!m_holders.remove(holder) || isHeld())
        return;
    // While Inhibit is unanswered the answer handler releases its cookie.
    if (m_cookie)
        unInhibit(*std::exchange(m_cookie, std::nullopt));
}

void DbusWakeLock::requestInhibit()
{
    if (!m_bus.isConnected()) {
        reportUnreachable(QStringLiteral("no session bus"));
        return;
    }
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << QStringLiteral("VorluTV") << QStringLiteral("Playing video");
    m_requesting = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        onInhibitAnswer(!reply.isError(), reply.isError() ? 0u : reply.value(), reply.error().message());
    });
}

void DbusWakeLock::onInhibitAnswer(bool ok, uint cookie, const QString &error)
{
    m_requesting = false;
    if (!ok) {
        reportUnreachable(error);
        return;
    }
    // A success re-arms the log, so a later outage is reported once more.
    m_reported = false;
    if (!isHeld()) {
        unInhibit(cookie);
        return;
    }
    m_cookie = cookie;
}

void DbusWakeLock::unInhibit(uint cookie)
{
    QDBusMessage call
        = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    m_bus.asyncCall(call);
}

void DbusWakeLock::reportUnreachable(const QString &error)
{
    if (std::exchange(m_reported, true))
        return;
    qCInfo(lcDevice).noquote() << "screen saver not reachable, the screen may blank:" << error;
}

} // namespace vorlu
