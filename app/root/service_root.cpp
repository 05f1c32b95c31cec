/*
 * Builds the services in dependency order and hands them to the interface as plain pointers. The
 * constructor makes the device facts, credential stores and backend client first, then the
 * services that take references to them, and uses small lambdas where a service needs only a few
 * calls of another. serve() then fills the screens' context and, on its first run, makes the
 * source provider, the one service left out of the constructor. Ownership stays here, so the
 * context's pointers hold only while this object lives.
 */
#include "root/service_root.h"

#include "root/source_list_adapters.h"

#include "backend/auth_service.h"
#include "backend/backend_config.h"
#include "backend/presence_service.h"
#include "backend/source_box.h"
#include "casting/dlna_service.h"
#include "catalogue/api_service.h"
#include "device/app_info.h"
#include "device/crash_reporter.h"
#include "device/desktop_device_channel.h"
#include "device/device_info.h"
#include "device/download_channel.h"
#include "device/session_bus.h"
#include "guide/epg_service.h"
#include "player/live_player.h"
#include "player/mpv_player.h"
#include "player/player_manager.h"
#include "providers/account_backend.h"
#include "providers/credential_gate.h"
#include "providers/source_provider.h"
#include "providers/user_provider.h"
#include "proxy/hls_ad_proxy.h"
#include "scripting/js_spider_service.h"
#include "stores/credential_store.h"
#include "stores/favorite_service.h"
#include "stores/history_service.h"
#include "stores/play_history_service.h"
#include "update/file_reveal.h"
#include "update/update_service.h"
#include "utils/clock.h"
#include "utils/settings_store.h"
#include "widgets/kit/screen_context.h"

