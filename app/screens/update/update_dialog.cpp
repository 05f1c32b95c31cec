/*
 * Connects the update service with the screens. The entry functions give the service a port to the
 * page, through which it can show a tip or open the dialog with an offer. The dialog's state moves
 * from Idle to Downloading and from there to Done, Failed or back to Idle, and the primary
 * button's label and action follow that phase. Cancelling only signals the token; runDownload()
 * changes the phase when the service returns. Work that outlasts a wait checks first that its page
 * or dialog is still there.
 */
#include "screens/update/update_dialog.h"

#include "navigation/navigator.h"
#include "screens/shared/screen_pages.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/screen_context.h"
#include "widgets/shell/snack_bar_host.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcUpdateDialog, "vorlu.screens.update")

namespace vorlu {

// ---- the page port and the entries -------------------------------------------------------

ScreenUpdatePage::ScreenUpdatePage(ScreenContext &context, QQuickItem *page)
    : m_context(&context)
    , m_guard(page, context.navigator ? context.navigator->routeOf(page) : nullptr)
{}

bool ScreenUpdatePage::alive() const
{
    // The context is tested as well as the page, since showTip() and showDialog() go on to use it.
    return m_context && m_guard.alive();
}

void ScreenUpdatePage::showTip(const QString &text)
{
    if (!alive() || !m_context->snackBars)
        return;
    // Earlier tips are cleared so that the new one takes their place.
    m_context->snackBars->clearAll();
    m_context->snackBars->show(text, SnackBarStyle::floatingBar(), kTipMs);
}

// The arguments come by value because the coroutine needs them to be its own, whatever the caller
// does with its copies.
QCoro::Task<void> ScreenUpdatePage::showDialog(QString installedVersion, AppUpdateInfo offer)
{
    if (!alive() || !m_context->navigator)
        co_return;
    const QUrl dialog = screenFile(ScreenFile::UpdateDialog);
    QVariantMap properties;
    properties.insert(QStringLiteral("installedVersion"), installedVersion);
    properties.insert(QStringLiteral("version"), offer.version);
    properties.insert(QStringLiteral("notes"), offer.notes);
    properties.insert(QStringLiteral("url"), offer.url);
    properties.insert(QStringLiteral("force"), offer.force);
    // A forced offer opens a route that is not dismissible; later() keeps the same rule for the
    // button and the keys.
    const RouteOptions options{
        .name = QStringLiteral("updateDialog"), .dismissible = !offer.force, .context = m_context.data()};
    co_await m_context->navigator->openForResult(dialog, properties, options);
}

void checkUpdateOnStartup(ScreenContext &context, QQuickItem *page)
{
    // The port is shared, so it lives as long as the detached check needs it, even after this
    // function has returned.
    if (context.update)
        startDetached(context.update->checkOnStartup(std::make_shared<ScreenUpdatePage>(context, page)));
}

void checkUpdateManually(ScreenContext &context, QQuickItem *page)
{
    if (context.update)
        startDetached(context.update->checkManually(std::make_shared<ScreenUpdatePage>(context, page)));
}

void Updates::checkManually(QQuickItem *page)
{
    // A page without a screen context makes this a no-op.
    if (ScreenContext *context = ScreenContext::of(page))
        checkUpdateManually(*context, page);
}

// ---- UpdateDialogState -------------------------------------------------------------------

UpdateDialogState::UpdateDialogState(QObject *parent)
    : ScreenState(parent)
{}

UpdateDialogState::~UpdateDialogState() = default;

// The five offer setters share one signal and emit it even for an equal value. A listener can
// therefore see a partly filled offer between two calls.
void UpdateDialogState::setInstalledVersion(const QString &v)
{
    m_installed = v;
    Q_EMIT offerChanged();
}

void UpdateDialogState::setVersion(const QString &v)
{
    m_offer.version = v;
    Q_EMIT offerChanged();
}

void UpdateDialogState::setNotes(const QString &v)
{
    m_offer.notes = v;
    Q_EMIT offerChanged();
}

void UpdateDialogState::setUrl(const QString &v)
{
    m_offer.url = v;
    Q_EMIT offerChanged();
}

void UpdateDialogState::setForce(bool force)
{
    m_offer.force = force;
    Q_EMIT offerChanged();
}

void UpdateDialogState::setScope(QQuickItem *scope)
{
    m_scope = scope;
    Q_EMIT focusChanged();
}

// 1572864 bytes give "1.5MB", 2048 give "2KB" and 100 round down to "0KB". The unit changes at
// exactly 1048576 bytes, so one byte less still reads "1024KB".
QString UpdateDialogState::fmtBytes(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0MB");
    if (bytes >= 1048576)
        return QString::number(double(bytes) / 1048576.0, 'f', 1) + QStringLiteral("MB");
    return QString::number(std::llround(double(bytes) / 1024.0)) + QStringLiteral("KB");
}

QStringList UpdateDialogState::splitNotes(const QString &notes)
{
    // Matches one list mark at the start of a line: digits with a closing sign, or a bullet. "
    // 2、Faster start" becomes "Faster start", while "- 1. Speed" keeps its "1.".
    static const QRegularExpression marker(QStringLiteral("^\\s*(?:[0-9]+[.、)]|[-•*])\\s*"));
    QStringList out;
    for (QString line : notes.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.remove(marker);
        line = line.trimmed();
        // Blank lines, and lines that held nothing but a mark, are left out.
        if (!line.isEmpty())
            out << line;
    }
    return out;
}

QString UpdateDialogState::primaryLabel() const
{
    // There is no default, so a compiler can warn when a phase is added without a label.
    switch (m_phase) {
    case Phase::Downloading:
        return QStringLiteral("توختىتىش");
    case Phase::Done:
        return QStringLiteral("قاچىلاش");
    case Phase::Failed:
        return QStringLiteral("قايتا سىناڭ");
    case Phase::Idle:
        break;
    }
    return QStringLiteral("ھازىر يېڭىلاش");
}

double UpdateDialogState::progress() const
{
    // -1 stands for an unknown total, which also keeps the division below away from 0.
    if (m_total < 1)
        return -1;
    return std::clamp(double(m_received) / double(m_total), 0.0, 1.0);
}

QString UpdateDialogState::amountText() const
{
    // With an unknown total only the received amount is shown. 52428800 of 104857600 bytes read
    // "50%  50.0MB/100.0MB".
    if (m_total < 1)
        return fmtBytes(m_received);
    const double percent = double(m_received) / double(m_total) * 100.0;
    return QString::number(std::llround(percent)) + QStringLiteral("%  ") + fmtBytes(m_received)
           + QLatin1Char('/') + fmtBytes(m_total);
}

void UpdateDialogState::afterFirstFrame()
{
    // The focus is taken once now, and the timer then looks regularly whether it has been lost.
    focusPrimary();
    m_keeper = new ClockTimer(*context()->clock, this);
    m_keeper->setInterval(kFocusKeeperMs);
    connect(m_keeper, &ClockTimer::timeout, this, &UpdateDialogState::keepFocus);
    m_keeper->start();
}

void UpdateDialogState::disposing()
{
    if (m_keeper)
        m_keeper->stop();
    // Asks a running download to stop, as its dialog is going away; runDownload() then finds the
    // state gone and leaves its members alone.
    cancelDownload();
}

void UpdateDialogState::keepFocus()
{
    // A scope that still holds the focus is left alone, so the user's choice of button stays. Only
    // a lost focus is fetched back, and the selection then returns to the primary button.
    if (isShown() && m_scope && !m_scope->hasActiveFocus())
        focusPrimary();
}

void UpdateDialogState::setLaterFocused(bool later)
{
    if (m_laterFocused == later)
        return;
    m_laterFocused = later;
    Q_EMIT focusChanged();
}

void UpdateDialogState::focusPrimary()
{
    // Which button is selected is just a flag. The keyboard focus itself goes to the scope, and
    // handleKey() reads the flag to choose the action.
    setLaterFocused(false);
    if (m_scope)
        m_scope->forceActiveFocus();
}

bool UpdateDialogState::handleKey(int key, bool repeat)
{
    const bool arrow
        = key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
    // False leaves the key to others; true means it was used up here.
    if (!arrow && !enter)
        return false;
    // Repeats are swallowed, because a held Enter would otherwise start the download and cancel it
    // again in turn.
    if (repeat)
        return true;
    if (enter) {
        if (!m_offer.force && m_laterFocused)
            later();
        else
            primary();
        return true;
    }
    // The direction does not matter, as each arrow just switches between the two buttons. A forced
    // offer stays on the primary one.
    if (m_offer.force || m_laterFocused)
        focusPrimary();
    else
        setLaterFocused(true);
    return true;
}

void UpdateDialogState::primary()
{
    if (!isShown())
        return;
    switch (m_phase) {
    case Phase::Downloading:
        // The phase stays Downloading until the service has returned the cancelled result.
        cancelDownload();
        break;
    case Phase::Done:
        install();
        break;
    case Phase::Idle:
    case Phase::Failed:
        startDetached(runDownload());
        break;
    }
}

void UpdateDialogState::later()
{
    if (!isShown() || m_offer.force)
        return;
    // The download is told to stop before the route closes, so it does not run on behind a closed
    // dialog.
    if (m_phase == Phase::Downloading)
        cancelDownload();
    if (Route *own = route())
        context()->navigator->close(own);
}

void UpdateDialogState::cancelDownload()
{
    if (m_cancel)
        m_cancel->cancel();
}

void UpdateDialogState::install()
{
    if (m_filePath.isEmpty() || !context()->update)
        return;
    const QPointer<UpdateDialogState> self(this);
    const QString path = m_filePath;
    // The answer can come late. It is dropped when the dialog has gone or when m_filePath no
    // longer names the file that was asked for.
    context()->update->openDownloadedFile(path, [self, path](bool shown) {
        if (!self || !self->isShown() || self->m_filePath != path)
            return;
        if (!shown)
            consoleLine(lcUpdateDialog(), QStringLiteral("无法打开文件管理器: ") + path);
        // m_revealFailed is the opposite of `shown`, and the signal is sent only when it really
        // changes.
        if (self->m_revealFailed != !shown) {
            self->m_revealFailed = !shown;
            Q_EMIT self->changed();
        }
    });
}

QString UpdateDialogState::failureReason(HttpError kind)
{
    switch (kind) {
    case HttpError::ConnectTimeout:
    case HttpError::ReceiveTimeout:
        return QStringLiteral("تور جاۋاب قايتۇرمىدى");
    case HttpError::Status:
        return QStringLiteral("مۇلازىمېتىر ھۆججەتنى بەرمىدى");
    case HttpError::Tls:
        return QStringLiteral("بىخەتەر ئۇلىنىش قۇرۇلمىدى");
    case HttpError::TooLarge:
        return QStringLiteral("ھۆججەت بەك چوڭ");
    case HttpError::Connection:
        return QStringLiteral("تورغا ئۇلانمىدى ياكى ھۆججەتنى ساقلىغىلى بولمىدى");
    // These two are not failures to explain, so they get the general text below, which asks to try
    // again.
    case HttpError::None:
    case HttpError::Cancelled:
        break;
    }
    return QStringLiteral("قايتا سىناڭ");
}

QString UpdateDialogState::fileName() const
{
    return m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).fileName();
}

