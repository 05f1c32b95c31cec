/*
 * Turns the user's registry setting for light apps into DWM's dark title-bar attribute. The setter
 * is a parameter, so the decision can run with another function than DwmSetWindowAttribute.
 */
#include "system_theme.h"

#include <dwmapi.h>

namespace vorlu::host {

void ApplySystemTheme(HWND window, DwmAttributeSetter setAttribute)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof lightTheme;
    const LSTATUS read = ::RegGetValueW(HKEY_CURRENT_USER,
                                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (read != ERROR_SUCCESS)
        return;
    // 0 gives TRUE, 1 gives FALSE.
    const BOOL dark = lightTheme == 0;
    setAttribute(window, kDwmUseImmersiveDarkMode, &dark, sizeof dark);
}

void ApplySystemTheme(HWND window)
{
    ApplySystemTheme(window, &::DwmSetWindowAttribute);
}

} // namespace vorlu::host
