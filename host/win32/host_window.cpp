/*
 * Runs the engine inside a Win32 window. Opening the window creates the engine and its view
 * controller from the stored project, attaches the plug-ins, adopts the view's window as child and
 * waits for a frame before showing anything. From then on messages go to the controller first and
 * to the base window only when it leaves them unanswered. Closing releases the controller, through
 * which the other methods reach the engine.
 */
#include "host_window.h"

#include "native_plugins.h"

#include <vector>

namespace vorlu::host {

HostWindow::HostWindow(const EngineProject &project)
    : project_(project)
{}

// The base destructor also closes the window, but by then its virtual call reaches the empty
// Win32Window::OnClosing, so the controller has to go here.
HostWindow::~HostWindow()
{
    // The engine and its view end while the window they draw into still exists.
    view_controller_.reset();
}

bool HostWindow::OnOpened()
{
    if (!Win32Window::OnOpened())
        return false;

    const RECT frame = ClientRect();
    // Pointers only: the texts belong to project_, and the list itself lasts until this method
    // returns.
    std::vector<const char *> arguments;
    for (const std::string &argument : project_.entrypointArguments)
        arguments.push_back(argument.c_str());
    VorluEngineProject project{};
    project.assets_path = project_.assetsPath.c_str();
    project.icu_data_path = project_.icuDataPath.c_str();
    project.app_library_path = project_.appLibraryPath.c_str();
    project.entrypoint = project_.entrypoint.empty() ? nullptr : project_.entrypoint.c_str();
    project.entrypoint_argc = static_cast<int>(arguments.size());
    project.entrypoint_argv = arguments.data();

    view_controller_.reset();
    if (VorluEngine *created = VorluEngineCreate(&project))
        view_controller_.reset(
            VorluViewControllerCreate(frame.right - frame.left, frame.bottom - frame.top, created));
    if (!view_controller_)
        return false;
    VorluEngine *engine = VorluViewControllerEngine(view_controller_.get());
    VorluView *view = VorluViewControllerView(view_controller_.get());
    HWND content = view ? VorluViewWindow(view) : nullptr;
    if (!engine || !content)
        return false;

    RegisterNativePlugins(engine);
    AdoptChild(content);
    VorluEngineSetNextFrameCallback(
        engine, [](void *window) { static_cast<HostWindow *>(window)->ShowNow(); }, this);
    // The first frame may be done before the callback was set: ask for another one.
    VorluViewControllerForceRedraw(view_controller_.get());
    return true;
}

void HostWindow::OnClosing()
{
    // Can run more than once per window, from CloseWindow and again from WM_DESTROY; resetting an
    // empty pointer does nothing.
    view_controller_.reset();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // No controller exists while the window is being created or after closing; such messages go
    // straight to the base.
    if (view_controller_) {
        LRESULT result = 0;
        if (VorluViewControllerOfferMessage(view_controller_.get(), window, message, wparam, lparam, &result))
            return result;
    }
    if (message == WM_FONTCHANGE && view_controller_)
        VorluEngineReloadSystemFonts(VorluViewControllerEngine(view_controller_.get()));
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void RegisterNativePlugins(VorluEngine *engine)
{
    struct NativePlugin
    {
        const char *name;
        void (*registerWith)(VorluRegistrar *);
    };
    const NativePlugin plugins[] = {
        {"vorlu.file_picker", VorluFilePickerRegister},
        {"vorlu.js_bridge", VorluJsBridgeRegister},
        {"vorlu.mpv", VorluMpvRegister},
        {"vorlu.mpv_video", VorluMpvVideoRegister},
        {"vorlu.brightness", VorluBrightnessRegister},
        {"vorlu.url_launcher", VorluUrlLauncherRegister},
    };
    for (const NativePlugin &plugin : plugins)
        plugin.registerWith(VorluEngineRegistrar(engine, plugin.name));
}

} // namespace vorlu::host
