/* The UI engine's desktop embedding as the Windows host uses it: a C interface of
 * vorlu_embed.dll, linked at load time from the program's folder. All calls are made on
 * the thread that runs the window's message loop. */
#ifndef VORLU_EMBEDDING_H
#define VORLU_EMBEDDING_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifdef VORLU_EMBED_BUILDING
#define VORLU_EMBED_API __declspec(dllexport)
#else
#define VORLU_EMBED_API __declspec(dllimport)
#endif

typedef struct VorluEngine VorluEngine;
typedef struct VorluViewController VorluViewController;
typedef struct VorluView VorluView;
typedef struct VorluRegistrar VorluRegistrar;

/* What the engine runs. Paths are absolute; the texts are copied by VorluEngineCreate. */
typedef struct VorluEngineProject
{
    const wchar_t *assets_path;
    const wchar_t *icu_data_path;
    const wchar_t *app_library_path;
    const char *entrypoint; /* NULL or "": the application's default entry point */
    int entrypoint_argc;
    const char *const *entrypoint_argv; /* UTF-8 */
} VorluEngineProject;

typedef void (*VorluFrameCallback)(void *user_data);

/* Dots per inch of a monitor (96 is 100 %). */
VORLU_EMBED_API UINT VorluMonitorDpi(HMONITOR monitor);

/* A new engine for the project, or NULL when it cannot be created. */
VORLU_EMBED_API VorluEngine *VorluEngineCreate(const VorluEngineProject *project);

/* A view controller of width x height pixels that owns the engine from now on. NULL only for a
 * NULL engine; when the view could not be made, VorluViewControllerView answers NULL and the
 * controller must still be released. */
VORLU_EMBED_API VorluViewController *VorluViewControllerCreate(int width, int height, VorluEngine *engine);
VORLU_EMBED_API VorluEngine *VorluViewControllerEngine(VorluViewController *controller);
VORLU_EMBED_API VorluView *VorluViewControllerView(VorluViewController *controller);
/* Ends the view and the engine. */
VORLU_EMBED_API void VorluViewControllerRelease(VorluViewController *controller);
/* Schedules a frame even when nothing changed. */
VORLU_EMBED_API void VorluViewControllerForceRedraw(VorluViewController *controller);
/* Offers a message of the top-level window to the engine; TRUE when the engine handled it, with
 * its answer in *result. */
VORLU_EMBED_API BOOL VorluViewControllerOfferMessage(VorluViewController *controller, HWND window,
                                                     UINT message, WPARAM wparam, LPARAM lparam,
                                                     LRESULT *result);

/* The native window the view draws into. */
VORLU_EMBED_API HWND VorluViewWindow(VorluView *view);

/* The registrar through which the plug-in called name attaches to the engine. */
VORLU_EMBED_API VorluRegistrar *VorluEngineRegistrar(VorluEngine *engine, const char *name);
/* Runs callback once, when the engine has produced its next frame. */
VORLU_EMBED_API void VorluEngineSetNextFrameCallback(VorluEngine *engine, VorluFrameCallback callback,
                                                     void *user_data);
VORLU_EMBED_API void VorluEngineReloadSystemFonts(VorluEngine *engine);

/* Points the engine's output streams at the process's current standard streams. */
VORLU_EMBED_API void VorluResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif
