// SPDX-License-Identifier: GPL-3.0-or-later
#include "netcall/capi_library.h"

#include <dlfcn.h>

#include <cstdlib>

namespace lv {

namespace {

// Binds the CAPI library at run time by looking up its functions by name. load ends with the
// required functions all set, or with everything cleared again by unload.
template <typename F>
bool fetch(void* handle, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(handle, name));
    return function != nullptr;
}

}  // namespace

std::string capiLibraryPath() {
    const char* path = std::getenv("LORIVANE_CAPI_LIB");
    return path != nullptr && *path != '\0' ? path : "libcapi20.so.3";
}

bool CapiLibrary::load(const std::string& path) {
    unload();
    // RTLD_NOW makes unresolved functions fail here, not in the middle of a call.
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        return false;
    }
    if (!fetch(handle_, "capi20_register", registerApplication) ||
        !fetch(handle_, "capi20_release", release) ||
        !fetch(handle_, "capi20_put_message", putMessage) ||
        !fetch(handle_, "capi20_get_message", getMessage) ||
        !fetch(handle_, "capi20_get_profile", getProfile)) {
        unload();
        return false;
    }
    // Optional: the result is ignored, and fileno stays null if the library lacks it, so test it
    // before use.
    fetch(handle_, "capi20_fileno", fileno);
    return true;
}

void CapiLibrary::unload() {
    if (handle_ != nullptr) {
        dlclose(handle_);
        handle_ = nullptr;
    }
    // These would point into a closed library.
    registerApplication = nullptr;
    release = nullptr;
    putMessage = nullptr;
    getMessage = nullptr;
    getProfile = nullptr;
    fileno = nullptr;
}

}  // namespace lv
