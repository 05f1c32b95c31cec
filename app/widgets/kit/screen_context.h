// What a screen, sheet or dialog state works with: the one object the composition root makes
// (tests make their own), read by each state from its page. QML reaches it through the attached
// property ScreenContext.context, which the navigator sets on every route root it makes; an
// item reads the nearest one above it. Members are plain pointers owned elsewhere; a test sets
// only those its state uses. A state that needs a member the context lacks logs that it is unset
// (warnUnset) and does without; none makes a stand-in of its own. GUI-thread only.
#pragma once

#include "models/notice_model.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcorotask.h>

class QQuickItem;

namespace vorlu {

// The pages screens open by name; screenPages() (screens/shared) holds the program's table.
enum class ScreenPage {
    Home,   // the page the splash screen replaces itself with
    Detail, // a title's page; the failure ladder's replacement pushes it too
    Live,
    LandscapeLive,
    Search,
    Favorites,
    History,
    Settings,
    Profile,
    QrLogin,
    FullscreenPlayer, // the full-screen player over a borrowed player
};

// A page's route name ("home", "detail", "landscapeLive", …): what the navigator, the views and
// the logs call it.
QString pageName(ScreenPage page);
// The page of a route name, as QML gives it; none for a name that no page has.
std::optional<ScreenPage> pageNamed(QStringView name);

class AppInfo;
class AppLifecycle;
class AppLocalizations;
class AppPlayer;
class AppProvider;
class BackendApi;
class Brightness;
class CastApi;
class CatalogueApi;
class Clock;
class CrashReporter;
class DeviceInfo;
class DownloadChannel;
class FavoriteService;
class Frames;
struct FullscreenPlayerPage;
class GuideApi;
class HistoryService;
class LivePlayer;
class NetImageProvider;
class OnScreenKeyboard;
class PlayHistoryService;
class PlayerManager;
class PlaylistProxy;
class Route;
struct RunState;
class ScreenContextAttached;
class ScreenNavigator;
class ScriptCacheApi;
class SettingsStore;
class SnackBarHost;
class SourceSearchPort;
class SourceProvider;
class TvRemoteScopeState;
class UpdateService;
class UserProvider;
struct VodModel;
class WakeLock;
class ZDPalette;

class ScreenContext : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the composition root")
    QML_ATTACHED(ScreenContextAttached)
public:
    explicit ScreenContext(QObject *parent = nullptr);
    ~ScreenContext() override;

    // Time and frames.
    Clock *clock = nullptr;
    Frames *frames = nullptr;
    // Routes, keys and messages.
    ScreenNavigator *navigator = nullptr;
    TvRemoteScopeState *remote = nullptr;
    SnackBarHost *snackBars = nullptr;
    // Settings, device facts and application state.
    SettingsStore *settings = nullptr;
    DeviceInfo *device = nullptr;
    UserProvider *user = nullptr;
    SourceProvider *sources = nullptr;
    AppProvider *app = nullptr;
    AppLocalizations *l10n = nullptr;
    AppInfo *appInfo = nullptr;
    CrashReporter *crashReporter = nullptr;
    NetImageProvider *images = nullptr;
    // The layout switch and Zandu palette (its zanduMode is the screens' isZanduMode).
    ZDPalette *palette = nullptr;
    // Local stores.
    FavoriteService *favorites = nullptr;
    HistoryService *history = nullptr;
    PlayHistoryService *playHistory = nullptr;
    // Services behind their seams.
    PlayerManager *players = nullptr;
    CatalogueApi *catalogue = nullptr;
    BackendApi *backend = nullptr;
    GuideApi *guide = nullptr;
    CastApi *cast = nullptr;
    PlaylistProxy *playlistProxy = nullptr;
    ScriptCacheApi *scripts = nullptr;
    UpdateService *update = nullptr;
    // The searches over sources (set by the composition root; unset, nothing is searched).
    SourceSearchPort *searchPort = nullptr;
    // Platform ports.
    WakeLock *wakeLock = nullptr;
    AppLifecycle *lifecycle = nullptr;
    Brightness *brightness = nullptr;
    OnScreenKeyboard *keyboard = nullptr;
    // The native download channel (the composition root gives the one where no native side
    // answers on this platform).
    DownloadChannel *downloads = nullptr;
    // The picture picker of the account page: the chosen file's path, "" when none was
    // chosen (the composition root gives the file dialog on the navigator).
    std::function<QCoro::Task<QString>()> pickImage;

    // Players the live pages and catch-up make for themselves: the composition root gives the
    // libmpv live player and an MpvPlayer with the player manager's options, tests give fakes.
    std::function<std::shared_ptr<LivePlayer>()> makeLivePlayer;
    std::function<std::shared_ptr<AppPlayer>()> makeReplayPlayer;

    // The home page's start-up update check and the manual one of the account and settings
    // pages (each given the asking page), and the Zandu source picker (true when a source was
    // chosen, none when it closed otherwise); set by the composition root, tests give fakes.
    std::function<void(QQuickItem *page)> startupUpdateCheck;
    std::function<void(QQuickItem *page)> manualUpdateCheck;
    std::function<QCoro::Task<std::optional<bool>>()> pickZdSource;
    // The fallback search over other sources for a title that failed on its source: the title
    // picked there (stamped with its source), none when it closed without a pick. Set by the
    // composition root; unset, nothing opens.
    std::function<QCoro::Task<std::optional<VodModel>>(QString currentSourceApi, QString currentSourceName,
                                                       QString keyword)>
        openSourceFallback;

    // Pushes the full-screen player page over the request's player, fading over `fadeMs` when
    // above 0 (widgets/kit/fullscreen_request.h): the page's route, none when none was made.
    // The composition root gives the page's own push; screens open it through
    // openFullscreenPlayerPage.
    std::function<Route *(FullscreenPlayerPage page, int fadeMs)> openFullscreenPlayer;

    // The pages' addresses (screenPages() holds the program's table; tests put their own). A
    // page without an address opens nothing.
    QHash<ScreenPage, QUrl> pages;

    // Pushes the detail page as the route "detail" with the title (a VodModel, or a map with
    // the minimal fields vodId, vodName, vodPic, sourceApiUrl and sourceName), the episode to
    // start with and a start position in ms (0 for none). Every list of titles opens it so.
    Q_INVOKABLE void openDetailScreen(const QVariant &vod, int initialEpisode = 0,
                                      qint64 startPositionMs = 0);

    // The backend's notices, an empty list on any failure.
    std::function<QCoro::Task<QList<Notice>>()> getNotice;
    // What this run remembers between pages (owned by the composition root).
    RunState *run = nullptr;

    // Logs that a state needed the member `field` and this context has none.
    static void warnUnset(const char *field);

    // The context nearest at or above `object` (item parents, else QObject parents); null,
    // with a warning, when there is none.
    static ScreenContext *of(const QObject *object);
    // Tags `target` (a route root) with `context`.
    static void attach(QObject *target, ScreenContext *context);

    static ScreenContextAttached *qmlAttachedProperties(QObject *object);
};

// ScreenContext.context of a QML object: the nearest context above it, read again after the
// object's parent item changes.
class ScreenContextAttached : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(vorlu::ScreenContext *context READ context NOTIFY contextChanged FINAL)
public:
    explicit ScreenContextAttached(QObject *object);

    ScreenContext *context() const;

Q_SIGNALS:
    void contextChanged();

private:
    QPointer<QObject> m_object;
};

} // namespace vorlu
