set(screen_sources credits/credits_screen.cpp)
set(screen_qml credits/CreditsScreen.qml credits/credits_screen.h)
set(screen_dirs credits)
