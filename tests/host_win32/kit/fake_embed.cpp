// Stand-in for the engine's embedding (vorlu_embed.dll) that the host's tests run with. It logs,
// one fact a line, what the host asks of it and how the host's window looks at fixed moments,
// to the file named by VORLU_FAKE_LOG. Steered by environment variables:
//   VORLU_FAKE_FAIL         "engine" or "view": that one cannot be created
//   VORLU_FAKE_FRAME_MS     first frame this long after a forced redraw (default 20); only a
//                           forced redraw yields a frame
//   VORLU_FAKE_SEND         dpichanged | fontchange | activate | colorization, sent to the window
//                           after the first frame
//   VORLU_FAKE_LIGHT_THEME  AppsUseLightTheme is set to this just before "colorization"
//   VORLU_FAKE_CLAIM        "fontchange": the engine handles WM_FONTCHANGE itself
//   VORLU_FAKE_CLOSE        "1": WM_CLOSE is posted to the window after the first frame
// Main thread only, like the real one.
#define VORLU_EMBED_BUILDING
#include "fake_kit.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <objbase.h>
#include <objidl.h>
#include <shellscalingapi.h>
#include <string>
#include <vector>

// Answers the embedding's C functions with plain windows and timers, and turns each request into
// log lines that a test can read back. The first VorluMonitorDpi or VorluEngineCreate call also
// installs recorders for window shows, title-bar attributes and the end of COM. An engine passes
// from VorluEngineCreate into a controller, which then owns it together with the view. A forced
// redraw starts two timers on the view window; ViewProcedure answers them by running the pending
// frame callback, logging the window's state around it and sending the steered messages. All of
// this finds the live controller through g_controller.
struct VorluRegistrar
{
    std::string name;
};

struct VorluEngine
{
    // Held by pointer, so the registrars already handed out stay valid when the vector grows.
    std::vector<std::unique_ptr<VorluRegistrar>> registrars;
    // Null while no callback is pending; each one set is called at most once.
    VorluFrameCallback frameCallback = nullptr;
    void *frameUserData = nullptr;
};

struct VorluView
{
    HWND window = nullptr;
};

struct VorluViewController
{
    std::unique_ptr<VorluEngine> engine;
    // Stays empty when the view could not be created, which is how the host learns of the failure.
    std::unique_ptr<VorluView> view;
    // Hidden popup that serves as the view's parent until the host moves the view into its own
    // window.
    HWND holder = nullptr;
    // Whether the size asked for at creation equalled the host's client area. It is never updated,
    // so a later resize cannot turn a wrong first size into a passing "fill".
    bool sizedToClient = false;
};

