// vorlutv: opens the client by loading the application library and handing it the arguments.
#include "app_loader.h"

#include <cstdio>

int main(int argc, char **argv)
{
    std::string error;
    const auto entry = vorlu::host::loadApplication(vorlu::host::executableDir(), error);
    if (!entry) {
        std::fprintf(stderr, "vorlutv: %s\n", error.c_str());
        return 1;
    }
    return entry(argc, argv);
}
