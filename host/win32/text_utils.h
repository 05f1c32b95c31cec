// Text and command-line helpers of the Windows host.
#pragma once

#include <string>
#include <vector>

namespace vorlu::host {

// UTF-8 form of a zero-terminated UTF-16 text; "" for none, for an empty text and for a text
// that is not valid UTF-16 (an unpaired surrogate, for example).
std::string WideToUtf8(const wchar_t *text);

// The process's command-line arguments without the program path, as UTF-8; an argument that is
// not valid UTF-16 keeps its place as "". Empty when the command line cannot be split.
std::vector<std::string> CommandLineArgumentsUtf8();

} // namespace vorlu::host
