#pragma once
// What a SQLite database already holds from SatNOGS DB: the newest reception time imported
// for each satellite, in the table `satnogs_db_imports`. A later import asks only for frames
// from that time on. It is written only after an import that fetched every page has been
// committed, so that a run stopped part-way is fetched again in full by the next one (the
// records and receptions it already added are not added twice).

#include <cstdint>
#include <optional>
#include <string>

#include "util/failure.h"

namespace kx {

// The newest reception time imported from SatNOGS DB for `norad` into the database at `path`;
// nothing when it holds none (or does not exist).
std::optional<std::int64_t> NewestSatnogsDbImport(const std::string& path, long norad,
                                                  Failure& error);

// Keeps `newestMillis` as that time, unless the database holds a newer one.
Failure RememberSatnogsDbImport(const std::string& path, long norad, std::int64_t newestMillis);

}  // namespace kx
