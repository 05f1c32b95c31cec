/*
 * Finds the folder of the running program and, given a data folder, fills in the three engine
 * paths under it; the entry point and its arguments stay empty for the caller.
 */
#include "engine_project.h"

#include <windows.h>

namespace vorlu::host {

std::wstring ProgramFolder()
{
    std::wstring path(MAX_PATH, L'\0');
    // Long paths do not fit MAX_PATH: grow the buffer until the whole path is returned.
    constexpr size_t kLongestPath = 32768;
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        // A full buffer means a cut-off path, so only a shorter length is accepted. Sizes go 260,
        // 520 and so on up to 33280, the last one tried.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        if (path.size() >= kLongestPath)
            return {};
        path.resize(path.size() * 2);
    }
    const size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos)
        return {};
    return path.substr(0, separator);
}

EngineProject MakeEngineProject(const std::wstring &dataFolder)
{
    EngineProject project;
    project.assetsPath = dataFolder + L"\\assets";
    project.icuDataPath = dataFolder + L"\\icudtl.dat";
    project.appLibraryPath = dataFolder + L"\\app.so";
    return project;
}

} // namespace vorlu::host
