// launcher.exe <working directory> <program> [argument...]: starts the program with
// CreateProcessW in that working directory, with the arguments (escapes of escapes.h decoded)
// quoted for CommandLineToArgvW, waits for it and exits with its exit code.
#include "escapes.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Quote(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped; elsewhere they are literal.
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    out += L'"';
    return out;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc < 3) {
        std::fputs("usage: launcher <working directory> <program> [argument...]\n", stderr);
        return 250;
    }
    const std::wstring directory = argv[1];
    const std::wstring program = argv[2];
    std::wstring commandLine = L"\"" + program + L"\"";
    for (int i = 3; i < argc; ++i)
        commandLine += L" " + Quote(DecodeEscapes(argv[i]));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          directory.c_str(), &startup, &process)) {
        std::fprintf(stderr, "launcher: CreateProcessW failed (%lu)\n", ::GetLastError());
        return 251;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 252;
    ::GetExitCodeProcess(process.hProcess, &exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(exitCode);
}
