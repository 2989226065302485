// The window host lives in a module of its own (libskelvane-sdl.so, linked with SDL2), opened
// the first time a window is: a headless run starts without SDL2 and the X11, Wayland and
// sound libraries it needs. The module calls back into the program, which exports its
// symbols for it.
#include "w32/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace host {

namespace {

// Beside the program first, where the build puts it; then where this build made it.
std::vector<std::string> module_paths()
{
    std::vector<std::string> paths;
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string exe(self, size_t(n));
        size_t slash = exe.rfind('/');
        if (slash != std::string::npos)
            paths.push_back(exe.substr(0, slash + 1) + W32_WINDOW_MODULE_NAME);
    }
#ifdef W32_WINDOW_MODULE_PATH
    paths.push_back(W32_WINDOW_MODULE_PATH);
#endif
    return paths;
}

}

std::unique_ptr<Host> make_sdl(std::string& error)
{
#ifndef W32_WINDOW_MODULE_NAME
    error = "this build has no SDL2";
    return nullptr;
#else
    std::string tried;
    for (const std::string& path : module_paths()) {
        if (access(path.c_str(), F_OK) != 0)
            continue;
        // Kept open for the rest of the run: the host it makes is used until the end.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = dlerror();
            error = "the window host " + path + " cannot be loaded: " + (why ? why : "?");
            return nullptr;
        }
        using Open = Host* (*)(std::string*);
        auto open = reinterpret_cast<Open>(dlsym(module, "w32_open_window_host"));
        if (!open) {
            error = "the window host " + path + " has no entry point";
            return nullptr;
        }
        return std::unique_ptr<Host>(open(&error));
    }
    error = "the window host " W32_WINDOW_MODULE_NAME " is not beside the program";
    return nullptr;
#endif
}

}
