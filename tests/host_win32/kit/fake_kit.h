// Exports of the fake embedding that the fake plug-ins use to write to the shared log.
#pragma once

#include "embedding.h"

#ifdef VORLU_EMBED_BUILDING
#define VORLU_FAKE_API __declspec(dllexport)
#else
#define VORLU_FAKE_API __declspec(dllimport)
#endif

extern "C" {
// Appends one line to the log named by VORLU_FAKE_LOG.
VORLU_FAKE_API void VorluTestLog(const char *line);
// The plug-in name the registrar was obtained for.
VORLU_FAKE_API const char *VorluTestRegistrarName(VorluRegistrar *registrar);
}
