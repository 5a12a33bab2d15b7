#include "archive/curl_library.h"

#include <dlfcn.h>

namespace kx {

namespace {

// The name of the shared library that the headers' interface belongs to.
constexpr const char* kCurlSoname = "libcurl.so.4";

struct Loaded {
    CurlLibrary functions{};
    std::string error;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

Loaded Load() {
    Loaded loaded;
    void* handle = ::dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        loaded.error = reason ? reason : std::string("cannot load ") + kCurlSoname;
        return loaded;
    }
    CurlLibrary& f = loaded.functions;
    const bool complete = Resolve(handle, "curl_global_init", f.global_init) &&
                          Resolve(handle, "curl_easy_init", f.easy_init) &&
                          Resolve(handle, "curl_easy_cleanup", f.easy_cleanup) &&
                          Resolve(handle, "curl_easy_reset", f.easy_reset) &&
                          Resolve(handle, "curl_easy_setopt", f.easy_setopt) &&
                          Resolve(handle, "curl_easy_perform", f.easy_perform) &&
                          Resolve(handle, "curl_easy_getinfo", f.easy_getinfo) &&
                          Resolve(handle, "curl_easy_strerror", f.easy_strerror) &&
                          Resolve(handle, "curl_slist_append", f.slist_append) &&
                          Resolve(handle, "curl_slist_free_all", f.slist_free_all);
    if (!complete) {
        const char* reason = ::dlerror();
        loaded.error = reason ? reason : std::string(kCurlSoname) + " lacks a function";
    } else if (const CURLcode result = f.global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK) {
        loaded.error = std::string("libcurl failed to start (code ") + std::to_string(result) + ")";
    }
    // Kept loaded and set up: its functions are used until the process ends.
    return loaded;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary(std::string& error) {
    static const Loaded loaded = Load();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}

}  // namespace kx
