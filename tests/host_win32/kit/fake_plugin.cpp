// A native plug-in stand-in: logs its own name and the name of the registrar it was given.
// Built once per plug-in with VORLU_FAKE_PLUGIN_NAME and VORLU_FAKE_PLUGIN_FUNCTION set.
#define VORLU_PLUGIN_BUILDING
#include "fake_kit.h"
#include "native_plugins.h"

#include <string>

extern "C" void VORLU_FAKE_PLUGIN_FUNCTION(VorluRegistrar *registrar)
{
    const std::string line = std::string("plugin ") + VORLU_FAKE_PLUGIN_NAME + " "
                             + (registrar ? VorluTestRegistrarName(registrar) : "(none)");
    VorluTestLog(line.c_str());
}
