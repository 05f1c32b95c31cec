// Every key of the settings store, once, with the class that owns it (the one that reads and
// writes it; other code asks the owner). The stored names are fixed: stored files rely on them.
#pragma once

#include <QLatin1StringView>
#include <array>

namespace vorlu::settings_key {

// FavoriteService, HistoryService, PlayHistoryService: their JSON lists.
inline constexpr QLatin1StringView favoriteVods{"favorite_vods"};
inline constexpr QLatin1StringView watchHistory{"watch_history"};
inline constexpr QLatin1StringView playHistory{"play_history"};
// PlayerManager: the engine choice and the decoder mode, each by index.
inline constexpr QLatin1StringView playerType{"player_type"};
inline constexpr QLatin1StringView decoderMode{"decoder_mode"};
// AppProvider: the theme index and the interface language (also read once before the
// interface is built, for the start-up's language).
inline constexpr QLatin1StringView appTheme{"app_theme"};
inline constexpr QLatin1StringView appLocale{"app_locale"};
// SplashScreenState: the first-run disclaimer was accepted.
inline constexpr QLatin1StringView disclaimerAccepted{"disclaimer_accepted"};
// UserProvider: the signed-in user's profile; "token" is the old clear-text copy of the login
// token, only read to move it into the credential store and then removed.
inline constexpr QLatin1StringView isLoggedIn{"isLoggedIn"};
inline constexpr QLatin1StringView userId{"userId"};
inline constexpr QLatin1StringView username{"username"};
inline constexpr QLatin1StringView avatar{"avatar"};
inline constexpr QLatin1StringView fen{"fen"};
inline constexpr QLatin1StringView legacyToken{"token"};
// SourceProvider: the chosen source.
inline constexpr QLatin1StringView selectedSourceKey{"selectedSourceKey"};
inline constexpr QLatin1StringView selectedSourceName{"selectedSourceName"};
// AuthService: the device's mark code.
inline constexpr QLatin1StringView deviceMarkcode{"device_markcode"};
// CrashReporter: set while the full-screen player is up.
inline constexpr QLatin1StringView crashMarkFullscreen{"crash_mark_fullscreen"};
// SearchScreenState: the keyword history (a list of texts).
inline constexpr QLatin1StringView searchHistory{"search_history"};

// Every key above: what a damaged settings file is cut back to.
inline constexpr std::array all{favoriteVods,
                                watchHistory,
                                playHistory,
                                playerType,
                                decoderMode,
                                appTheme,
                                appLocale,
                                disclaimerAccepted,
                                isLoggedIn,
                                userId,
                                username,
                                avatar,
                                fen,
                                legacyToken,
                                selectedSourceKey,
                                selectedSourceName,
                                deviceMarkcode,
                                crashMarkFullscreen,
                                searchHistory};

} // namespace vorlu::settings_key