namespace {

constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kSecondTimer = 2;
constexpr const wchar_t kViewClass[] = L"VorluFakeView";
// Must equal the class name the host registers; otherwise its window is not found and the log says
// "root ... none".
constexpr const wchar_t kHostClass[] = L"HOST_RUNNER_WIN32_WINDOW";

std::string Utf8(const wchar_t *text)
{
    if (!text)
        return {};
    // With length -1 the size includes the terminating zero: "ab" gives 3 and a string of 2. A
    // size of 0 is a failure and 1 an empty text.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring Env(const wchar_t *name)
{
    wchar_t buffer[1024];
    const DWORD length = ::GetEnvironmentVariableW(name, buffer, 1024);
    // Unset, empty and too long all give an empty string. For a value that does not fit, the call
    // returns the size needed, which is at least 1024 here.
    if (length == 0 || length >= 1024)
        return {};
    return std::wstring(buffer, length);
}

void Log(const std::string &line)
{
    const std::wstring path = Env(L"VORLU_FAKE_LOG");
    if (path.empty())
        return;
    // Append access puts each line at the current end, and OPEN_ALWAYS keeps what is there. The
    // file is closed again after each line, so the log is complete up to the last event even if
    // the process dies.
    HANDLE file = ::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
}

// Keeps an argument on one log line whatever it contains: a line feed becomes "0a".
std::string Hex(const char *bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char *c = bytes; *c; ++c) {
        // Without the cast, bytes from 0x80 up could be negative and index outside the digits.
        const auto b = static_cast<unsigned char>(*c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Number(long value)
{
    return std::to_string(value);
}

// Writes left, top, width and height: the edges 100, 60, 1300, 860 become "100 60 1200 800".
std::string Rect(const RECT &r)
{
    return Number(r.left) + " " + Number(r.top) + " " + Number(r.right - r.left) + " "
           + Number(r.bottom - r.top);
}

// The host's top-level window on this thread, hidden or not.
HWND HostWindowOfThread()
{
    HWND found = nullptr;
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM out) -> BOOL {
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (std::wcscmp(name, kHostClass) != 0)
                return TRUE;
            *reinterpret_cast<HWND *>(out) = window;
            // Stops at the first match. The enumeration's own result is not needed, since found
            // stays null when nothing matched.
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The controller created last, not owned here. VorluViewControllerRelease clears it before the
// delete, so neither a timer nor LogState can reach a freed controller.
VorluViewController *g_controller = nullptr;

void LogState(const char *when)
{
    HWND root = HostWindowOfThread();
    if (!root) {
        Log(std::string("root ") + when + " none");
        return;
    }
    RECT frame{};
    ::GetWindowRect(root, &frame);
    Log(std::string("root ") + when + " " + Rect(frame));
    Log(std::string("visible ") + when + " " + (::IsWindowVisible(root) ? "1" : "0"));
    if (g_controller && g_controller->view) {
        HWND view = g_controller->view->window;
        RECT client{};
        ::GetClientRect(root, &client);
        // Read in screen coordinates, then mapped into the root's client area so that it can be
        // compared with client, whose origin is 0, 0.
        RECT child{};
        ::GetWindowRect(view, &child);
        ::MapWindowPoints(HWND_DESKTOP, root, reinterpret_cast<POINT *>(&child), 2);
        // "fill 1" needs all three: the host has made the view its child, the view covers the
        // client area exactly, and it was created at that size.
        const bool fills = ::GetParent(view) == root && std::memcmp(&client, &child, sizeof client) == 0
                           && g_controller->sizedToClient;
        Log(std::string("fill ") + when + " " + (fills ? "1" : "0"));
    }
}

std::string FocusName(HWND root)
{
    HWND focus = ::GetFocus();
    if (!focus)
        return "none";
    if (g_controller && g_controller->view && focus == g_controller->view->window)
        return "child";
    return focus == root ? "root" : "other";
}

// Sent messages return only after the host has handled them, so a line logged right after one
// shows the host's reaction.
void AfterFirstFrame()
{
    HWND root = HostWindowOfThread();
    if (!root)
        return;
    const std::wstring send = Env(L"VORLU_FAKE_SEND");
    if (send == L"dpichanged") {
        // 1200 x 800 at (100, 60), with 144 dpi, which is 150 % of 96. A host that adopts the
        // suggestion is logged as "root dpichanged 100 60 1200 800".
        RECT suggested{100, 60, 1300, 860};
        ::SendMessageW(root, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        LogState("dpichanged");
    } else if (send == L"fontchange") {
        ::SendMessageW(root, WM_FONTCHANGE, 0, 0);
    } else if (send == L"activate") {
        ::SetFocus(nullptr);
        // Focus has just been taken away, so this should read "none" and the line after activation
        // shows what the host did.
        Log("focus before " + FocusName(root));
        ::SendMessageW(root, WM_ACTIVATE, WA_ACTIVE, 0);
        Log("focus after " + FocusName(root));
    } else if (send == L"colorization") {
        // The registry value is written before the message, so a host that reads the theme again
        // on it finds the new one.
        const std::wstring light = Env(L"VORLU_FAKE_LIGHT_THEME");
        if (!light.empty()) {
            const DWORD value = static_cast<DWORD>(std::wcstoul(light.c_str(), nullptr, 10));
            ::RegSetKeyValueW(HKEY_CURRENT_USER,
                              L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                              L"AppsUseLightTheme", REG_DWORD, &value, sizeof value);
            Log("theme light " + Number(static_cast<long>(value)));
        }
        ::SendMessageW(root, WM_DWMCOLORIZATIONCOLORCHANGED, 0, 0);
    }
    // Posted, not sent: the close waits for the message loop, so the host does not tear the
    // controller down while ViewProcedure is still using it.
    if (Env(L"VORLU_FAKE_CLOSE") == L"1")
        ::PostMessageW(root, WM_CLOSE, 0, 0);
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // The holder shares this procedure, and messages arrive before g_controller is set, so only
    // timers of the current view are handled. Killing the timer first makes it fire once.
    if (message == WM_TIMER && g_controller && g_controller->view && g_controller->view->window == window) {
        ::KillTimer(window, wparam);
        if (wparam == kSecondTimer) {
            LogState("1s");
        } else if (wparam == kFrameTimer) {
            LogState("before-frame");
            VorluEngine *engine = g_controller->engine.get();
            if (VorluFrameCallback callback = engine->frameCallback) {
                // Cleared before the call, so the callback may register a successor without having
                // it wiped out afterwards.
                engine->frameCallback = nullptr;
                callback(engine->frameUserData);
            }
            // Compared with "before-frame", this shows whether the callback made the window
            // visible.
            LogState("after-frame");
            AfterFirstFrame();
        }
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

// Notes when the host shows its window, whatever the path: every show of a window of this
// thread passes through here synchronously.
LRESULT CALLBACK ShowHook(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HC_ACTION) {
        const auto *call = reinterpret_cast<const CWPSTRUCT *>(lparam);
        // A non-zero wParam means shown, not hidden. The comparison leaves out the view, the
        // holder and other windows of the thread.
        if (call->message == WM_SHOWWINDOW && call->wParam && call->hwnd == HostWindowOfThread())
            Log("shown");
    }
    return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// Records the host's title-bar theme calls by taking the place of DwmSetWindowAttribute in the
// program's import table.
using DwmSetter = HRESULT(WINAPI *)(HWND, DWORD, LPCVOID, DWORD);
DwmSetter g_realDwmSetter = nullptr;

HRESULT WINAPI RecordingDwmSetter(HWND window, DWORD attribute, LPCVOID value, DWORD size)
{
    // (Appended piecewise: g++ 12 warns falsely about "literal" + std::string here.)
    std::string line = "dwm ";
    line += Number(static_cast<long>(attribute));
    // Only values of four bytes are written out: attribute 20 set to 1 gives "dwm 20 1". For other
    // sizes the line holds just the attribute.
    if (size == sizeof(DWORD)) {
        line += ' ';
        line += Number(static_cast<long>(*static_cast<const DWORD *>(value)));
    }
    Log(line);
    // Passes the call on, so the host gets the real result.
    return g_realDwmSetter ? g_realDwmSetter(window, attribute, value, size) : S_OK;
}

void HookDwmSetter()
{
    // The module of the executable, not of this library. Only calls through its import table are
    // seen; a pointer fetched with GetProcAddress would bypass the hook.
    auto *base = reinterpret_cast<BYTE *>(::GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return;
    for (auto *entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         entry->Name; ++entry) {
        // Compared without regard to case, as import tables spell library names in different ways.
        if (_stricmp(reinterpret_cast<const char *>(base + entry->Name), "dwmapi.dll") != 0)
            continue;
        const DWORD namesAt = entry->OriginalFirstThunk ? entry->OriginalFirstThunk : entry->FirstThunk;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(base + namesAt);
        // Two parallel arrays: names says which function is meant, and the slot at the same index
        // holds the address the loader filled in.
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto *byName
                = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), "DwmSetWindowAttribute") != 0)
                continue;
            // The table may be read-only, so the page is made writable for the swap and its old
            // protection put back afterwards.
            DWORD protection = 0;
            ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &protection);
            // The real address is saved before the slot changes, because RecordingDwmSetter
            // forwards to it.
            g_realDwmSetter = reinterpret_cast<DwmSetter>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(&RecordingDwmSetter);
            ::VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            Log("hook dwm ok");
            return;
        }
    }
    Log("hook dwm missing");
}

// Notes when the host gives up its COM apartment.
class UninitializeSpy final : public IInitializeSpy
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **object) override
    {
        if (iid == IID_IUnknown || iid == IID_IInitializeSpy) {
            *object = static_cast<IInitializeSpy *>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts are enough, since g_spy is a global object that no release may delete.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
    // COM returns this value to the caller of CoInitializeEx, so the original result must go
    // through unchanged.
    HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT result, DWORD, DWORD) override { return result; }
    HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD remaining) override
    {
        // Nested uninitialize calls leave a count above zero; only the one that ends the apartment
        // is logged.
        if (remaining == 0)
            Log("com uninitialized");
        return S_OK;
    }
};

UninitializeSpy g_spy;

void FirstCall()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Initializing again reveals the thread's state: S_FALSE means already single-threaded,
    // RPC_E_CHANGED_MODE multithreaded, and S_OK that COM was not initialized.
    const HRESULT probe = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    Log(probe == S_FALSE ? "com sta" : probe == RPC_E_CHANGED_MODE ? "com mta" : "com none");
    // S_FALSE also adds a reference and must be balanced; the changed-mode failure adds none.
    if (SUCCEEDED(probe))
        ::CoUninitialize();
    ULARGE_INTEGER cookie{};
    // Registered after the probe, so the probe's own CoUninitialize cannot be logged as the
    // host's.
    if (FAILED(::CoRegisterInitializeSpy(&g_spy, &cookie)))
        Log("com spy failed");
    ::SetWindowsHookExW(WH_CALLWNDPROC, ShowHook, nullptr, ::GetCurrentThreadId());
    HookDwmSetter();
}

void RegisterViewClass()
{
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = ViewProcedure;
    // The windows are created with this same module handle, which is how the class name is
    // resolved.
    viewClass.hInstance = ::GetModuleHandleW(nullptr);
    viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    viewClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    viewClass.lpszClassName = kViewClass;
    // Stays false after a failure, so the next view tries again.
    registered = ::RegisterClassW(&viewClass) != 0;
}

} // namespace

