// vorlutv.exe: opens the client's window, hosts the engine in it and runs the message loop.
#include "embedding.h"
#include "engine_project.h"
#include "host_window.h"
#include "text_utils.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>
#include <objbase.h>

namespace {

// A console of the process's own, with standard output and error pointed at it.
void OpenDebugConsole()
{
    if (!::AllocConsole())
        return;
    if (!std::freopen("CONOUT$", "w", stdout))
        _dup2(_fileno(stdout), 1);
    if (!std::freopen("CONOUT$", "w", stderr))
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    VorluResyncOutputStreams();
}

int RunHost()
{
    using namespace vorlu::host;
    const std::wstring folder = ProgramFolder();
    if (folder.empty())
        return 1;
    EngineProject project = MakeEngineProject(folder + L"\\data");
    project.entrypointArguments = CommandLineArgumentsUtf8();

    HostWindow window(project);
    if (!window.OpenWindow(L"vorlutv", {10, 10}, {1280, 720}))
        return 1;
    window.SetQuitOnWindowClose(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t *, int)
{
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        OpenDebugConsole();

    // The plug-ins and the engine use COM on this thread.
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The window object, and with it the engine, is gone before COM is, on every path.
    const int exitCode = RunHost();
    if (SUCCEEDED(com))
        ::CoUninitialize();
    return exitCode;
}
