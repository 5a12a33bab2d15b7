#pragma once
// Fetches a satellite's frames from the SatNOGS DB web API (GET <base>telemetry/?satellite=N),
// page after page over one connection, with the token in an Authorization header. Pages come
// newest first; the next page is named either in the body ({"next": URL, "results": [...]}) or,
// for a body that is a bare list, in the Link header. Only the fields `frame`, `timestamp` and
// `observer` of a result are kept: memory grows with the frames, not with the pages.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "archive/satnogs_db_page.h"
#include "sources/reconnect_delay.h"
#include "sources/satnogs_db_frames.h"
#include "util/failure.h"

namespace kx {

// SatNOGS DB's public API.
inline constexpr std::string_view kSatnogsDbDefaultUrl = "https://db.satnogs.org/api/";

struct SatnogsDbQuery {
    std::string baseUrl{kSatnogsDbDefaultUrl};  // "telemetry/" is added
    long norad = 0;
    std::optional<std::int64_t> sinceMillis;  // start=, UTC
    std::optional<std::int64_t> untilMillis;  // end=
    std::string token;
    // A failed page is tried again after these waits (the back-off of every retrying part),
    // at most `tries` times in all.
    ReconnectDelay::Duration firstPause = ReconnectDelay::kShortest;
    ReconnectDelay::Duration longestPause = ReconnectDelay::kLongest;
    int tries = 6;
};

struct SatnogsDbFetch {
    std::vector<SatnogsDbFrame> frames;  // in the order of the pages: newest first
    long pages = 0;
    // Empty when every page was fetched; otherwise why the fetch stopped (the frames of the
    // pages before it are kept).
    Failure failure;
    bool tokenRefused = false;
    bool stopped = false;  // a stop signal or the caller's cancel came
};

// Why a token cannot be sent (it goes into a header line), as the user reads it.
inline constexpr char kSatnogsDbTokenProblem[] =
    "the SatNOGS DB token must be one word of printable ASCII";

// The first page's URL of `query`, or empty when the base is not an http(s) URL.
std::string SatnogsDbFirstPage(const SatnogsDbQuery& query);

// The text "SatNOGS DB" sends for a time: "2022-11-09T07:53:16Z".
std::string SatnogsDbTimeParameter(std::int64_t millis);

struct SatnogsDbListener {
    // A line for the user (a wait, a retry).
    std::function<void(const std::string&)> report;
    // After each page: pages and frames so far.
    std::function<void(long pages, long frames)> progress;
    // Set by another thread to stop after the page in progress (the window's Cancel).
    const std::atomic<bool>* cancel = nullptr;
};

SatnogsDbFetch FetchSatnogsDb(const SatnogsDbQuery& query, const SatnogsDbListener& listener);

}  // namespace kx
