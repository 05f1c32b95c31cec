/*
 * Finds the running executable's folder through /proc and opens the application library at a fixed
 * path below it. An unknown folder travels as an empty string, which the loader turns into an
 * error text.
 */
#include "app_loader.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace vorlu::host {

std::string executableDir()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    std::string path(buf, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    // "/opt/tv/app" gives "/opt/tv".
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

AppMain loadApplication(const std::string &dir, std::string &error)
{
    // A relative folder would make dlopen depend on the working directory.
    if (dir.empty() || dir.front() != '/') {
        error = "cannot locate the program's folder";
        return nullptr;
    }
    const std::string path = dir + "/data/libapp.so";
    // RTLD_NOW makes an unresolved symbol fail here, not in mid-run.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *why = dlerror();
        error = why ? why : "cannot load " + path;
        return nullptr;
    }
    auto entry = reinterpret_cast<AppMain>(dlsym(handle, "vorlu_app_main"));
    if (!entry)
        error = "entry point missing in " + path;
    return entry;
}

} // namespace vorlu::host
