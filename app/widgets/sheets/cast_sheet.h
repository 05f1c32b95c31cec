// Casting from a title's page: the bottom sheet that looks for renderers on the local network
// and casts to the one tapped, and the remote dialog of that renderer (position every 2 s,
// ±30 s, play, pause, stop). Both states run on the injected clock and the screen context's
// cast seam. GUI-thread only; each state is owned by its route's item.
#pragma once

#include "casting/dlna_service.h"
#include "widgets/kit/screen_state.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <chrono>
#include <optional>

#include <qcorotask.h>

namespace vorlu {

class ClockTimer;
class ScreenContext;

// Opens the cast sheet for `mediaUrl` (shown as `title` on the renderer); completes when the
// sheet closes.
QCoro::Task<void> showCastSheet(ScreenContext &context, QString title, QString mediaUrl);

// The renderers of the last discovery, in its order; `casting` marks the rows equal to the
// renderer being cast to.
class CastDeviceList : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { NameRole = Qt::UserRole + 1, CastingRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<DlnaDevice> &devices() const { return m_devices; }
    void setDevices(QList<DlnaDevice> devices);
    void setCastingTo(const std::optional<DlnaDevice> &device);

private:
    QList<DlnaDevice> m_devices;
    std::optional<DlnaDevice> m_castingTo;
};

class CastSheetState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString mediaUrl READ mediaUrl WRITE setMediaUrl NOTIFY mediaUrlChanged FINAL)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed FINAL)
    Q_PROPERTY(bool retried READ retried NOTIFY changed FINAL)
    // The search-again button of the empty notice: only until it has been used once.
    Q_PROPERTY(bool retryOffered READ retryOffered NOTIFY changed FINAL)
    Q_PROPERTY(bool casting READ casting NOTIFY changed FINAL)
    Q_PROPERTY(QString castingName READ castingName NOTIFY changed FINAL)
    Q_PROPERTY(int count READ count NOTIFY changed FINAL)
    Q_PROPERTY(vorlu::CastDeviceList *devices READ devices CONSTANT FINAL)
public:
    explicit CastSheetState(QObject *parent = nullptr);
    ~CastSheetState() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    QString mediaUrl() const { return m_mediaUrl; }
    void setMediaUrl(const QString &url);
    bool scanning() const { return m_scanning; }
    bool retried() const { return m_retried; }
    bool retryOffered() const { return !m_retried; }
    bool casting() const { return m_castingTo.has_value(); }
    QString castingName() const { return m_castingTo ? m_castingTo->name : QString(); }
    int count() const { return m_devices.rowCount(); }
    CastDeviceList *devices() { return &m_devices; }

    // A new discovery (the header's refresh; ignored while one runs).
    Q_INVOKABLE void scan();
    // The empty notice's search-again: once.
    Q_INVOKABLE void retry();
    // Casts to row `row`; the row being cast to is not tappable.
    Q_INVOKABLE void startCast(int row);
    // Gives `item` the focus unless a control holds it already.
    Q_INVOKABLE bool claimFocus(QQuickItem *item);

Q_SIGNALS:
    void titleChanged();
    void mediaUrlChanged();
    void changed();

protected:
    void ready() override;

private:
    QCoro::Task<void> runScan();
    QCoro::Task<void> runCast(DlnaDevice device);

    QString m_title;
    QString m_mediaUrl;
    bool m_scanning = true;
    bool m_retried = false;
    std::optional<DlnaDevice> m_castingTo;
    CastDeviceList m_devices;
};

class CastRemoteDialogState : public ScreenState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant device READ deviceVariant WRITE setDeviceVariant NOTIFY deviceChanged FINAL)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceChanged FINAL)
    Q_PROPERTY(QString positionText READ positionText NOTIFY positionChanged FINAL)
    Q_PROPERTY(bool stopped READ stopped NOTIFY positionChanged FINAL)
public:
    explicit CastRemoteDialogState(QObject *parent = nullptr);
    ~CastRemoteDialogState() override;

    QVariant deviceVariant() const { return QVariant::fromValue(m_device); }
    void setDeviceVariant(const QVariant &device);
    const DlnaDevice &device() const { return m_device; }
    QString deviceName() const { return m_device.name; }
    std::optional<std::chrono::seconds> position() const { return m_position; }
    QString positionText() const { return fmt(m_position); }
    bool stopped() const { return m_stopped; }

    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void seekBack();
    Q_INVOKABLE void seekForward();
    // Closes the dialog and leaves the renderer playing.
    Q_INVOKABLE void close();
    // Sends Stop, then closes the dialog when it is still open.
    Q_INVOKABLE void stopCasting();

    // 7:05, 59:59, 1:02:03; "--:--" without a position.
    static QString fmt(std::optional<std::chrono::seconds> position);
    // The seek target of a ±step from the known position (0 without one), never negative.
    static std::chrono::milliseconds seekTarget(std::optional<std::chrono::seconds> position,
                                                std::chrono::seconds step);

    static constexpr qint64 kPollMs = 2000;
    static constexpr std::chrono::seconds kStep{30};

Q_SIGNALS:
    void deviceChanged();
    void positionChanged();

protected:
    void ready() override;
    void disposing() override;

private:
    enum class Action { Play, Pause, Seek };
    void refresh();
    QCoro::Task<void> runRefresh();
    QCoro::Task<void> runAction(Action action, std::chrono::milliseconds target);
    QCoro::Task<void> runStop();

    DlnaDevice m_device;
    std::optional<std::chrono::seconds> m_position;
    bool m_stopped = false;
    ClockTimer *m_poll = nullptr;
};

} // namespace vorlu
