// The snack-bar host: one floating snack bar at a time, later ones queued, each shown for its
// duration on the injected clock. The view (SnackBarView.qml) sits in the navigator's overlay
// layer above every page. GUI-thread only; owned by the composition root.
#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QQueue>

namespace vorlu {

class Clock;
class ClockTimer;

class SnackBarHost : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(SnackBars)
    QML_SINGLETON
    Q_PROPERTY(bool shown READ isShown NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString icon READ icon NOTIFY currentChanged FINAL)
    Q_PROPERTY(QString actionText READ actionText NOTIFY currentChanged FINAL)
    Q_PROPERTY(int queued READ queued NOTIFY currentChanged FINAL)
public:
    explicit SnackBarHost(Clock &clock, QObject *parent = nullptr);
    ~SnackBarHost() override;

    static SnackBarHost *create(QQmlEngine *, QJSEngine *);

    bool isShown() const { return m_shown; }
    QString text() const { return m_current.text; }
    QString icon() const { return m_current.icon; }
    QString actionText() const { return m_current.actionText; }
    int queued() const { return int(m_queue.size()); }

    // Shows a snack bar (queued behind the one shown). `icon` is an icon name or empty.
    Q_INVOKABLE void show(const QString &text, const QString &icon = {}, int durationMs = 4000,
                          const QString &actionText = {});
    // Removes the snack bar shown and every queued one.
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void hideCurrent();
    Q_INVOKABLE void triggerAction();

    static constexpr int kExitHintMs = 2000;

Q_SIGNALS:
    void currentChanged();
    void actionTriggered(const QString &text);

private:
    struct Bar
    {
        QString text, icon, actionText;
        int durationMs = 4000;
    };
    void showNext();

    ClockTimer *m_timer;
    QQueue<Bar> m_queue;
    Bar m_current;
    bool m_shown = false;
};

} // namespace vorlu
