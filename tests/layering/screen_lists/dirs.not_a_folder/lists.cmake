set(screen_sources credits/credits_screen.cpp credits/credits_screen.h)
set(screen_qml credits/CreditsScreen.qml)
set(screen_dirs credit credits)
