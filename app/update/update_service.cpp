/*
 * Checks for a newer version, hands an offer to the page's dialog and downloads the offered file.
 * Both checks fetch the manifest, compare its version with the installed one and start
 * presentDialog detached, so they finish without waiting for the dialog to close. downloadUpdate
 * streams into a ".part" file beside the target, records why a transfer ended in local flags, and
 * picks one error after the reply has finished. Only a complete file is renamed to its final name,
 * and the returned path is set only then. Coroutines suspend at each wait, so pages are tested
 * again afterwards.
 */
#include "update/update_service.h"

#include "update/file_reveal.h"
#include "utils/logging.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QStandardPaths>
#include <filesystem>

#include <qcorosignal.h>

Q_LOGGING_CATEGORY(lcUpdate, "vorlu.update")

namespace vorlu {

// The figure is an average since the last mark, not since the start. With the mark at 0 bytes and
// 1000 ms, 500000 bytes at 1500 ms give 500000 * 1000 / 500 = 1000000 bytes per second, and the
// mark moves there. At exactly 400 ms the old figure stays, so the divisor is never zero.
double SpeedWindow::update(qint64 received, qint64 nowMs)
{
    const qint64 elapsed = nowMs - m_markMs;
    if (elapsed > UpdateService::kSpeedWindowMs) {
        m_speed = double(received - m_markBytes) * 1000.0 / double(elapsed);
        m_markBytes = received;
        m_markMs = nowMs;
    }
    return m_speed;
}

UpdateService::UpdateService(Options options, Clock &clock, FileReveal *reveal)
    : m_options(std::move(options))
    , m_clock(clock)
    , m_reveal(reveal)
{
    HttpClient::Options manifest;
    manifest.baseUrl = m_options.baseUrl;
    manifest.headers = {{"Cache-Control", "no-cache"}};
    manifest.connectTimeoutMs = kManifestConnectMs;
    manifest.receiveTimeoutMs = kManifestReceiveMs;
    m_http = std::make_unique<HttpClient>(manifest, nullptr, m_clock);
    HttpClient::Options download;
    // "identity" asks for the file without content coding, so that the bytes counted in
    // downloadUpdate can be compared with Content-Length.
    download.headers = {{"Cache-Control", "no-cache"}, {"Accept-Encoding", "identity"}};
    download.connectTimeoutMs = kDownloadConnectMs;
    // Silence during a download is timed by the stall timer in downloadUpdate, which restarts as
    // data arrives, so a long but steady transfer is not cut off.
    download.receiveTimeoutMs = 0;
    m_dlHttp = std::make_unique<HttpClient>(download, nullptr, m_clock);
}

UpdateService::~UpdateService() = default;

// Version "1.4.0" with build "12" gives "1.4.0+12". A build that is missing, not a number or below
// 1 leaves the version bare, which compareVersion reads as build 0.
QString UpdateService::currentVersion() const
{
    const QString version = m_options.version ? m_options.version() : QString();
    bool ok = false;
    const int build = (m_options.buildNumber ? m_options.buildNumber() : QString()).trimmed().toInt(&ok);
    if (!ok || build < 1)
        return version;
    return version + QLatin1Char('+') + QString::number(build);
}

QCoro::Task<std::optional<AppUpdateInfo>> UpdateService::fetchUpdateInfo()
{
    const QString installed = currentVersion();
    // The version is sent without its build: "1.4.0+12" goes out as "1.4.0". The build still
    // counts in the local comparison.
    const FormFields query{{QStringLiteral("t"), QString::number(m_clock.epochMs())},
                           {QStringLiteral("v"), installed.section(QLatin1Char('+'), 0, 0)},
                           {QStringLiteral("p"), QString::fromLatin1(kPlatform)}};
    const HttpResponse reply = co_await m_http->get(QStringLiteral("update.json"), query);
    if (!reply.ok()) {
        qCWarning(lcUpdate).noquote()
            << "update check failed:"
            << (reply.status ? QStringLiteral("HTTP %1").arg(reply.status) : reply.errorText);
        co_return std::nullopt;
    }
    std::optional<AppUpdateInfo> offer = readUpdateManifest(reply.body);
    if (!offer)
        qCWarning(lcUpdate) << "update manifest unreadable:" << reply.body.size() << "bytes";
    co_return offer;
}

QCoro::Task<void> UpdateService::checkOnStartup(std::shared_ptr<UpdatePage> page)
{
    // Set before the first wait: a second call during this check returns at once.
    if (m_startupChecked)
        co_return;
    // Stays set when the check fails, so a failed start-up check is not repeated; checkManually
    // does not look at this flag.
    m_startupChecked = true;
    const QString installed = currentVersion();
    const std::optional<AppUpdateInfo> offer = co_await fetchUpdateInfo();
    // The page is tested after the wait because it may have closed while the manifest was loading.
    if (!offer || compareVersion(offer->version, installed) < 1 || !page || !page->alive())
        co_return;
    startDetached(presentDialog(page, installed, *offer));
}

QCoro::Task<void> UpdateService::checkManually(std::shared_ptr<UpdatePage> page)
{
    if (!page || !page->alive())
        co_return;
    page->showTip(checkingText());
    const QString installed = currentVersion();
    const std::optional<AppUpdateInfo> offer = co_await fetchUpdateInfo();
    // No tip or dialog may reach a page that went away during the request, so this test comes
    // before all three outcomes.
    if (!page->alive())
        co_return;
    if (!offer)
        page->showTip(failedText());
    else if (compareVersion(offer->version, installed) > 0)
        startDetached(presentDialog(page, installed, *offer));
    else
        page->showTip(latestText());
}

QCoro::Task<void> UpdateService::presentDialog(std::shared_ptr<UpdatePage> page, QString installed,
                                               AppUpdateInfo offer)
{
    // One dialog at a time: two would download into one file.
    if (m_dialogOpen)
        co_return;
    // A dialog asked for while another is open is dropped, not queued. The flag covers both kinds
    // of check and clears only when the page reports its dialog closed.
    m_dialogOpen = true;
    co_await page->showDialog(installed, offer);
    m_dialogOpen = false;
}

// The same version and address give the same path, so downloading an offer again replaces the
// earlier file.
QString UpdateService::savePath(const QString &version, const QString &url) const
{
    QString dir = m_options.saveDir;
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dir).filePath(QStringLiteral("update_") + updateFileName(version, url));
}