extern "C" {

UINT VorluMonitorDpi(HMONITOR monitor)
{
    FirstCall();
    // 96 stays in place if the query fails.
    UINT dpiX = 96;
    UINT dpiY = 96;
    ::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    ::GetMonitorInfoW(monitor, &info);
    Log("monitor " + Rect(info.rcMonitor) + " dpi " + Number(static_cast<long>(dpiX)));
    return dpiX;
}

VorluEngine *VorluEngineCreate(const VorluEngineProject *project)
{
    FirstCall();
    Log("project assets " + Utf8(project->assets_path));
    Log("project icu " + Utf8(project->icu_data_path));
    Log("project app " + Utf8(project->app_library_path));
    // A null and an empty entry point are logged alike.
    Log(std::string("project entrypoint ")
        + (project->entrypoint && *project->entrypoint ? project->entrypoint : "(default)"));
    Log("args " + Number(project->entrypoint_argc));
    for (int i = 0; i < project->entrypoint_argc; ++i)
        Log("arg " + Hex(project->entrypoint_argv[i]));
    if (Env(L"VORLU_FAKE_FAIL") == L"engine") {
        Log("engine failed");
        return nullptr;
    }
    // The caller owns the engine until it passes it to VorluViewControllerCreate.
    return new VorluEngine;
}

VorluViewController *VorluViewControllerCreate(int width, int height, VorluEngine *engine)
{
    if (!engine)
        return nullptr;
    auto controller = std::make_unique<VorluViewController>();
    // From here on the controller owns the engine, even if creating the view fails.
    controller->engine.reset(engine);
    Log("view " + Number(width) + " " + Number(height));
    if (HWND root = HostWindowOfThread()) {
        RECT client{};
        ::GetClientRect(root, &client);
        controller->sizedToClient = client.right == width && client.bottom == height;
    }
    if (Env(L"VORLU_FAKE_FAIL") == L"view") {
        Log("view failed");
        // The failure is a controller without a view, not a null pointer, so the host still has
        // something to release and that release is logged.
        g_controller = controller.get();
        return controller.release();
    }
    RegisterViewClass();
    HINSTANCE module = ::GetModuleHandleW(nullptr);
    // Created without WS_VISIBLE, so the view inside it cannot be seen either, although it has the
    // visible style, until the host gives it another parent.
    controller->holder = ::CreateWindowExW(0, kViewClass, L"", WS_POPUP, 0, 0, width, height, nullptr,
                                           nullptr, module, nullptr);
    HWND view = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                                  height, controller->holder, nullptr, module, nullptr);
    if (view) {
        controller->view = std::make_unique<VorluView>();
        controller->view->window = view;
    }
    g_controller = controller.get();
    return controller.release();
}

