#pragma once

#include "stores/credential_store.h"
#include "utils/clock.h"

#include <QHash>

namespace vorlu {

// Secrets in memory only. Tests can make it unavailable or slow (in the clock's time). A slow
// read answers what the store held when it was asked; a slow write or removal takes effect
// when its answer comes.
class InMemoryCredentialStore : public CredentialStore
{
public:
    explicit InMemoryCredentialStore(Clock &clock)
        : m_clock(clock)
    {}

    QCoro::Task<CredentialRead> read(QString name) override;
    QCoro::Task<CredentialWrite> write(QString name, QString secret) override;
    QCoro::Task<CredentialWrite> remove(QString name) override;

    void setAvailable(bool available) { m_available = available; }
    void setDelayMs(qint64 ms) { m_delayMs = ms; }
    QHash<QString, QString> contents() const { return m_secrets; }
    int writeCount() const { return m_writes; }

private:
    Clock &m_clock;
    QHash<QString, QString> m_secrets;
    bool m_available = true;
    qint64 m_delayMs = 0;
    int m_writes = 0;
};

} // namespace vorlu
