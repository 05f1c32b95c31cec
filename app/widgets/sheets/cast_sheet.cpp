/*
 * Drives casting from device search to remote control. The sheet's state runs a discovery into its
 * list model, casts to the tapped row, then closes its own route and opens the remote dialog with
 * that device. The dialog's state polls the position and sends play, pause, seek and stop. Network
 * calls are detached coroutines: each takes a lifetime guard before it waits and checks it before
 * touching members again, because the state may be gone by then.
 */
#include "widgets/sheets/cast_sheet.h"

#include "navigation/navigator.h"
#include "utils/clock.h"
#include "utils/logging.h"
#include "widgets/kit/focus_frame.h"
#include "widgets/kit/screen_context.h"
#include "widgets/kit/widget_files.h"

#include <QQuickWindow>

namespace vorlu {

// Without a navigator this completes at once. The sheet's result is dropped, as the cast itself is
// run by CastSheetState.
QCoro::Task<void> showCastSheet(ScreenContext &context, QString title, QString mediaUrl)
{
    if (!context.navigator)
        co_return;
    // Built outside the co_await: GCC 12 mishandles temporaries in its operand.
    const QUrl sheet = widgetFile(WidgetFile::CastSheet);
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("mediaUrl"), mediaUrl);
    const RouteOptions options{
        .kind = Route::Kind::Sheet, .name = QStringLiteral("castSheet"), .context = &context};
    co_await context.navigator->openForResult(sheet, properties, options);
}

// ---- CastDeviceList ----------------------------------------------------------------------

int CastDeviceList::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows have no children, so a valid parent answers 0.
    return parent.isValid() ? 0 : int(m_devices.size());
}

QVariant CastDeviceList::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, out-of-range and child indexes, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DlnaDevice &device = m_devices.at(index.row());
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return device.name;
    case CastingRole:
        return m_castingTo && *m_castingTo == device;
    default:
        return {};
    }
}

QHash<int, QByteArray> CastDeviceList::roleNames() const
{
    return {{NameRole, "name"}, {CastingRole, "casting"}};
}

void CastDeviceList::setDevices(QList<DlnaDevice> devices)
{
    beginResetModel();
    m_devices = std::move(devices);
    endResetModel();
}

// The mark is kept apart from the devices, so it survives setDevices and shows again on a row that
// compares equal. Just CastingRole is announced since names don't change, and an empty list has no
// last index to report.
void CastDeviceList::setCastingTo(const std::optional<DlnaDevice> &device)
{
    m_castingTo = device;
    if (!m_devices.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_devices.size()) - 1), {CastingRole});
}

// ---- CastSheetState ----------------------------------------------------------------------

CastSheetState::CastSheetState(QObject *parent)
    : ScreenState(parent)
{}

CastSheetState::~CastSheetState() = default;

void CastSheetState::setTitle(const QString &title)
{
    if (m_title == title)
        return;
    m_title = title;
    Q_EMIT titleChanged();
}

void CastSheetState::setMediaUrl(const QString &url)
{
    if (m_mediaUrl == url)
        return;
    m_mediaUrl = url;
    Q_EMIT mediaUrlChanged();
}

// Calls runScan directly: m_scanning starts out true, so scan() would return without searching.
void CastSheetState::ready()
{
    startDetached(runScan());
}

void CastSheetState::scan()
{
    if (m_scanning || !isShown())
        return;
    startDetached(runScan());
}

void CastSheetState::retry()
{
    if (m_retried || m_scanning || !isShown())
        return;
    // Set before runScan so that its changed() signal covers retryOffered as well.
    m_retried = true;
    startDetached(runScan());
}

QCoro::Task<void> CastSheetState::runScan()
{
    if (!isShown() || !context()->cast)
        co_return;
    m_scanning = true;
    // The old rows go before the wait, so none can be tapped while their replacement is being
    // looked up.
    m_devices.setDevices({});
    Q_EMIT changed();
    const LifetimeGuard alive = guard();
    QList<DlnaDevice> found = co_await context()->cast->discover();
    if (!alive)
        co_return;
    m_devices.setDevices(std::move(found));
    m_scanning = false;
    Q_EMIT changed();
}

void CastSheetState::startCast(int row)
{
    if (!isShown() || row < 0 || row >= m_devices.rowCount() || !context()->cast)
        return;
    // A copy, because a new scan may replace the list while the cast is still waiting.
    const DlnaDevice device = m_devices.devices().at(row);
    if (m_castingTo && *m_castingTo == device)
        return;
    startDetached(runCast(device));
}

// Marks the device first, then waits for the renderer. Tapping B while A is pending overwrites
// m_castingTo, so A's answer fails the comparison below and B's answer opens the remote.
QCoro::Task<void> CastSheetState::runCast(DlnaDevice device)
{
    m_castingTo = device;
    m_devices.setCastingTo(m_castingTo);
    Q_EMIT changed();
    const LifetimeGuard alive = guard();
    co_await context()->cast->cast(device, m_mediaUrl, m_title);
    if (!alive)
        co_return;
    // A cast the user has since moved away from (another row tapped) opens nothing: only the
    // renderer being cast to now gets a remote.
    if (!m_castingTo || !(*m_castingTo == device))
        co_return;
    m_castingTo.reset();
    m_devices.setCastingTo(m_castingTo);
    Q_EMIT changed();
    // Context and navigator are read into locals before the close; from there on the coroutine
    // uses just these and its own device copy, no members, as closing the route may end this
    // state.
    ScreenContext *ctx = context();
    ScreenNavigator *navigator = ctx->navigator;
    if (!navigator)
        co_return;
    if (Route *own = route())
        navigator->close(own);
    QVariantMap properties;
    properties.insert(QStringLiteral("device"), QVariant::fromValue(device));
    navigator->open(widgetFile(WidgetFile::CastRemoteDialog), properties,
                    {.kind = Route::Kind::Dialog, .name = QStringLiteral("castRemote"), .context = ctx});
}

