// The services' root (the other half of the composition root is UiRoot, the interface's):
// every process-wide service below the interface (backend, device, stores, catalogue, scripts,
// player, proxy, guide, casting), built once by main with the settings store and clock of
// UiRoot, wired to each other
// (account and favourites to the backend client, the catalogue to the script sources, the
// start-up configuration and the source box). GUI-thread only; tests build their own parts.
#pragma once

#include "catalogue/catalogue_backends.h"

#include <QObject>
#include <memory>

namespace vorlu {

class ApiService;
class AppInfo;
class AuthService;
class Clock;
class CrashReporter;
class CredentialStore;
class DeviceChannel;
class DownloadChannel;
class DeviceInfo;
class DlnaService;
class FileReveal;
class UpdateService;
class EpgService;
class FavoriteService;
class HistoryService;
class HlsAdProxy;
class JsSpiderService;
class PlayHistoryService;
class PlayerManager;
class ScreenContext;
class PresenceService;
class SettingsStore;
class SourceBox;
class SourceProvider;
class UserProvider;
class AccountBackend;
class FavoriteBackend;

class ServiceRoot : public QObject
{
    Q_OBJECT
public:
    ServiceRoot(SettingsStore &settings, Clock &clock, QObject *parent = nullptr);
    ~ServiceRoot() override;

    DeviceInfo &deviceInfo() { return *m_deviceInfo; }
    AppInfo &appInfo() { return *m_appInfo; }
    CrashReporter &crashReporter() { return *m_crashReporter; }
    PresenceService &presence() { return *m_presence; }
    UserProvider &user() { return *m_user; }

    // Gives the screens their services: the account, sources, stores, device facts, players,
    // crash reports and version, and the service seams (catalogue, backend, guide, casting,
    // HLS proxy, script cache). The source configuration is made here if it was not yet.
    void serve(ScreenContext &context);
    PlayerManager &players() { return *m_players; }

private:
    // Made on first use, when the screens are served.
    SourceProvider &sources();
    SettingsStore &m_settings;
    Clock &m_clock;
    std::unique_ptr<DeviceChannel> m_channel;
    std::unique_ptr<DownloadChannel> m_downloads;
    std::unique_ptr<DeviceInfo> m_deviceInfo;
    std::unique_ptr<AppInfo> m_appInfo;
    std::unique_ptr<CrashReporter> m_crashReporter;
    // The platform's store, asked only where its service is there (the gate in front).
    std::unique_ptr<CredentialStore> m_keychain;
    std::unique_ptr<CredentialStore> m_credentials;
    std::unique_ptr<AuthService> m_auth;
    std::unique_ptr<AccountBackend> m_accountBackend;
    std::unique_ptr<FavoriteBackend> m_favoriteBackend;
    std::unique_ptr<FavoriteService> m_favorites;
    std::unique_ptr<HistoryService> m_history;
    std::unique_ptr<PlayHistoryService> m_playHistory;
    std::unique_ptr<UserProvider> m_user;
    std::unique_ptr<PresenceService> m_presence;
    std::unique_ptr<SourceBox> m_sourceBox;
    std::unique_ptr<catalogue::StartupConfig> m_startupConfig;
    std::unique_ptr<catalogue::SourceBoxFetcher> m_boxFetcher;
    std::unique_ptr<JsSpiderService> m_scripts;
    std::unique_ptr<ApiService> m_api;
    std::unique_ptr<SourceProvider> m_sourceProvider;
    std::unique_ptr<PlayerManager> m_players;
    std::unique_ptr<HlsAdProxy> m_proxy;
    std::unique_ptr<EpgService> m_epg;
    std::unique_ptr<DlnaService> m_dlna;
    std::unique_ptr<FileReveal> m_reveal;
    std::unique_ptr<UpdateService> m_update;
};

} // namespace vorlu