QString UpdateDialogState::folderPath() const
{
    // absolutePath() leaves the file name off; the separators are those of the platform.
    return m_filePath.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(m_filePath).absolutePath());
}

void UpdateDialogState::copyPath()
{
    if (m_filePath.isEmpty() || !isShown())
        return;
    // The full path with the platform's own separators, so that it can be pasted elsewhere as it
    // is.
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(QDir::toNativeSeparators(QFileInfo(m_filePath).absoluteFilePath()));
    if (SnackBarHost *bars = context()->snackBars) {
        bars->clearAll();
        bars->show(QStringLiteral("كۆچۈرۈلدى"), SnackBarStyle::floatingBar(), ScreenUpdatePage::kTipMs);
    }
}

QCoro::Task<void> UpdateDialogState::runDownload()
{
    UpdateService *service = context()->update;
    if (!service)
        co_return;
    // Set before the first wait, so a second press of the primary button cancels this download
    // instead of starting another. The old numbers and error go in the same step, and one signal
    // announces them all.
    m_phase = Phase::Downloading;
    m_received = 0;
    m_total = 0;
    m_speed = 0;
    m_error.clear();
    Q_EMIT changed();
    if (m_cancel)
        m_cancel->deleteLater();
    // Every attempt gets a fresh token, because the last one may already be cancelled and would
    // stop a retry.
    m_cancel = new DownloadCancel(this);
    // The token is a child of this state and dies with it; the guarded pointer then turns null
    // instead of dangling.
    const QPointer<DownloadCancel> cancel = m_cancel;
    const LifetimeGuard alive = guard();
    QPointer<UpdateDialogState> self(this);
    std::function<void(qint64, qint64, double)> progress
        = [self](qint64 received, qint64 total, double speed) {
              // Progress may still be reported after the dialog has gone, so the callback checks
              // its own guarded pointer before it writes.
              if (!self || !self->isShown())
                  return;
              self->m_received = received;
              self->m_total = total;
              self->m_speed = speed;
              Q_EMIT self->changed();
          };
    // A copy held by the coroutine, so the offer stays whole even if the setters run or the dialog
    // is destroyed during the download.
    const AppUpdateInfo offer = m_offer;
    const DownloadResult result = co_await service->downloadUpdate(offer, cancel, std::move(progress));
    if (!alive)
        co_return;
    if (result.path) {
        m_phase = Phase::Done;
        m_filePath = *result.path;
        Q_EMIT changed();
        // The finished file is opened without another press; the primary button repeats this while
        // the phase is Done.
        install();
    } else if (result.cancelled()) {
        // Cancelling is not an error: no text is set, and the primary button offers the download
        // again.
        m_phase = Phase::Idle;
        Q_EMIT changed();
    } else {
        m_phase = Phase::Failed;
        m_error = result.errorText.isEmpty() ? QStringLiteral("error") : result.errorText;
        m_errorKind = result.error;
        consoleLine(lcUpdateDialog(), QStringLiteral("更新下载失败: ") + m_error);
        Q_EMIT changed();
    }
}

} // namespace vorlu
