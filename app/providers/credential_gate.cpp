/*
 * Wraps another credential store so that each operation first awaits a probe and goes on to the
 * inner store only when the probe gives an empty reason. Otherwise the reason itself comes back as
 * the result and the inner store is not called. No probe result is kept between calls, so a
 * service that appears later is found by the next operation.
 */
#include "providers/credential_gate.h"

namespace vorlu {

GatedCredentialStore::GatedCredentialStore(CredentialStore &inner, CredentialServiceProbe probe)
    : m_inner(inner)
    , m_probe(std::move(probe))
{}

QCoro::Task<CredentialRead> GatedCredentialStore::read(QString name)
{
    const QString absent = co_await m_probe();
    if (!absent.isEmpty())
        co_return CredentialRead::unavailable(absent);
    // Not inside the co_return: GCC 12 mishandles co_await there.
    CredentialRead answer = co_await m_inner.read(std::move(name));
    co_return answer;
}

QCoro::Task<CredentialWrite> GatedCredentialStore::write(QString name, QString secret)
{
    const QString absent = co_await m_probe();
    // The reason travels as an ordinary failed write, so callers handle one kind of result.
    if (!absent.isEmpty())
        co_return CredentialWrite::failure(absent);
    CredentialWrite answer = co_await m_inner.write(std::move(name), std::move(secret));
    co_return answer;
}

QCoro::Task<CredentialWrite> GatedCredentialStore::remove(QString name)
{
    const QString absent = co_await m_probe();
    if (!absent.isEmpty())
        co_return CredentialWrite::failure(absent);
    CredentialWrite answer = co_await m_inner.remove(std::move(name));
    co_return answer;
}

QStringList credentialServiceNames()
{
    return {QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
            QStringLiteral("org.kde.kwalletd5")};
}

} // namespace vorlu
