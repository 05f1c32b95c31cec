// The desktop wake lock: Inhibit and UnInhibit of org.freedesktop.ScreenSaver on the session
// bus. Inhibit answers asynchronously; a last release before the answer un-inhibits that
// cookie as soon as it arrives. An unreachable service is logged once and otherwise ignored.
// GUI thread only.
#pragma once

#include "device/wake_lock.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>
#include <optional>

namespace vorlu {

class DbusWakeLock : public QObject, public WakeLock
{
    Q_OBJECT
public:
    explicit DbusWakeLock(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);
    ~DbusWakeLock() override;

    void enable(const void *holder) override;
    void disable(const void *holder) override;
    bool isHeld() const override { return !m_holders.isEmpty(); }

private:
    void requestInhibit();
    void onInhibitAnswer(bool ok, uint cookie, const QString &error);
    void unInhibit(uint cookie);
    void reportUnreachable(const QString &error);

    QDBusConnection m_bus;
    QSet<const void *> m_holders;
    bool m_requesting = false;
    std::optional<uint> m_cookie;
    bool m_reported = false;
};

} // namespace vorlu
