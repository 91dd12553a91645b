/*
 * Opens a shared library and looks up names in it; a failure at either step gives null and a
 * reason in failure_, which later lookups leave alone if loading failed.
 */
#include "loaded_library.h"

#include <dlfcn.h>

namespace playback {

LoadedLibrary::LoadedLibrary(const char *soname) : soname_(soname)
{
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char *why = dlerror();
        failure_ = why ? why : soname_ + " cannot be loaded";
    }
}

void *LoadedLibrary::symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    void *found = dlsym(handle_, name);
    if (!found)
        failure_ = soname_ + " has no " + name;
    return found;
}

} // namespace playback
