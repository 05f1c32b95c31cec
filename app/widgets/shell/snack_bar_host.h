// The snack-bar host: one snack bar at a time, later ones queued, each shown for its duration
// on the injected clock, floating (inset from the window's edges) or plain (full width at the
// bottom), with its own colours. The view (SnackBarView.qml) sits in the navigator's overlay
// layer above every page. GUI-thread only; owned by the composition root.
#pragma once

#include "providers/accent_color.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QQueue>

namespace vorlu {

class Clock;
class ClockTimer;

// The colours screens give their snack bars.
namespace SnackColor {
inline constexpr QRgb red = 0xFFF44336;
inline constexpr QRgb orange = 0xFFFF9800;
inline constexpr QRgb darkRed = 0xFF7A1F1F;
inline constexpr QRgb redText = 0xFFFF6B6B;
inline constexpr QRgb accentText = kAccentRgb;
// The look of a bar that names no colours.
inline constexpr QRgb defaultBackground = 0xF2101317;
inline constexpr QRgb defaultText = 0xFFEAF6FF;
} // namespace SnackColor

struct SnackBarStyle
{
    bool floating = false;
    QColor background = QColor::fromRgba(SnackColor::defaultBackground);
    QColor textColor = QColor::fromRgba(SnackColor::defaultText);
    bool centerText = false;

    static SnackBarStyle floatingBar()
    {
        SnackBarStyle style;
        style.floating = true;
        return style;
    }
};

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
    Q_PROPERTY(bool floating READ isFloating NOTIFY currentChanged FINAL)
    Q_PROPERTY(QColor background READ background NOTIFY currentChanged FINAL)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY currentChanged FINAL)
    Q_PROPERTY(bool centerText READ centerText NOTIFY currentChanged FINAL)
public:
    explicit SnackBarHost(Clock &clock, QObject *parent = nullptr);
    ~SnackBarHost() override;

    // QML's singleton is the one the composition root installs (tests install their own).
    static void setInstance(SnackBarHost *host);
    static SnackBarHost *create(QQmlEngine *, QJSEngine *);

    bool isShown() const { return m_shown; }
    QString text() const { return m_current.text; }
    QString icon() const { return m_current.icon; }
    QString actionText() const { return m_current.actionText; }
    int queued() const { return int(m_queue.size()); }
    bool isFloating() const { return m_current.style.floating; }
    QColor background() const { return m_current.style.background; }
    QColor textColor() const { return m_current.style.textColor; }
    bool centerText() const { return m_current.style.centerText; }
    SnackBarStyle style() const { return m_current.style; }

    // Shows a plain snack bar (queued behind the one shown). `icon` is an icon name or empty.
    Q_INVOKABLE void show(const QString &text, const QString &icon = {}, int durationMs = kDefaultMs,
                          const QString &actionText = {});
    void show(const QString &text, const SnackBarStyle &style, int durationMs = kDefaultMs,
              const QString &icon = {}, const QString &actionText = {});
    // Removes the snack bar shown and every queued one.
    Q_INVOKABLE void clearAll();
    Q_INVOKABLE void hideCurrent();
    Q_INVOKABLE void triggerAction();

    static constexpr int kDefaultMs = 4000;
    static constexpr int kExitHintMs = 2000;

Q_SIGNALS:
    void currentChanged();
    void actionTriggered(const QString &text);

private:
    struct Bar
    {
        QString text, icon, actionText;
        int durationMs = kDefaultMs;
        SnackBarStyle style;
    };
    void showNext();

    ClockTimer *m_timer;
    QQueue<Bar> m_queue;
    Bar m_current;
    bool m_shown = false;
};

} // namespace vorlu
