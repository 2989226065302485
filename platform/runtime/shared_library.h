// Shared libraries opened the first time something needs them, by the name they are known by
// at run time: a run that never needs one (a headless start draws its text from the glyph
// table and writes no picture) neither maps, binds nor relocates it, nor what it brings.
#pragma once

#include <dlfcn.h>

#include <string>

namespace rt {

// The library, open for the rest of the run, or null with *error saying why.
inline void* open_shared_library(const char* soname, std::string& error)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = std::string(soname) + " cannot be loaded: " + (why ? why : "?");
    }
    return library;
}

// Points `slot` at the library's function `name`; false with *error set when it has none.
template <class Pointer>
bool resolve(void* library, const char* name, Pointer& slot, std::string& error)
{
    slot = library ? reinterpret_cast<Pointer>(dlsym(library, name)) : nullptr;
    if (!slot && library)
        error = std::string("the library lacks ") + name;
    return slot != nullptr;
}

}
