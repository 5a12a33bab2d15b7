#pragma once
// The texts the track files share: numbers in plain decimal form, times in ISO 8601 UTC, and
// texts from the input escaped for JSON and XML.

#include <string>
#include <string_view>

#include "track/track_fix.h"

namespace kx {

// The shortest plain decimal text that reads back as `value` ("45.123456", "0.00001", never an
// exponent), "." as the decimal point whatever the locale. A channel scaled to millionths
// gets every digit it carries, as in the CSV export.
void AppendPlainNumber(std::string& text, double value);

// The altitude channel (km, to the millionth) in metres, to the millimetre.
double AltitudeMetres(double altitudeKm);

// The reception time as "YYYY-MM-DDThh:mm:ss.mmmZ", or the source's text when it cannot be
// read.
std::string ReceptionTimeText(const TrackFix& fix);

// The GPS fix time (channel 43) as "YYYY-MM-DDThh:mm:ssZ"; empty when the channel holds none.
std::string GpsFixTimeText(const TrackFix& fix);

// `bytes` (Latin-1, one byte per character, as texts from frames and files are) in UTF-8
// within double quotes, escaped for JSON.
void AppendJsonString(std::string& text, std::string_view bytes);

// `bytes` (Latin-1) in UTF-8, escaped for XML character data and attribute values; control
// characters that XML 1.0 cannot carry become "?".
void AppendXmlText(std::string& text, std::string_view bytes);

}  // namespace kx
