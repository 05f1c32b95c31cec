// Protected per-user storage of named secrets (the login token "token"). The keychain
// implementation uses the platform's credential service through QtKeychain (Secret Service on
// Linux) and never its insecure plain-file fallback; the in-memory one serves tests. Every
// operation is asynchronous and never throws. GUI-thread only.
#pragma once

#include "utils/clock.h"
#include "utils/logging.h"

#include <QHash>
#include <QString>
#include <memory>

#include <qcorotask.h>

namespace vorlu {

struct CredentialRead
{
    enum class Status { Found, NotFound, Unavailable };
    Status status = Status::Unavailable;
    QString secret;
    QString error; // for Unavailable: why (never contains the secret)

    bool found() const { return status == Status::Found; }
    static CredentialRead unavailable(QString why) { return {Status::Unavailable, {}, std::move(why)}; }
};

struct CredentialWrite
{
    bool ok = false;
    QString error;
    static CredentialWrite success() { return {true, {}}; }
    static CredentialWrite failure(QString why) { return {false, std::move(why)}; }
};

class CredentialStore
{
public:
    virtual ~CredentialStore() = default;
    virtual QCoro::Task<CredentialRead> read(QString name) = 0;
    virtual QCoro::Task<CredentialWrite> write(QString name, QString secret) = 0;
    // ok also when nothing was stored under the name.
    virtual QCoro::Task<CredentialWrite> remove(QString name) = 0;
};

// QtKeychain under the service name given (one entry per secret name).
class KeychainCredentialStore : public CredentialStore
{
public:
    explicit KeychainCredentialStore(QString service = QStringLiteral("VorluTV"));
    QCoro::Task<CredentialRead> read(QString name) override;
    QCoro::Task<CredentialWrite> write(QString name, QString secret) override;
    QCoro::Task<CredentialWrite> remove(QString name) override;

private:
    QString m_service;
};

// The stored login token for readers other than the account state (the presence heartbeat):
// "" when none is stored or the store does not answer within `ms`.
QCoro::Task<QString> readStoredToken(CredentialStore &store, Clock &clock, qint64 ms = 4'000);

} // namespace vorlu