namespace vorlu {

// Each statement may use only what earlier ones made, since the members start as null pointers.
// The order matches the declarations in the header, so destruction runs the other way and a
// service goes before those it was given. A new service needs the same place in both.
ServiceRoot::ServiceRoot(SettingsStore &settings, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
{
    m_channel = std::make_unique<DesktopDeviceChannel>();
    m_downloads = std::make_unique<MissingDownloadChannel>();
    m_deviceInfo = std::make_unique<DeviceInfo>(*m_channel);
    m_appInfo = std::make_unique<AppInfo>();
    m_crashReporter = std::make_unique<CrashReporter>(settings, *m_channel, *m_appInfo, clock);
    m_keychain = std::make_unique<KeychainCredentialStore>();
    // The gate gets the probe as a function, not as a result taken here. Services below are given
    // this gated store, not the keychain itself.
    m_credentials = std::make_unique<GatedCredentialStore>(
        *m_keychain, [] { return probeSessionBus(credentialServiceNames()); });
    m_auth = std::make_unique<AuthService>(settings, clock);

    // Capturing this local by reference binds to the service itself, so the lambdas stay valid
    // after the constructor returns. They bypass m_auth, so that pointer must not be given another
    // object while they are in use.
    AuthService &auth = *m_auth;
    m_accountBackend = std::make_unique<FunctionAccountBackend>(
        [&auth](QString token) { return auth.userState(std::move(token)); },
        [&auth](QString token) { return auth.getUserInfo(std::move(token)); });
    m_favoriteBackend = std::make_unique<FunctionFavoriteBackend>(
        [&auth](QString token, QString id, QString name, QString pic, QString api, QString source) {
            return auth.addFavoriteRemote(std::move(token), std::move(id), std::move(name), std::move(pic),
                                          std::move(api), std::move(source));
        },
        [&auth](QString token, QString id) {
            return auth.removeFavoriteRemote(std::move(token), std::move(id));
        },
        [&auth](QString token, OJson favs) {
            return auth.mergeFavoritesRemote(std::move(token), std::move(favs));
        });
    m_favorites = std::make_unique<FavoriteService>(settings, *m_favoriteBackend, clock);
    m_history = std::make_unique<HistoryService>(settings, clock);
    m_playHistory = std::make_unique<PlayHistoryService>(settings, clock);
    m_user = std::make_unique<UserProvider>(settings, *m_credentials, *m_accountBackend, *m_favorites, clock);

    CredentialStore &credentials = *m_credentials;
    AppInfo &appInfo = *m_appInfo;
    // Token, device code and version are passed as functions, so they are fetched when the
    // presence service asks and not fixed at construction.
    m_presence = std::make_unique<PresenceService>(
        BackendConfig::fromBuild(), [&credentials, &clock] { return readStoredToken(credentials, clock); },
        [&auth] { return auth.deviceMarkcode(); }, [&appInfo] { return appInfo.fullVersion(); }, clock);

    m_sourceBox = std::make_unique<SourceBox>(BackendConfig::fromBuild(), clock);
    m_startupConfig = std::make_unique<AuthStartupConfig>(auth);
    m_boxFetcher = std::make_unique<BoxFetcher>(*m_sourceBox);
    m_scripts = std::make_unique<JsSpiderService>(JsSpiderServiceOptions{}, clock);
    m_api = std::make_unique<ApiService>(m_scripts.get(), clock);

    m_players = std::make_unique<PlayerManager>(settings);
    m_proxy = std::make_unique<HlsAdProxy>(clock);
    m_epg = std::make_unique<EpgService>(clock);
    m_dlna = std::make_unique<DlnaService>(clock);
    m_reveal = std::make_unique<FileReveal>(clock, knownSessionBus());
    UpdateService::Options update;
    update.baseUrl = BackendConfig::fromBuild().baseUrl;
    update.version = [&appInfo] { return appInfo.version(); };
    update.buildNumber = [&appInfo] { return appInfo.buildNumber(); };
    // Holds the reveal helper as a plain pointer, which works because m_reveal is declared before
    // m_update and so is destroyed after it.
    m_update = std::make_unique<UpdateService>(update, clock, m_reveal.get());

    // The memory tier is known once the device facts are read at start-up.
    connect(m_deviceInfo.get(), &DeviceInfo::changed, this,
            [this] { m_players->setMemoryTier(m_deviceInfo->tier()); });
}

// Defined here because the header only forward-declares the services, and unique_ptr needs the
// full type to delete one.
ServiceRoot::~ServiceRoot()
{
    // Screens are gone by now; the source list goes before the services it reads.
    m_sourceProvider.reset();
}

void ServiceRoot::serve(ScreenContext &context)
{
    context.device = m_deviceInfo.get();
    context.downloads = m_downloads.get();
    context.appInfo = m_appInfo.get();
    context.crashReporter = m_crashReporter.get();
    context.user = m_user.get();
    context.sources = &sources();
    context.favorites = m_favorites.get();
    context.history = m_history.get();
    context.playHistory = m_playHistory.get();
    context.players = m_players.get();
    // Each call makes a new player that this root keeps no hold on; it is freed when its last
    // holder lets go.
    context.makeLivePlayer = [] { return std::make_shared<MpvLivePlayer>(); };
    // A catch-up player belongs to its page and never joins the manager; it takes the manager's
    // base options and the decoder mode of the moment.
    context.makeReplayPlayer = [players = m_players.get()] {
        // A copy, so setting the decoder mode on it leaves the manager's options as they are. A
        // later change of mode reaches only players made after it.
        MpvPlayerOptions options = players->mpvOptions();
        options.decoderMode = players->decoderMode();
        return std::make_shared<MpvPlayer>(options);
    };
    context.catalogue = m_api.get();
    context.backend = m_auth.get();
    context.getNotice = [auth = m_auth.get()] { return auth->getNotice(); };
    context.guide = m_epg.get();
    context.cast = m_dlna.get();
    context.playlistProxy = m_proxy.get();
    context.scripts = m_scripts.get();
    context.update = m_update.get();
}

SourceProvider &ServiceRoot::sources()
{
    // Later calls return the provider made by the first, so serving a second context shares the
    // same sources. The dependencies are plain pointers to members the constructor has already
    // filled.
    if (!m_sourceProvider) {
        SourceProvider::Dependencies deps;
        deps.api = m_api.get();
        deps.settings = &m_settings;
        deps.startup = m_startupConfig.get();
        deps.box = m_boxFetcher.get();
        AppInfo *appInfo = m_appInfo.get();
        deps.fullVersion = [appInfo] { return appInfo->fullVersion(); };
        deps.clock = &m_clock;
        m_sourceProvider = std::make_unique<SourceProvider>(deps);
    }
    return *m_sourceProvider;
}

} // namespace vorlu
