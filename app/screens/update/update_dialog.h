// The update offer on screen: the page port of the update service (tips as one floating snack
// bar, the dialog as a navigator route, both only while the page is shown), the entries the
// home, account and settings screens call, and the dialog's state: phases idle, downloading,
// done and failed, progress and speed, the remote-control keys and the 400 ms focus keeper on
// the injected clock. GUI-thread only; the state is owned by its dialog.
#pragma once

#include "update/update_service.h"
#include "widgets/kit/screen_state.h"

#include <QPointer>
#include <QQmlEngine>
#include <QStringList>

namespace vorlu {

class ClockTimer;
class ScreenContext;

// The start-up check of a page (once per process, silent unless a newer version is offered).
void checkUpdateOnStartup(ScreenContext &context, QQuickItem *page);
// The manual check of a page, with a tip for every outcome.
void checkUpdateManually(ScreenContext &context, QQuickItem *page);

// What a page shows for the update service; a copy outlives the page and then shows nothing.
class ScreenUpdatePage : public UpdatePage
{
public:
    ScreenUpdatePage(ScreenContext &context, QQuickItem *page);
    bool alive() const override;
    void showTip(const QString &text) override;
    QCoro::Task<void> showDialog(QString installedVersion, AppUpdateInfo offer) override;

    static constexpr int kTipMs = 3000;

private:
    QPointer<ScreenContext> m_context;
    LifetimeGuard m_guard;
};

// QML's access to the manual check: Updates.checkManually(item) from any page.
class Updates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE void checkManually(QQuickItem *page);
};

class UpdateDialogState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        QString installedVersion READ installedVersion WRITE setInstalledVersion NOTIFY offerChanged FINAL)
    Q_PROPERTY(QString version READ version WRITE setVersion NOTIFY offerChanged FINAL)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY offerChanged FINAL)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY offerChanged FINAL)
    Q_PROPERTY(bool force READ force WRITE setForce NOTIFY offerChanged FINAL)
    Q_PROPERTY(QStringList noteItems READ noteItems NOTIFY offerChanged FINAL)
    Q_PROPERTY(Phase phase READ phase NOTIFY changed FINAL)
    Q_PROPERTY(qint64 received READ received NOTIFY changed FINAL)
    Q_PROPERTY(qint64 total READ total NOTIFY changed FINAL)
    Q_PROPERTY(double speed READ speed NOTIFY changed FINAL)
    Q_PROPERTY(QString error READ error NOTIFY changed FINAL)
    Q_PROPERTY(QString filePath READ filePath NOTIFY changed FINAL)
    // The downloaded file's name and folder, and whether showing it in a file manager failed
    // (the dialog then offers its full path to select and copy).
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed FINAL)
    Q_PROPERTY(QString folderPath READ folderPath NOTIFY changed FINAL)
    Q_PROPERTY(bool revealFailed READ revealFailed NOTIFY changed FINAL)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed FINAL)
    // 0..1, or -1 while the size is unknown (a moving bar).
    Q_PROPERTY(double progress READ progress NOTIFY changed FINAL)
    Q_PROPERTY(QString amountText READ amountText NOTIFY changed FINAL)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed FINAL)
    Q_PROPERTY(QString failedText READ failedText NOTIFY changed FINAL)
    // The Later button holds the focus (else the primary button).
    Q_PROPERTY(bool laterFocused READ laterFocused NOTIFY focusChanged FINAL)
    // The dialog's focus scope (set by the view).
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY focusChanged FINAL)
public:
    enum class Phase { Idle, Downloading, Done, Failed };
    Q_ENUM(Phase)

    explicit UpdateDialogState(QObject *parent = nullptr);
    ~UpdateDialogState() override;

    QString installedVersion() const { return m_installed; }
    void setInstalledVersion(const QString &v);
    QString version() const { return m_offer.version; }
    void setVersion(const QString &v);
    QString notes() const { return m_offer.notes; }
    void setNotes(const QString &v);
    QString url() const { return m_offer.url; }
    void setUrl(const QString &v);
    bool force() const { return m_offer.force; }
    void setForce(bool force);
    QStringList noteItems() const { return splitNotes(m_offer.notes); }
    Phase phase() const { return m_phase; }
    qint64 received() const { return m_received; }
    qint64 total() const { return m_total; }
    double speed() const { return m_speed; }
    QString error() const { return m_error; }
    QString filePath() const { return m_filePath; }
    QString fileName() const;
    QString folderPath() const;
    bool revealFailed() const { return m_revealFailed; }
    QString primaryLabel() const;
    double progress() const;
    QString amountText() const;
    QString speedText() const { return fmtBytes(qint64(std::llround(m_speed))) + QStringLiteral("/s"); }
    // The failure in Uyghur by its kind; the transport's own text goes to the log only.
    QString failedText() const
    {
        return QStringLiteral("چۈشۈرۈش مەغلۇپ بولدى: ") + failureReason(m_errorKind);
    }
    static QString failureReason(HttpError kind);
    bool laterFocused() const { return m_laterFocused; }
    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);

    // The primary button: download, cancel, or reveal again, by phase.
    Q_INVOKABLE void primary();
    // Later: cancels a running download, then closes the dialog.
    Q_INVOKABLE void later();
    // The file's full path to the clipboard, told by a bar that replaces any other.
    Q_INVOKABLE void copyPath();
    // The dialog's keys: arrows and Enter/Select act (repeats are consumed and do nothing);
    // answers whether the key was taken. Releases are not passed here.
    Q_INVOKABLE bool handleKey(int key, bool repeat);

    // "0MB"; below 1 MiB whole KB (half away from zero); from 1 MiB MB with one decimal.
    static QString fmtBytes(qint64 bytes);
    // The note items: one per line, a leading list marker removed, trimmed, no empty ones.
    static QStringList splitNotes(const QString &notes);

    static constexpr qint64 kFocusKeeperMs = 400;

Q_SIGNALS:
    void offerChanged();
    void changed();
    void focusChanged();

protected:
    void afterFirstFrame() override;
    void disposing() override;

private:
    QCoro::Task<void> runDownload();
    void install();
    void cancelDownload();
    void focusPrimary();
    void setLaterFocused(bool later);
    void keepFocus();

    QString m_installed;
    AppUpdateInfo m_offer;
    Phase m_phase = Phase::Idle;
    qint64 m_received = 0;
    qint64 m_total = 0;
    double m_speed = 0;
    QString m_error;
    HttpError m_errorKind = HttpError::None;
    QString m_filePath;
    bool m_revealFailed = false;
    QPointer<DownloadCancel> m_cancel;
    bool m_laterFocused = false;
    QPointer<QQuickItem> m_scope;
    ClockTimer *m_keeper = nullptr;
};

} // namespace vorlu
