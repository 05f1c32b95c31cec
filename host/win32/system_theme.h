// Title-bar theme of the host's window, following the user's app theme.
#pragma once

#include <windows.h>

namespace vorlu::host {

// DWMWA_USE_IMMERSIVE_DARK_MODE; Debian's mingw-w64 headers do not declare it, and no #ifndef
// can test for an enumerator.
inline constexpr DWORD kDwmUseImmersiveDarkMode = 20;

using DwmAttributeSetter = HRESULT(WINAPI *)(HWND window, DWORD attribute, LPCVOID value, DWORD size);

// Dark title bar exactly when the user's AppsUseLightTheme is 0, light when it is another
// value; nothing is set when the value cannot be read, so the system default stays.
void ApplySystemTheme(HWND window, DwmAttributeSetter setAttribute);
void ApplySystemTheme(HWND window);

} // namespace vorlu::host
