/*
 * Decides whether a decoded record carries a usable GPS position and, when it does, copies its
 * position, altitude and fix-time channels, its number and its reception time into a TrackFix for
 * the track writers.
 */
#include "track/track_fix.h"

namespace kx {

bool HasFix(const TelemetryRecord& record) {
    const double latitude = record.ChannelValues[kGpsLatitudeChannel];
    const double longitude = record.ChannelValues[kGpsLongitudeChannel];
    // NaN fails both range checks.
    if (!(latitude >= -90 && latitude <= 90) || !(longitude >= -180 && longitude <= 180)) {
        return false;
    }
    return latitude != 0 || longitude != 0;
}

std::optional<TrackFix> FixOf(const TelemetryRecord& record, long number,
                              std::optional<std::int64_t> receptionMillis) {
    // This is the same test as HasFix, so a position that is NaN, out of range or exactly 0, 0
    // never becomes a TrackFix.
    if (!HasFix(record)) return std::nullopt;
    TrackFix fix;
    fix.record = number;
    fix.latitude = record.ChannelValues[kGpsLatitudeChannel];
    fix.longitude = record.ChannelValues[kGpsLongitudeChannel];
    fix.altitudeKm = record.ChannelValues[kGpsAltitudeChannel];
    fix.gpsFixSeconds = record.ChannelValues[kGpsFixTimeChannel];
    fix.receptionMillis = receptionMillis;
    fix.receptionText = record.RxTimestamp;
    return fix;
}

}  // namespace kx
