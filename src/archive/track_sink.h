#pragma once
// The ground track as a file for other tools (GeoJSON, GPX, KML): the records' fixes, split
// into passes by the one pass rule at the end of the run.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "archive/record_sink.h"
#include "track/track_writer.h"

namespace kx {

// Record `number`'s point with its reception time read, or nothing when it has no fix.
std::optional<TrackFix> TrackFixOf(const TelemetryRecord& record, long number);

// Opens `path` ("-" is `standardOutput`); a sink that could not open it has failed already.
// A pass ends where no fix came for more than `passGapMillis`.
std::unique_ptr<RecordSink> MakeTrackSink(const std::string& path, TrackFormat format,
                                          std::ostream* standardOutput,
                                          std::int64_t passGapMillis = kDefaultPassGapMillis);

}  // namespace kx
