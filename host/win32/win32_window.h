// Top-level window of the host: a DPI-scaled, themed window whose messages reach the object
// that opened it. Main thread only; the object outlives its window.
#pragma once

#include <windows.h>

#include <string>

namespace vorlu::host {

class Win32Window
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window &) = delete;
    Win32Window &operator=(const Win32Window &) = delete;

    // Origin and size are in 96-DPI units, scaled by the DPI of the monitor nearest the origin.
    // The window starts hidden. False when it cannot be created or OnOpened refuses.
    bool OpenWindow(const std::wstring &title, const Point &origin, const Size &size);
    void CloseWindow();
    RECT ClientRect() const;
    // Makes content the child that fills the client area and receives the focus.
    void AdoptChild(HWND content);
    void SetQuitOnWindowClose(bool quitOnClose);
    bool ShowNow();

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnOpened();
    virtual void OnClosing();

private:
    static Win32Window *FromHandle(HWND window);

    bool quit_on_close_ = false;
    HWND window_handle_ = nullptr;
    HWND child_content_ = nullptr;

    static int live_windows_;
};

} // namespace vorlu::host
