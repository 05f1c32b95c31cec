/*
 * Works out which certificate authorities libmpv gets. playerTlsOptions asks playerCaFile for a
 * PEM path: the system bundle itself while the process has added no authority, otherwise a
 * temporary file joining the bundle and the additions. Those files are kept in one static list
 * that has no lock, so the calls belong on one thread.
 */
#include "player/player_tls.h"

#include "player/mpv_core.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryFile>
#include <QUrl>
#include <memory>
#include <vector>

#include <openssl/x509.h>

namespace vorlu {

namespace {

// The bundle OpenSSL (and with it the HTTP client) reads: its environment override first.
QString systemBundle()
{
    // The OpenSSL call returns the name of the environment variable, so its value still has to be
    // read with qgetenv.
    const QByteArray fromEnvironment = qgetenv(X509_get_default_cert_file_env());
    const QString path = fromEnvironment.isEmpty() ? QString::fromLocal8Bit(X509_get_default_cert_file())
                                                   : QString::fromLocal8Bit(fromEnvironment);
    // An empty result makes playerTlsOptions leave tls-ca-file out, while tls-verify stays on.
    return QFileInfo(path).isFile() ? path : QString();
}

struct AddedTrust
{
    QList<QSslCertificate> added;
    std::unique_ptr<QTemporaryFile> file;
};

// Files written for sets of added authorities; a player made earlier may still read its own.
std::vector<AddedTrust> &writtenFiles()
{
    // QTemporaryFile deletes its file when destroyed, so entries are only added, never removed.
    static std::vector<AddedTrust> files;
    return files;
}

QString fileWithAdded(const QString &bundle, const QList<QSslCertificate> &added)
{
    auto &files = writtenFiles();
    // Only the newest entry is compared, element by element: sets A, B, A write three files, and a
    // reordered list counts as a new set.
    if (!files.empty() && files.back().added == added)
        return files.back().file->fileName();
    QByteArray pem;
    if (!bundle.isEmpty()) {
        QFile system(bundle);
        if (system.open(QIODevice::ReadOnly))
            pem = system.readAll();
        // A BEGIN line must start on its own line, or the first added certificate would run into
        // the bundle's last one.
        if (!pem.isEmpty() && !pem.endsWith('\n'))
            pem.append('\n');
    }
    for (const QSslCertificate &certificate : added)
        pem.append(certificate.toPem());
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/vorlutv-ca-XXXXXX.pem"));
    // The player opens the file by name, so buffered bytes must reach it first. On failure the
    // player gets the bundle without the additions.
    if (!file->open() || file->write(pem) != pem.size() || !file->flush())
        return bundle;
    // Closing keeps the file on disk and its name valid.
    file->close();
    const QString name = file->fileName();
    files.push_back({added, std::move(file)});
    return name;
}

} // namespace

QString playerCaFile()
{
    const QString bundle = systemBundle();
    // The system's authorities are loaded on demand and are not listed here: what is listed was
    // added by the process.
    const QList<QSslCertificate> added = QSslConfiguration::defaultConfiguration().caCertificates();
    if (added.isEmpty())
        return bundle;
    return fileWithAdded(bundle, added);
}

QList<QPair<QByteArray, QByteArray>> playerTlsOptions()
{
    QList<QPair<QByteArray, QByteArray>> options{{"tls-verify", "yes"}};
    const QString file = playerCaFile();
    if (!file.isEmpty())
        options.append({QByteArrayLiteral("tls-ca-file"), QFile::encodeName(file)});
    return options;
}

void noteFailedLine(const QString &address)
{
    const QUrl url(address);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    qCWarning(lcMpv).noquote() << QStringLiteral("an https line did not open (its certificate refused, or no "
                                                 "answer): %1")
                                      .arg(url.host());
}

} // namespace vorlu
