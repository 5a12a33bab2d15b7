#pragma once
// The newest records of the frames fetched from SatNOGS DB, for a store that holds fewer
// than they make: the window shows the newest, as it does of an archive.

#include <vector>

#include "sources/satnogs_db_frames.h"

namespace kx {

// Keeps the frames of the newest `records` records of `frames` (in the order of the pages)
// and drops the older ones; the frames kept are left newest first. A record is a distinct
// time and telemetry frame, as RouteSatnogsDbFrames makes them: further observers' copies of
// a record kept stay with it. Returns how many records all the frames make.
long KeepNewestSatnogsDbRecords(std::vector<SatnogsDbFrame>& frames, long records);

}  // namespace kx