// Returns false when the item is null, not yet in a window, or a FocusFrame already has the focus,
// so a late call can't pull the focus from a control the user has reached.
bool CastSheetState::claimFocus(QQuickItem *item)
{
    if (!item || !item->window())
        return false;
    // Only containers (the sheet's scope, a loader) may hold the focus now, no control.
    if (qobject_cast<FocusFrame *>(item->window()->activeFocusItem()))
        return false;
    item->forceActiveFocus();
    return true;
}

// ---- CastRemoteDialogState ---------------------------------------------------------------

CastRemoteDialogState::CastRemoteDialogState(QObject *parent)
    : ScreenState(parent)
{}

CastRemoteDialogState::~CastRemoteDialogState() = default;

void CastRemoteDialogState::setDeviceVariant(const QVariant &device)
{
    // A variant that can't convert to DlnaDevice yields a default-constructed device.
    m_device = device.value<DlnaDevice>();
    Q_EMIT deviceChanged();
}

// Needs the context's clock. The direct refresh() fetches a position now, as the timer's first
// timeout comes a full interval later.
void CastRemoteDialogState::ready()
{
    m_poll = new ClockTimer(*context()->clock, this);
    m_poll->setInterval(kPollMs);
    connect(m_poll, &ClockTimer::timeout, this, &CastRemoteDialogState::refresh);
    m_poll->start();
    refresh();
}

void CastRemoteDialogState::disposing()
{
    // Null if ready() never ran.
    if (m_poll)
        m_poll->stop();
}

void CastRemoteDialogState::refresh()
{
    if (!isShown() || !context()->cast)
        return;
    startDetached(runRefresh());
}

// An empty answer replaces the known position too: the text falls back to "--:--" and the next
// seek counts from 0. Answers that come after Stop are dropped.
QCoro::Task<void> CastRemoteDialogState::runRefresh()
{
    const LifetimeGuard alive = guard();
    const std::optional<std::chrono::seconds> position = co_await context()->cast->getPosition(m_device);
    // Polls overlap: whichever answer arrives last is shown.
    if (!alive || m_stopped)
        co_return;
    m_position = position;
    Q_EMIT positionChanged();
}

QString CastRemoteDialogState::fmt(std::optional<std::chrono::seconds> position)
{
    if (!position)
        return QStringLiteral("--:--");
    // Negative positions count as 0. For 3723 s: hours 1, minutes 62 % 60 = 2, seconds 3, giving
    // "1:02:03"; for 425 s hours is 0, giving "7:05".
    const qint64 total = std::max<qint64>(0, position->count());
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours == 0)
        return QString::number(total / 60) + QLatin1Char(':') + two(seconds);
    return QString::number(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(seconds);
}

std::chrono::milliseconds CastRemoteDialogState::seekTarget(std::optional<std::chrono::seconds> position,
                                                            std::chrono::seconds step)
{
    // From 95 s a step of -30 s gives 65000 ms; from 10 s it gives -20 s, which is raised to 0.
    // There is no upper limit here, as the length isn't known.
    const std::chrono::seconds target = position.value_or(std::chrono::seconds(0)) + step;
    return std::max(std::chrono::milliseconds(0), std::chrono::milliseconds(target));
}

void CastRemoteDialogState::play()
{
    if (isShown() && context()->cast)
        startDetached(runAction(Action::Play, {}));
}

void CastRemoteDialogState::pause()
{
    if (isShown() && context()->cast)
        startDetached(runAction(Action::Pause, {}));
}

void CastRemoteDialogState::seekBack()
{
    if (isShown() && context()->cast)
        startDetached(runAction(Action::Seek, seekTarget(m_position, -kStep)));
}

void CastRemoteDialogState::seekForward()
{
    if (isShown() && context()->cast)
        startDetached(runAction(Action::Seek, seekTarget(m_position, kStep)));
}

// Sends one command, then refreshes so that its effect shows without waiting for the next poll.
// `target` matters for Seek alone; play and pause pass zero.
QCoro::Task<void> CastRemoteDialogState::runAction(Action action, std::chrono::milliseconds target)
{
    const LifetimeGuard alive = guard();
    CastApi *cast = context()->cast;
    // The answer is not looked at: the next position shows what the renderer did.
    switch (action) {
    case Action::Play:
        co_await cast->play(m_device);
        break;
    case Action::Pause:
        co_await cast->pause(m_device);
        break;
    case Action::Seek:
        co_await cast->seek(m_device, target);
        break;
    }
    if (!alive)
        co_return;
    refresh();
}

void CastRemoteDialogState::close()
{
    if (!isShown() || !context()->navigator)
        return;
    if (Route *own = route())
        context()->navigator->close(own);
}

void CastRemoteDialogState::stopCasting()
{
    if (!isShown() || m_stopped || !context()->cast)
        return;
    // Set before the request goes out: it blocks a second Stop and makes runRefresh discard
    // positions still under way. positionChanged also notifies `stopped`.
    m_stopped = true;
    Q_EMIT positionChanged();
    startDetached(runStop());
}

QCoro::Task<void> CastRemoteDialogState::runStop()
{
    const LifetimeGuard alive = guard();
    co_await context()->cast->stop(m_device);
    if (!alive)
        co_return;
    // close() checks isShown() itself, so a dialog the user closed during the wait is left alone.
    close();
}

} // namespace vorlu
