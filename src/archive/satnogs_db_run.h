#pragma once
// A run whose frames come from SatNOGS DB: what is fetched before any output is opened, and
// what the run says about it.

#include <atomic>
#include <functional>
#include <string>

#include "archive/satnogs_db_client.h"

namespace kx {

struct SatnogsDbInput {
    SatnogsDbFetch fetch;
    std::string source;  // "satellite 43880 at https://db.satnogs.org/api/", for the log
    // The run's first SQLite output, which keeps the newest time fetched; or empty.
    std::string database;
};

// Fetches the frames of `query`. With `database` (the run's first SQLite output) and no
// start of its own, the query starts at the newest time that database holds from SatNOGS DB.
// `report` takes the lines for the user, `progress` the pages and frames so far; `cancel`
// (unless null) stops the fetch once it is set.
SatnogsDbInput FetchSatnogsDbInput(SatnogsDbQuery query, const std::string& database,
                                   const std::function<void(const std::string&)>& report,
                                   const std::function<void(long, long)>& progress,
                                   const std::atomic<bool>* cancel = nullptr);

// Whether a fetch leaves nothing to load: the token was refused, or it failed before a frame.
// (A fetch that stopped part-way leaves what it fetched.)
bool SatnogsDbFetchUnusable(const SatnogsDbFetch& fetch);

// "1234 frames from SatNOGS DB in 50 pages".
std::string SatnogsDbFetchedText(const SatnogsDbFetch& fetch);

// Where a fetch that failed stopped: "the fetch stopped after 12 pages (300 frames, back to
// 2022-11-09 07:53:16); older frames were not fetched".
std::string SatnogsDbStoppedText(const SatnogsDbFetch& fetch);

// After the outputs were made lasting: keeps the newest time fetched in the database, when
// every page was fetched.
Failure RememberSatnogsDbInput(const SatnogsDbInput& input, long norad);

}  // namespace kx
