// The update check: reads the backend's update manifest, tells whether its version is newer
// than the installed one, downloads the offered file into the application-support folder with
// progress and speed, and reveals it in the file manager (nothing is installed or run). What it
// shows goes through UpdatePage, which the screens implement. One instance per process, owned
// by the composition root; application thread only; never throws.
#pragma once

#include "update/update_manifest.h"
#include "utils/clock.h"
#include "utils/http_client.h"

#include <QLoggingCategory>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

// The update folder's category (the service writes no console line; the dialog reports
// failures through its own).
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)

namespace vorlu {

class FileReveal;

// Where a check shows its outcome: the page that started it. Gone pages show nothing.
class UpdatePage
{
public:
    virtual ~UpdatePage() = default;
    // The page is still shown.
    virtual bool alive() const = 0;
    // One short tip (the shown tips are removed first).
    virtual void showTip(const QString &text) = 0;
    // Opens the dialog of `offer`; completes when it has closed.
    virtual QCoro::Task<void> showDialog(QString installedVersion, AppUpdateInfo offer) = 0;
};

// Ends a running download (the primary button, Later, the dialog's close).
class DownloadCancel : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }
    bool isCancelled() const { return m_cancelled; }
Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

struct DownloadResult
{
    std::optional<QString> path; // set on success
    HttpError error = HttpError::None;
    QString errorText;
    bool cancelled() const { return error == HttpError::Cancelled; }
};

// bytes per second over windows of more than 400 ms; between windows the last figure repeats.
class SpeedWindow
{
public:
    explicit SpeedWindow(qint64 startMs)
        : m_markMs(startMs)
    {}
    double update(qint64 received, qint64 nowMs);
    double speed() const { return m_speed; }

private:
    qint64 m_markBytes = 0;
    qint64 m_markMs = 0;
    double m_speed = 0;
};

class UpdateService
{
public:
    struct Options
    {
        QString baseUrl; // the backend base address
        // The installed version text and build number (read at start-up, so asked each time).
        std::function<QString()> version;
        std::function<QString()> buildNumber;
        QString saveDir; // where downloads go; empty: the application-support folder
    };

    static constexpr qint64 kManifestConnectMs = 8000;
    static constexpr qint64 kManifestReceiveMs = 8000;
    static constexpr qint64 kDownloadConnectMs = 20000;
    static constexpr qint64 kStallMs = 60000;
    static constexpr qint64 kSpeedWindowMs = 400;
    static constexpr char kPlatform[] = "windows";

    UpdateService(Options options, Clock &clock, FileReveal *reveal = nullptr);
    ~UpdateService();
    UpdateService(const UpdateService &) = delete;
    UpdateService &operator=(const UpdateService &) = delete;

    // Silent check, once per process: a dialog only for a newer offer.
    QCoro::Task<void> checkOnStartup(std::shared_ptr<UpdatePage> page);
    // Check with tips for every outcome.
    QCoro::Task<void> checkManually(std::shared_ptr<UpdatePage> page);
    // The manifest's offer, or none on any failure.
    QCoro::Task<std::optional<AppUpdateInfo>> fetchUpdateInfo();
    // Downloads the offer's file; `onProgress(received, total or -1, speed)` on every event.
    QCoro::Task<DownloadResult> downloadUpdate(AppUpdateInfo offer, QPointer<DownloadCancel> cancel,
                                               std::function<void(qint64, qint64, double)> onProgress);
    // Reveals the file in the file manager; never fails. `done` (optional) hears whether
    // anything was shown.
    void openDownloadedFile(const QString &path, std::function<void(bool shown)> done = {});

    // The installed version: version, or version "+" build when the build is 1 or more.
    QString currentVersion() const;
    bool dialogOpen() const { return m_dialogOpen; }
    // Where an offer's file is saved.
    QString savePath(const QString &version, const QString &url) const;

    static QString checkingText() { return QStringLiteral("يېڭىلاشنى تەكشۈرۈۋاتىدۇ..."); }
    static QString failedText() { return QStringLiteral("تەكشۈرۈش مەغلۇپ بولدى، تورنى تەكشۈرۈڭ"); }
    static QString latestText() { return QStringLiteral("ھازىر ئەڭ يېڭى نەشرىدە"); }

private:
    QCoro::Task<void> presentDialog(std::shared_ptr<UpdatePage> page, QString installed, AppUpdateInfo offer);

    Options m_options;
    Clock &m_clock;
    FileReveal *m_reveal;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<HttpClient> m_dlHttp;
    bool m_startupChecked = false;
    bool m_dialogOpen = false;
};

} // namespace vorlu