VorluEngine *VorluViewControllerEngine(VorluViewController *controller)
{
    return controller->engine.get();
}

VorluView *VorluViewControllerView(VorluViewController *controller)
{
    return controller->view.get();
}

void VorluViewControllerRelease(VorluViewController *controller)
{
    if (!controller)
        return;
    // Logged first, while the windows still exist and g_controller still points here.
    LogState("release");
    if (controller->view)
        ::DestroyWindow(controller->view->window);
    // Needs its own call: once the host has moved the view out, destroying one no longer destroys
    // the other.
    if (controller->holder)
        ::DestroyWindow(controller->holder);
    if (g_controller == controller)
        g_controller = nullptr;
    delete controller;
    Log("released");
}

void VorluViewControllerForceRedraw(VorluViewController *controller)
{
    LogState("redraw");
    if (!controller->view)
        return;
    const std::wstring delay = Env(L"VORLU_FAKE_FRAME_MS");
    // Both timers start together. With a delay of 3000 the "1s" lines come before "before-frame",
    // which shows what the host does when the first frame is late.
    const UINT frameMs = delay.empty() ? 20u : static_cast<UINT>(std::wcstoul(delay.c_str(), nullptr, 10));
    ::SetTimer(controller->view->window, kFrameTimer, frameMs, nullptr);
    ::SetTimer(controller->view->window, kSecondTimer, 1000, nullptr);
}

