/*
 * Converts UTF-16 text to UTF-8 and applies that to the process's command line, one argument at a
 * time.
 */
#include "text_utils.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <shellapi.h>

namespace vorlu::host {

namespace {

// CommandLineToArgvW returns the list and its texts as one block, so a single LocalFree releases
// both.
struct LocalFreeDeleter
{
    void operator()(wchar_t **argv) const { ::LocalFree(argv); }
};

} // namespace

std::string WideToUtf8(const wchar_t *text)
{
    if (!text)
        return {};
    // With -1 the size counts the closing zero: a lone "é" gives 3, so length is 2. Invalid text
    // gives 0 here.
    const int size
        = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size == 0)
        return {};
    const int length = size - 1;
    if (length == 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    const int converted
        = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, static_cast<int>(std::wcslen(text)),
                                utf8.data(), length, nullptr, nullptr);
    if (converted == 0)
        return {};
    return utf8;
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    int count = 0;
    std::unique_ptr<wchar_t *[], LocalFreeDeleter> argv(::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    // The first entry is the program path.
    for (int i = 1; i < count; ++i)
        arguments.push_back(WideToUtf8(argv[i]));
    return arguments;
}

} // namespace vorlu::host
