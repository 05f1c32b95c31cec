// The one entry point of the application library; the host program resolves it by name.
#pragma once

#if defined(VORLU_APP_LIBRARY)
#define VORLU_APP_EXPORT __attribute__((visibility("default")))
#else
#define VORLU_APP_EXPORT
#endif

extern "C" VORLU_APP_EXPORT int vorlu_app_main(int argc, char **argv);
