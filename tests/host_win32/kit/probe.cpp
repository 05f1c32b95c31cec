// probe.exe: the host's own helpers and resources, printed one fact a line.
//   probe utf8 <text...>     WideToUtf8 of each text (escapes of escapes.h), as hex
//   probe theme              the title-bar call ApplySystemTheme makes, through a recording setter
//   probe version <program>  the version resource
//   probe icon <program>     the images of icon group 101
//   probe manifest <program> the application manifest
#include "escapes.h"
#include "system_theme.h"
#include "text_utils.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Goes to the output handle through WriteFile, so no text-mode translation turns "\n" into "\r\n".
// A test that splits the output at "\n" and compares whole lines would otherwise find a stray "\r"
// at each end.
void Print(const std::string &line)
{
    const std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
                nullptr);
}

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        // char may be signed: 0xd8 would then be negative and the shift would index before digits.
        // As an unsigned byte it gives 13 and 8, so "d8".
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string Version(DWORD high, DWORD low)
{
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "."
           + std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

std::string Hex4(unsigned value)
{
    // The mask keeps the value to four digits, which fit with the terminator; 0x4e4 prints as
    // "04e4".
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value & 0xffff);
    return text;
}

// Returns 1 when the version block is absent or unreadable. A single string that is absent is
// printed as "(missing)" and still returns 0.
int PrintVersion(const wchar_t *program)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program, &ignored);
    if (size == 0) {
        Print("version none");
        return 1;
    }
    std::string data(size, '\0');
    if (!::GetFileVersionInfoW(program, 0, size, data.data()))
        return 1;
    // VerQueryValueW points this into data and copies nothing, so data has to stay alive and
    // unresized while value is read.
    void *value = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
        Print("fixed file " + Version(fixed->dwFileVersionMS, fixed->dwFileVersionLS));
        Print("fixed product " + Version(fixed->dwProductVersionMS, fixed->dwProductVersionLS));
    }
    // Four bytes are one language and code page pair; further pairs, if there are some, are not
    // printed.
    if (::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length) && length >= 4) {
        const auto *pair = static_cast<const WORD *>(value);
        Print("translation " + Hex4(pair[0]) + " " + Hex4(pair[1]));
    }
    for (const wchar_t *key : {L"CompanyName", L"FileDescription", L"FileVersion", L"InternalName",
                               L"LegalCopyright", L"OriginalFilename", L"ProductName", L"ProductVersion"}) {
        // The table name is fixed and not built from the translation printed above, so strings
        // stored under another language or code page come out as "(missing)".
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904E4\\") + key;
        std::string text = "(missing)";
        if (::VerQueryValueW(data.data(), path.c_str(), &value, &length))
            text = vorlu::host::WideToUtf8(static_cast<const wchar_t *>(value));
        Print(vorlu::host::WideToUtf8(key) + " " + text);
    }
    return 0;
}

#pragma pack(push, 2)
struct IconGroupHeader
{
    WORD reserved;
    WORD type;
    WORD count;
};
// An entry takes 14 bytes in the resource. Without the 2-byte packing the DWORD would round it up
// to 16, and each entry after the first would be read from the wrong offset.
struct IconGroupEntry
{
    BYTE width;
    BYTE height;
    BYTE colours;
    BYTE reserved;
    WORD planes;
    WORD bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

// Maps the program as data: none of its code runs and its imports are not loaded, so its resources
// can be read without starting it.
HMODULE LoadImageResources(const wchar_t *program)
{
    return ::LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

int PrintIcon(const wchar_t *program)
{
    HMODULE module = LoadImageResources(program);
    HRSRC found = module ? ::FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON) : nullptr;
    if (!found) {
        Print("icon none");
        return 1;
    }
    const auto *header = static_cast<const IconGroupHeader *>(::LockResource(::LoadResource(module, found)));
    const auto *entries = reinterpret_cast<const IconGroupEntry *>(header + 1);
    for (WORD i = 0; i < header->count; ++i) {
        const IconGroupEntry &entry = entries[i];
        // The group only lists its images by id; each image is an RT_ICON resource of its own. An
        // id with no such resource gets " missing" after its line.
        const bool image = ::FindResourceW(module, MAKEINTRESOURCEW(entry.id), RT_ICON) != nullptr;
        // One byte cannot hold 256, so the format stores that size as 0.
        Print("icon " + std::to_string(entry.width ? entry.width : 256) + " "
              + std::to_string(entry.height ? entry.height : 256) + " " + std::to_string(entry.bitCount)
              + (image ? "" : " missing"));
    }
    ::FreeLibrary(module);
    return 0;
}

int PrintManifest(const wchar_t *program)
{
    HMODULE module = LoadImageResources(program);
    HRSRC found = module ? ::FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST) : nullptr;
    if (!found) {
        Print("manifest none");
        return 1;
    }
    const char *text = static_cast<const char *>(::LockResource(::LoadResource(module, found)));
    // The resource has no terminating NUL to rely on, so the length comes from SizeofResource.
    Print(std::string(text, ::SizeofResource(module, found)));
    ::FreeLibrary(module);
    return 0;
}

// Has the signature of the setter ApplySystemTheme takes. It prints attribute, value and size
// instead of changing a window, and reports success; value must point to at least a DWORD.
HRESULT WINAPI RecordDwmCall(HWND, DWORD attribute, LPCVOID value, DWORD size)
{
    Print("dwm " + std::to_string(attribute) + " " + std::to_string(*static_cast<const DWORD *>(value)) + " "
          + std::to_string(size));
    return S_OK;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"utf8") {
        for (int i = 2; i < argc; ++i) {
            const std::wstring text = DecodeEscapes(argv[i]);
            Print("utf8 " + Hex(vorlu::host::WideToUtf8(text.c_str())));
        }
        // Printed after the given texts, however many there are: the null pointer case, which
        // cannot be passed on a command line.
        Print("utf8 none " + Hex(vorlu::host::WideToUtf8(nullptr)));
        return 0;
    }
    if (command == L"theme") {
        vorlu::host::ApplySystemTheme(::GetDesktopWindow(), RecordDwmCall);
        Print("theme done");
        return 0;
    }
    if (argc > 2 && command == L"version")
        return PrintVersion(argv[2]);
    if (argc > 2 && command == L"icon")
        return PrintIcon(argv[2]);
    if (argc > 2 && command == L"manifest")
        return PrintManifest(argv[2]);
    // Also reached when version, icon or manifest comes without a program.
    Print("usage: probe utf8|theme|version|icon|manifest ...");
    return 2;
}
