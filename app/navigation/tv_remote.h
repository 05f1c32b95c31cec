// The one owner of remote-control keys: an event filter on the window sees every key first,
// hands it to the registrations of the top route (newest first), leaves modal routes their own
// keys except Back, handles an unhandled Back (close the top page, or the two-press exit) and
// swallows a system back that follows a handled Back. GUI-thread only; the composition root
// owns one and hands it to the screens through their context.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <functional>
#include <optional>

class QKeyEvent;
class QQuickWindow;

namespace vorlu {

class FocusKeeper;
class NavigatorApi;
class Route;

// The nine remote actions and the keys of each (tested in this order).
enum class RemoteKey { None, Up, Down, Left, Right, Ok, Back, PlayPause, SeekFwd, SeekBack };

RemoteKey remoteKeyOf(int qtKey);
bool isBackKey(int qtKey);
// Keys whose auto-repeats the router drops (OK, Back, Space and the play/pause/stop keys).
bool dropsRepeats(int qtKey);

// The callbacks of one registration; any may be empty.
struct RemoteHandlers
{
    std::function<void()> onUp, onDown, onLeft, onRight, onOk, onBack, onPlayPause, onSeekFwd, onSeekBack;
    const std::function<void()> &forKey(RemoteKey key) const;
};

class TvRemoteScopeState : public QObject
{
    Q_OBJECT
public:
    using Handle = qint64;

    explicit TvRemoteScopeState(QObject *parent = nullptr);
    ~TvRemoteScopeState() override;

    // Starts routing keys, asking `navigator` about the route stack; stop() lets keys pass.
    void start(NavigatorApi *navigator);
    void stop() { m_active = false; }
    bool isActive() const { return m_active; }
    // Installs the event filter on the window (removed when the window or the router goes)
    // and the focus keeper that keeps the focus on a control of the top route.
    void attachWindow(QQuickWindow *window);

    // Hooks (defaults: quit the application, no hint, the window's focus item).
    void setQuitHook(std::function<void()> quit) { m_quit = std::move(quit); }
    void setExitHintHook(std::function<void()> showHint) { m_showHint = std::move(showHint); }
    void setTextEditingProbe(std::function<bool()> probe) { m_textEditing = std::move(probe); }
    // Monotonic time in microseconds, from the composition root's clock.
    void setMicrosClock(std::function<qint64()> nowUs) { m_nowUs = std::move(nowUs); }

    // Registrations: bound to the route that holds `route` (or none). Removed by handle.
    Handle registerHandlers(Route *route, RemoteHandlers handlers);
    void unregisterHandlers(Handle handle);
    int registrationCount() const { return int(m_entries.size()); }
    // Whether `route` registered the arrows and OK: its page answers them whatever is focused.
    bool ownsKeys(const Route *route) const;

    // The routing decision for one key event: press (repeat or not) or release.
    bool handleKey(int qtKey, bool isPress, bool isRepeat);
    bool handleKeyEvent(QKeyEvent *event);

    // Leaves on a second request within 2 s, else remembers the time and shows the hint.
    bool requestExitApp();
    // The platform's own back request: consumed when it follows a handled Back within 0.4 s.
    bool didPopRoute();

    // Whether the window's focused item is an editable (not read-only) text field.
    static bool isEditingText(QQuickWindow *window);

    static constexpr qint64 kExitWindowUs = 2'000'000;
    static constexpr qint64 kBackDebounceUs = 400'000;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry
    {
        Handle handle;
        QPointer<Route> route;
        bool hasRoute;
        RemoteHandlers handlers;
    };
    bool dispatch(int qtKey, bool isRepeat);
    qint64 nowUs() const;
    bool textEditing() const;

    NavigatorApi *m_navigator = nullptr;
    bool m_active = false;
    QPointer<QQuickWindow> m_window;
    QPointer<FocusKeeper> m_keeper;
    QVector<Entry> m_entries; // oldest first
    Handle m_nextHandle = 1;
    std::function<void()> m_quit;
    std::function<void()> m_showHint;
    std::function<bool()> m_textEditing;
    std::function<qint64()> m_nowUs;
    std::optional<qint64> m_lastExitPress;
    std::optional<qint64> m_lastHandledBack;
};

} // namespace vorlu
