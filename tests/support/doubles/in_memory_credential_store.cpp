#include "in_memory_credential_store.h"

namespace vorlu {

QCoro::Task<CredentialRead> InMemoryCredentialStore::read(QString name)
{
    if (m_delayMs > 0)
        co_await m_clock.sleep(m_delayMs);
    if (!m_available)
        co_return CredentialRead::unavailable(QStringLiteral("credential store unavailable"));
    const auto it = m_secrets.constFind(name);
    if (it == m_secrets.constEnd())
        co_return CredentialRead{CredentialRead::Status::NotFound, {}, {}};
    co_return CredentialRead{CredentialRead::Status::Found, *it, {}};
}

QCoro::Task<CredentialWrite> InMemoryCredentialStore::write(QString name, QString secret)
{
    if (m_delayMs > 0)
        co_await m_clock.sleep(m_delayMs);
    if (!m_available)
        co_return CredentialWrite::failure(QStringLiteral("credential store unavailable"));
    m_secrets.insert(name, secret);
    ++m_writes;
    co_return CredentialWrite::success();
}

QCoro::Task<CredentialWrite> InMemoryCredentialStore::remove(QString name)
{
    if (m_delayMs > 0)
        co_await m_clock.sleep(m_delayMs);
    if (!m_available)
        co_return CredentialWrite::failure(QStringLiteral("credential store unavailable"));
    m_secrets.remove(name);
    co_return CredentialWrite::success();
}

} // namespace vorlu
