// Locates and loads the application library from the data/ folder beside the program.
// Only the program's own folder is searched, never the working directory or the library path.
#pragma once

#include <string>

namespace vorlu::host {

using AppMain = int (*)(int, char **);

// Folder of the running executable, without a trailing separator; empty when unknown.
std::string executableDir();

// Loads <dir>/data/<library> and resolves the entry point; on failure fills `error`.
AppMain loadApplication(const std::string &dir, std::string &error);

} // namespace vorlu::host
