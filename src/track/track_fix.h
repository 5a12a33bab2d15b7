#pragma once
// Which records are on the ground track: those whose GPS position is a fix.

#include <cstdint>
#include <optional>
#include <string>

#include "decode/record_store.h"

namespace kx {

inline constexpr int kGpsFixTimeChannel = 43;
inline constexpr int kGpsLatitudeChannel = 44;
inline constexpr int kGpsLongitudeChannel = 45;
inline constexpr int kGpsAltitudeChannel = 46;

// One point of the track: a record's position and what the outputs say about it.
struct TrackFix {
    long record = 0;  // the record's number, from 1
    double latitude = 0;
    double longitude = 0;
    double altitudeKm = 0;
    double gpsFixSeconds = 0;                     // channel 43, seconds since 1970 (0: none)
    std::optional<std::int64_t> receptionMillis;  // the reception time, when it can be read
    std::string receptionText;                    // the reception time as the source gave it
};

// A record has a fix when its latitude lies within -90..90, its longitude within -180..180,
// and they are not both 0 (a receiver without a fix reports 0, 0).
bool HasFix(const TelemetryRecord& record);

// The record's point, or nothing when it has no fix. `receptionMillis` is its reception time
// as milliseconds since 1970, when it has one.
std::optional<TrackFix> FixOf(const TelemetryRecord& record, long number,
                              std::optional<std::int64_t> receptionMillis);

}  // namespace kx