BOOL VorluViewControllerOfferMessage(VorluViewController *, HWND, UINT message, WPARAM, LPARAM,
                                     LRESULT *result)
{
    // TRUE tells the host that the message is dealt with and that result holds the answer; on
    // FALSE result is left untouched.
    if (message == WM_FONTCHANGE && Env(L"VORLU_FAKE_CLAIM") == L"fontchange") {
        Log("claimed fontchange");
        *result = 0;
        return TRUE;
    }
    return FALSE;
}

HWND VorluViewWindow(VorluView *view)
{
    return view->window;
}

VorluRegistrar *VorluEngineRegistrar(VorluEngine *engine, const char *name)
{
    Log(std::string("registrar ") + name);
    // Asking twice for the same name gives two registrars. The engine owns them, so the returned
    // pointer is valid only as long as the engine.
    engine->registrars.push_back(std::make_unique<VorluRegistrar>(VorluRegistrar{name}));
    return engine->registrars.back().get();
}

void VorluEngineSetNextFrameCallback(VorluEngine *engine, VorluFrameCallback callback, void *userData)
{
    Log("frame callback set");
    // Replaces a callback still pending. It is merely stored here and runs when the frame timer of
    // a forced redraw fires.
    engine->frameCallback = callback;
    engine->frameUserData = userData;
}

void VorluEngineReloadSystemFonts(VorluEngine *)
{
    Log("fonts reloaded");
}

void VorluResyncOutputStreams(void)
{
    Log("streams resynced");
}

// Lets a caller add its own lines to the same log, in order with those written here.
void VorluTestLog(const char *line)
{
    Log(line);
}

const char *VorluTestRegistrarName(VorluRegistrar *registrar)
{
    // The text belongs to the registrar and must not be used after the engine is gone.
    return registrar->name.c_str();
}

} // extern "C"
