// What the host hands the engine: the data folder beside the program and the arguments.
#pragma once

#include <string>
#include <vector>

namespace vorlu::host {

struct EngineProject
{
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appLibraryPath;
    std::string entrypoint; // empty: the application's default entry point
    std::vector<std::string> entrypointArguments;
};

// Folder of the running program from its module path, without a trailing separator; empty when
// it cannot be read. The working directory never takes part: a library planted there is not loaded.
std::wstring ProgramFolder();

// The project of the data folder: its assets, ICU data and application library.
EngineProject MakeEngineProject(const std::wstring &dataFolder);

} // namespace vorlu::host
