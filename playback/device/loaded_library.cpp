/*
 * Opens a shared library by soname and looks up names in it, keeping a message for what failed.
 * Once opening has failed, symbol() returns before it could replace that reason.
 */
#include "loaded_library.h"

#include "messages/player_texts.h"

#include <dlfcn.h>

#include <string_view>

namespace playback {

namespace {

// dlerror's words for a library that is not there at all.
constexpr std::string_view kNotFound = ": cannot open shared object file: No such file or directory";

} // namespace

LoadedLibrary::LoadedLibrary(const char *soname) : soname_(soname)
{
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_)
        return;
    namespace texts = messages::player;
    const char *why = dlerror();
    const std::string said = why ? why : "";
    // dlerror puts the file it could not find first, so a missing dependency, which names another
    // file, is reported with its full words.
    if (said.empty() || said == soname_ + std::string(kNotFound))
        failure_ = messages::Message(texts::libraryMissing, {soname_});
    else
        failure_ = messages::Message(texts::libraryNotLoaded, {soname_, said});
}

void *LoadedLibrary::symbol(const char *name)
{
    if (!handle_)
        return nullptr;
    void *found = dlsym(handle_, name);
    if (!found)
        failure_ = messages::Message(messages::player::libraryIncomplete, {soname_, std::string(name)});
    return found;
}

} // namespace playback
