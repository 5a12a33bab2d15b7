/*
 * Resolves the libcurl functions from the shared library at run time and starts libcurl's global
 * state. LoadCurlLibrary keeps the outcome in a function-local static, so the first call loads and
 * every later call returns the same table or the same error text.
 */
#include "archive/curl_library.h"

#include "archive/shared_library.h"

namespace kx {

namespace {

// The name of the shared library that the headers' interface belongs to.
constexpr const char* kCurlSoname = "libcurl.so.4";

struct Loaded {
    CurlLibrary functions{};
    std::string error;
};

Loaded Load() {
    Loaded loaded;
    SharedLibrary library(kCurlSoname);
    CurlLibrary& f = loaded.functions;
    // The && chain stops at the first symbol that cannot be resolved, so the library's error then
    // describes that one; the global set-up runs only when all ten resolved.
    const bool complete = library.Resolve("curl_global_init", f.global_init) &&
                          library.Resolve("curl_easy_init", f.easy_init) &&
                          library.Resolve("curl_easy_cleanup", f.easy_cleanup) &&
                          library.Resolve("curl_easy_reset", f.easy_reset) &&
                          library.Resolve("curl_easy_setopt", f.easy_setopt) &&
                          library.Resolve("curl_easy_perform", f.easy_perform) &&
                          library.Resolve("curl_easy_getinfo", f.easy_getinfo) &&
                          library.Resolve("curl_easy_strerror", f.easy_strerror) &&
                          library.Resolve("curl_slist_append", f.slist_append) &&
                          library.Resolve("curl_slist_free_all", f.slist_free_all);
    if (!complete) {
        loaded.error = library.Error();
    } else if (const CURLcode result = f.global_init(CURL_GLOBAL_DEFAULT); result != CURLE_OK) {
        loaded.error = std::string("libcurl failed to start (code ") + std::to_string(result) + ")";
    }
    // Set up once: its functions are used until the process ends.
    return loaded;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary(std::string& error) {
    // Load runs only on the first call; `error` is assigned on every call, so a caller sees empty
    // text when loading worked.
    static const Loaded loaded = Load();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}

}  // namespace kx
