/* Registration functions of the native plug-in libraries beside the program, linked at load
 * time; each attaches its plug-in to the engine through the registrar given. */
#ifndef VORLU_NATIVE_PLUGINS_H
#define VORLU_NATIVE_PLUGINS_H

#include "embedding.h"

#ifdef __cplusplus
extern "C" {
#endif

#ifdef VORLU_PLUGIN_BUILDING
#define VORLU_PLUGIN_API __declspec(dllexport)
#else
#define VORLU_PLUGIN_API __declspec(dllimport)
#endif

VORLU_PLUGIN_API void VorluFilePickerRegister(VorluRegistrar *registrar);  /* vorlu_file_picker.dll */
VORLU_PLUGIN_API void VorluJsBridgeRegister(VorluRegistrar *registrar);    /* vorlu_js_bridge.dll */
VORLU_PLUGIN_API void VorluMpvRegister(VorluRegistrar *registrar);         /* vorlu_mpv.dll */
VORLU_PLUGIN_API void VorluMpvVideoRegister(VorluRegistrar *registrar);    /* vorlu_mpv_video.dll */
VORLU_PLUGIN_API void VorluBrightnessRegister(VorluRegistrar *registrar);  /* vorlu_brightness.dll */
VORLU_PLUGIN_API void VorluUrlLauncherRegister(VorluRegistrar *registrar); /* vorlu_url_launcher.dll */

#ifdef __cplusplus
}
#endif

#endif
