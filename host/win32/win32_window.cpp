/*
 * Registers a window class, opens one top-level window per object and routes its messages back to
 * that object. The object's address travels through CreateWindowExW into the window's user data,
 * where WindowProcedure finds it for later messages and calls the virtual HandleMessage.
 * Subclasses join in through OnOpened, after creation, and OnClosing, before the window is gone. A
 * process-wide count of objects decides when the class is unregistered.
 */
#include "win32_window.h"

#include "embedding.h"
#include "resource.h"
#include "system_theme.h"

namespace vorlu::host {

namespace {

constexpr const wchar_t kWindowClassName[] = L"HOST_RUNNER_WIN32_WINDOW";

// Cuts off the fraction: 10 at a scale of 1.25 gives 12.
int Scale(unsigned int value, double scale)
{
    return static_cast<int>(value * scale);
}

// Scales the title bar and borders with the DPI where the system offers it (Windows 10 1607+).
void EnableNonClientScaling(HWND window)
{
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI *)(HWND);
    if (FARPROC found = ::GetProcAddress(user32, "EnableNonClientDpiScaling")) {
        auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(reinterpret_cast<void (*)()>(found));
        enable(window);
    }
    ::FreeLibrary(user32);
}

// One per process: whether the window class is registered.
class WindowClassRegistrar
{
public:
    static WindowClassRegistrar &Instance()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t *WindowClass()
    {
        if (!class_registered_) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = Win32Window::WindowProcedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            // Without a background brush the system does not erase the client area; painting it is
            // left to the child.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            ::RegisterClassW(&windowClass);
            class_registered_ = true;
        }
        return kWindowClassName;
    }

    void UnregisterWindowClass()
    {
        ::UnregisterClassW(kWindowClassName, nullptr);
        class_registered_ = false;
    }

private:
    WindowClassRegistrar() = default;
    bool class_registered_ = false;
};

} // namespace

// Counts Win32Window objects, whether or not their window is open.
int Win32Window::live_windows_ = 0;

Win32Window::Win32Window()
{
    ++live_windows_;
}

// The count drops first, so that CloseWindow sees 0 for the last object and unregisters the class.
Win32Window::~Win32Window()
{
    --live_windows_;
    CloseWindow();
}

bool Win32Window::OpenWindow(const std::wstring &title, const Point &origin, const Size &size)
{
    CloseWindow();

    const wchar_t *windowClass = WindowClassRegistrar::Instance().WindowClass();

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // At 144 DPI the scale is 1.5, so 1280 by 720 becomes 1920 by 1080 and an origin of 10 becomes
    // 15.
    const double scale = VorluMonitorDpi(monitor) / 96.0;

    HWND window
        = ::CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, Scale(origin.x, scale),
                            Scale(origin.y, scale), Scale(size.width, scale), Scale(size.height, scale),
                            nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    ApplySystemTheme(window);
    return OnOpened();
}

void Win32Window::CloseWindow()
{
    OnClosing();
    // DestroyWindow sends WM_DESTROY before it returns, and that handler calls CloseWindow again;
    // the nested call finds the handle already null and does not destroy twice.
    if (window_handle_) {
        ::DestroyWindow(window_handle_);
        window_handle_ = nullptr;
    }
    if (live_windows_ == 0)
        WindowClassRegistrar::Instance().UnregisterWindowClass();
}

RECT Win32Window::ClientRect() const
{
    RECT frame{};
    ::GetClientRect(window_handle_, &frame);
    return frame;
}

void Win32Window::AdoptChild(HWND content)
{
    child_content_ = content;
    ::SetParent(content, window_handle_);
    const RECT frame = ClientRect();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(content);
}

void Win32Window::SetQuitOnWindowClose(bool quitOnClose)
{
    quit_on_close_ = quitOnClose;
}

bool Win32Window::ShowNow()
{
    // ShowWindow reports whether the window was visible before, not success: the first call
    // returns false.
    return ::ShowWindow(window_handle_, SW_SHOWNORMAL);
}

Win32Window *Win32Window::FromHandle(HWND window)
{
    return reinterpret_cast<Win32Window *>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    // This message carries the object's address. Messages before it find no user data and go to
    // DefWindowProcW. Storing the handle here lets the object use it before CreateWindowExW
    // returns.
    if (message == WM_NCCREATE) {
        const auto *create = reinterpret_cast<const CREATESTRUCTW *>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        EnableNonClientScaling(window);
        static_cast<Win32Window *>(create->lpCreateParams)->window_handle_ = window;
    } else if (Win32Window *that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_DESTROY:
        // Cleared before CloseWindow, which would otherwise call DestroyWindow on a window already
        // being destroyed.
        window_handle_ = nullptr;
        CloseWindow();
        if (quit_on_close_)
            ::PostQuitMessage(0);
        return 0;

    // The system proposes a rectangle for the new DPI; a change of size then brings WM_SIZE, which
    // resizes the child.
    case WM_DPICHANGED: {
        const auto *suggested = reinterpret_cast<const RECT *>(lparam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        if (child_content_) {
            const RECT frame = ClientRect();
            ::MoveWindow(child_content_, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, TRUE);
        }
        return 0;

    // The frame gets the activation, but keyboard input belongs to the child.
    case WM_ACTIVATE:
        if (child_content_)
            ::SetFocus(child_content_);
        return 0;

    // Serves as the cue to read the theme setting again.
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        ApplySystemTheme(window);
        return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

bool Win32Window::OnOpened()
{
    return true;
}

void Win32Window::OnClosing() {}

} // namespace vorlu::host
