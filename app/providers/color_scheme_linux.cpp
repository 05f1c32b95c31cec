// The desktop's colour scheme on Linux: the XDG settings portal over D-Bus.
#include "providers/app_provider.h"

#include "device/session_bus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace vorlu {

namespace {

// The XDG settings portal: "color-scheme" 1 = prefers dark, 2 = prefers light, 0 = none.
class PortalColorScheme : public ColorSchemeSource
{
    Q_OBJECT
public:
    // Subscribes before it reads, so a change that lands while the first read is under way is
    // still heard. The constructor does not wait: until the portal answers, the object reports
    // light.
    explicit PortalColorScheme(QObject *parent)
        : ColorSchemeSource(parent)
    {
        QDBusConnection bus = knownSessionBus();
        // Without a bus the object still exists and reports light, with neither the subscription
        // nor the read set up.
        if (!bus.isConnected())
            return;
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
        QDBusMessage read
            = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
        // The watcher is a child of this object, so it goes with it if no answer has come. After
        // 2000 ms the call ends in an error, which leaves m_dark as it was.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
            QDBusPendingReply<QDBusVariant> reply = *w;
            w->deleteLater();
            if (!reply.isError())
                apply(reply.value().variant());
        });
    }

    bool prefersDark() const override { return m_dark; }

public Q_SLOTS:
    void onSettingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
    {
        // The signal is not limited to this one setting, so both namespace and key must match.
        if (ns == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
            apply(value.variant());
    }

private:
    void apply(QVariant value)
    {
        // Read answers a variant inside a variant.
        while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
            value = value.value<QDBusVariant>().variant();
        // Values 0 and 2, and a value that does not convert to a number, all count as light.
        const bool dark = value.toUInt() == 1;
        // A move from 0 to 2 ends here, since prefersDark() stays false; changed() marks a real
        // flip.
        if (dark == m_dark)
            return;
        m_dark = dark;
        Q_EMIT changed();
    }

    inline static const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
    inline static const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    inline static const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
    bool m_dark = false;
};

} // namespace

ColorSchemeSource *ColorSchemeSource::createSystem(QObject *parent)
{
    return new PortalColorScheme(parent);
}

} // namespace vorlu

#include "color_scheme_linux.moc"
