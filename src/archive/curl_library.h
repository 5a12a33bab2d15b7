#pragma once
// libcurl, loaded the first time an InfluxDB sender needs it rather than with the program:
// the library and the TLS and authentication libraries it pulls in take every run of
// kestralix-decode a few milliseconds to load and set up, and most runs never post anything.

#include <curl/curl.h>

#include <string>

namespace kx {

// The libcurl functions the InfluxDB sender calls.
struct CurlLibrary {
    decltype(&curl_global_init) global_init;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_reset) easy_reset;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_perform) easy_perform;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Loads libcurl and runs its global set-up, once and for the rest of the process. nullptr
// when it cannot be loaded, and then `error` says why. The set-up is not thread-safe: a
// program calls this from main() before it starts any thread.
const CurlLibrary* LoadCurlLibrary(std::string& error);

}  // namespace kx
