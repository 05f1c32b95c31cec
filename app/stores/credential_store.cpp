/*
 * Turns QtKeychain's signal-based jobs into coroutines. Each operation builds a job for the
 * service name, hands it to `runJob`, and translates the job's error code into a result value.
 * `readStoredToken` puts a time limit on top and reduces every outcome but a found token to an
 * empty string.
 */
#include "stores/credential_store.h"

#include "utils/race_timeout.h"

#include <QTimer>

#include <qt6keychain/keychain.h>

#include <qcorosignal.h>

namespace vorlu {

namespace {

// Runs a prepared job and waits for its end; the job deletes itself afterwards.
QCoro::Task<void> runJob(QKeychain::Job *job)
{
    // The job is no longer the caller's to keep: callers read its error and text right after
    // `runJob` returns, with no further wait in between.
    job->setAutoDelete(true);
    // A plain-file copy of a credential is exactly what the protected store is for avoiding.
    job->setInsecureFallback(false);
    // Starting from the event loop lets the await below connect to `finished` first; a job that
    // ended before that would leave the caller waiting forever.
    QTimer::singleShot(0, job, [job]() { job->start(); });
    co_await qCoro(job, &QKeychain::Job::finished);
}

} // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service)
    : m_service(std::move(service))
{}

QCoro::Task<CredentialRead> KeychainCredentialStore::read(QString name)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(name);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError)
        co_return CredentialRead{CredentialRead::Status::Found, job->textData(), {}};
    // Kept apart from other errors, so that "nothing stored" is not mistaken for a keychain that
    // cannot be reached.
    if (job->error() == QKeychain::EntryNotFound)
        co_return CredentialRead{CredentialRead::Status::NotFound, {}, {}};
    co_return CredentialRead::unavailable(job->errorString());
}

QCoro::Task<CredentialWrite> KeychainCredentialStore::write(QString name, QString secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(name);
    job->setTextData(secret);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError)
        co_return CredentialWrite::success();
    co_return CredentialWrite::failure(job->errorString());
}

QCoro::Task<CredentialWrite> KeychainCredentialStore::remove(QString name)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(name);
    co_await runJob(job);
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound)
        co_return CredentialWrite::success();
    co_return CredentialWrite::failure(job->errorString());
}

QCoro::Task<QString> readStoredToken(CredentialStore &store, Clock &clock, qint64 ms)
{
    const std::optional<CredentialRead> read
        = co_await raceTimeout(clock, store.read(QStringLiteral("token")), ms);
    QString token;
    // `read` is empty when the time ran out.
    if (read && read->found())
        token = read->secret;
    co_return token;
}

} // namespace vorlu
