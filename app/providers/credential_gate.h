// The credential store behind a quick look at whether its service is there at all: where no
// session bus can be reached or no credential service answers under its bus name, every
// operation answers "unavailable" at once, without asking (and waiting on, or starting) the
// service. GUI-thread only.
#pragma once

#include "stores/credential_store.h"

#include <QString>
#include <QStringList>
#include <functional>

#include <qcorotask.h>

class QDBusConnection;

namespace vorlu {

// Why the credential service cannot be asked ("" when it can). Answers without waiting on the
// service itself.
using CredentialServiceProbe = std::function<QCoro::Task<QString>()>;

class GatedCredentialStore : public CredentialStore
{
public:
    // `inner` outlives the gate.
    GatedCredentialStore(CredentialStore &inner, CredentialServiceProbe probe);

    QCoro::Task<CredentialRead> read(QString name) override;
    QCoro::Task<CredentialWrite> write(QString name, QString secret) override;
    QCoro::Task<CredentialWrite> remove(QString name) override;

private:
    CredentialStore &m_inner;
    CredentialServiceProbe m_probe;
};

// The bus names under which the platform's credential services answer: the Secret Service and
// the desktop wallets the keychain library turns to.
QStringList credentialServiceNames();

// The session bus's own view: "" when one of `names` has an owner or can be started by the bus;
// otherwise why not ("no session bus" where its address is not known: none is started for a
// secret, device/session_bus.h). The bus daemon's answers are bounded by `ms`.
QCoro::Task<QString> probeSessionBus(QStringList names, int ms = 1000);

#ifdef Q_OS_LINUX
// The same view asked of `bus`, a bus connection already made: "" when one of `names` is
// there, otherwise why not ("the session bus did not answer" when it gave no answer within
// `ms`).
QCoro::Task<QString> probeBus(QDBusConnection bus, QStringList names, int ms = 1000);
#endif

} // namespace vorlu
