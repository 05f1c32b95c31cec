#include "in_memory_credential_store.h"

namespace vorlu {

QCoro::Task<CredentialRead> InMemoryCredentialStore::read(QString name)
{
    // The answer is what the store held when asked, as a real store's is: a write or removal
    // made while the answer travels does not change it.
    CredentialRead answer;
    if (!m_available) {
        answer = CredentialRead::unavailable(QStringLiteral("credential store unavailable"));
    } else if (const auto it = m_secrets.constFind(name); it == m_secrets.constEnd()) {
        answer = CredentialRead{CredentialRead::Status::NotFound, {}, {}};
    } else {
        answer = CredentialRead{CredentialRead::Status::Found, *it, {}};
    }
    if (m_delayMs > 0)
        co_await m_clock.sleep(m_delayMs);
    co_return answer;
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
