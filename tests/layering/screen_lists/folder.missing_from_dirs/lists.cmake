set(screen_sources credits/credits_screen.cpp credits/credits_screen.h settings/settings_screen.cpp)
set(screen_qml credits/CreditsScreen.qml settings/SettingsScreen.qml)
set(screen_dirs settings)
