// The window that hosts the engine: creates the engine and its view when opened, offers every
// message to the engine first and shows itself once the first frame is ready.
#pragma once

#include "embedding.h"
#include "engine_project.h"
#include "win32_window.h"

#include <memory>

namespace vorlu::host {

class HostWindow : public Win32Window
{
public:
    explicit HostWindow(const EngineProject &project);
    ~HostWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool OnOpened() override;
    void OnClosing() override;

private:
    struct ControllerRelease
    {
        void operator()(VorluViewController *controller) const { VorluViewControllerRelease(controller); }
    };

    EngineProject project_;
    std::unique_ptr<VorluViewController, ControllerRelease> view_controller_;
};

// Attaches the six native plug-ins to the engine, in their fixed order.
void RegisterNativePlugins(VorluEngine *engine);

} // namespace vorlu::host