QCoro::Task<DownloadResult>
UpdateService::downloadUpdate(AppUpdateInfo offer, QPointer<DownloadCancel> cancel,
                              std::function<void(qint64, qint64, double)> onProgress)
{
    DownloadResult result;
    const QString path = savePath(offer.version, offer.url);
    // The log line is given apart where the text is the network's own, which may hold the address.
    const auto failWith = [&result](HttpError error, const QString &text, const QString &logged = {}) {
        result.error = error;
        result.errorText = text;
        if (error != HttpError::Cancelled)
            qCWarning(lcUpdate).noquote() << "update download failed:" << (logged.isEmpty() ? text : logged);
    };
    if (!isHttpAddress(offer.url)) {
        failWith(HttpError::Connection, QStringLiteral("unsupported address"));
        co_return result;
    }
    // DownloadCancel emits its signal only once, so a cancel made before the connection below
    // would otherwise go unnoticed.
    if (cancel && cancel->isCancelled()) {
        failWith(HttpError::Cancelled, QStringLiteral("cancelled"));
        co_return result;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString partPath = path + QStringLiteral(".part");
    QFile part(partPath);
    // Truncating drops what an earlier attempt left: each download starts at byte 0, which the
    // length check at the end relies on.
    if (!part.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        failWith(HttpError::Connection, QStringLiteral("cannot write ") + QFileInfo(partPath).fileName());
        co_return result;
    }
    // Data only: never executable.
    part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    HttpRequest request;
    request.url = offer.url;
    QNetworkReply *reply = m_dlHttp->openStream(request);
    if (!reply) {
        part.close();
        part.remove();
        failWith(HttpError::Connection, QStringLiteral("unsupported address"));
        co_return result;
    }
    QPointer<QNetworkReply> guard(reply);
    SpeedWindow speed(m_clock.monotonicMs());
    qint64 received = 0;
    bool writeFailed = false;
    bool stalled = false;
    bool cancelled = false;
    ClockTimer stall(m_clock);
    stall.setSingleShot(true);
    stall.setInterval(kStallMs);
    // The flag is set before abort(), because abort() can emit finished before it returns and the
    // code after the wait reads the flag. The cancel and write-failure handlers keep the same
    // order. The handlers capture locals by reference, which live in the coroutine frame across
    // the wait.
    QObject::connect(&stall, &ClockTimer::timeout, reply, [&] {
        stalled = true;
        reply->abort();
    });
    QMetaObject::Connection onCancel;
    if (cancel) {
        onCancel = QObject::connect(cancel.data(), &DownloadCancel::cancelled, reply, [&] {
            cancelled = true;
            reply->abort();
        });
    }
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        // Each arrival restarts the 60 s countdown, so the limit applies to a gap in the data and
        // not to the whole download.
        stall.start();
        // A refused status writes nothing.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return;
        const QByteArray chunk = reply->readAll();
        if (part.write(chunk) != chunk.size()) {
            writeFailed = true;
            reply->abort();
        }
        received += chunk.size();
    });
    // Headers count as a sign of life too, even before the first body byte.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] { stall.start(); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 got, qint64 total) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return;
        // Uses the reply's own progress count; the received counter tracks bytes passed to the
        // file. A total of 0 or less is handed on as -1, meaning unknown.
        const double bytesPerSecond = speed.update(got, m_clock.monotonicMs());
        if (onProgress)
            onProgress(got, total > 0 ? total : -1, bytesPerSecond);
    });
    // Started before any data, so a server that accepts the connection and then says nothing is
    // also caught.
    stall.start();
    // A reply that has already finished will not emit the signal again, and waiting for it would
    // never end.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    stall.stop();
    // From here on a cancel must not abort the finished reply. Without a cancel object the
    // connection is empty and this does nothing.
    QObject::disconnect(onCancel);

    // Bytes can still be buffered when the reply finishes; without them the file and the count
    // would fall short.
    if (reply->bytesAvailable() > 0 && !writeFailed) {
        const QByteArray rest = reply->readAll();
        writeFailed = part.write(rest) != rest.size();
        received += rest.size();
    }
    part.close();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray length = reply->rawHeader("Content-Length");
    const QNetworkReply::NetworkError netError = reply->error();
    const QString netText = reply->errorString();
    const QString timeoutMark = reply->property("vorlu.httpError").toString();
    reply->deleteLater();

    // The order matters. A cancel, stall or failed write aborts the reply, which leaves a network
    // error as well, so the flags are tested first. Qt also sets a network error for a status such
    // as 404, so the status test comes before it to report "HTTP 404". The length is compared last
    // and only if the server sent one: 900 bytes received against a Content-Length of 1000 is an
    // incomplete download.
    if (cancelled || (cancel && cancel->isCancelled()))
        failWith(HttpError::Cancelled, QStringLiteral("cancelled"));
    else if (stalled)
        failWith(HttpError::ReceiveTimeout, QStringLiteral("no data for 60 s"));
    else if (timeoutMark == QLatin1String("ConnectTimeout"))
        failWith(HttpError::ConnectTimeout, QStringLiteral("connect time-out"));
    else if (writeFailed)
        failWith(HttpError::Connection, QStringLiteral("cannot write the file"));
    else if (status != 0 && (status < 200 || status > 299))
        failWith(HttpError::Status, QStringLiteral("HTTP %1").arg(status));
    else if (netError != QNetworkReply::NoError)
        failWith(HttpError::Connection, netText, QStringLiteral("network error %1").arg(int(netError)));
    else if (status == 0)
        failWith(HttpError::Connection, QStringLiteral("no answer"));
    else if (!length.isEmpty() && length.trimmed().toLongLong() != received)
        failWith(HttpError::Connection, QStringLiteral("incomplete: %1 of %2 bytes")
                                            .arg(received)
                                            .arg(QString::fromLatin1(length.trimmed())));
    // Every failure found above ends here, so no partial file stays behind and the path remains
    // unset.
    if (result.error != HttpError::None) {
        QFile::remove(partPath);
        co_return result;
    }
    // Replaces an earlier download of the same name in one step (QFile::rename refuses an
    // existing target).
    std::error_code ec;
    // Both names lie in one folder, so the rename does not have to move data between file systems.
    // The error_code form reports a failure without throwing.
    std::filesystem::rename(std::filesystem::path(partPath.toStdString()),
                            std::filesystem::path(path.toStdString()), ec);
    if (ec) {
        QFile::remove(partPath);
        failWith(HttpError::Connection, QString::fromStdString(ec.message()));
        co_return result;
    }
    result.path = path;
    co_return result;
}

// Without a FileReveal only the folder is opened, and the callback runs before this returns; with
// one, the answer may come later.
void UpdateService::openDownloadedFile(const QString &path, std::function<void(bool shown)> done)
{
    if (m_reveal) {
        m_reveal->reveal(path, std::move(done));
        return;
    }
    const bool shown = FileReveal::openFolder(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    if (done)
        done(shown);
}

} // namespace vorlu
