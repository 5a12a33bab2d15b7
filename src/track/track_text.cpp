/*
 * Turns track values into the text forms that the GeoJSON, GPX and KML writers share. Numbers are
 * written in fixed notation, altitudes are rounded to whole millimetres, and reception and GPS fix
 * times become ISO 8601 UTC. Latin-1 input bytes are escaped and re-encoded as UTF-8, either as
 * JSON strings or as XML text.
 */
#include "track/track_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "decode/clock.h"
#include "util/utf8_text.h"

namespace kx {

void AppendPlainNumber(std::string& text, double value) {
    char digits[400];  // the longest fixed form of a double is 309 digits and a sign
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
    text.append(digits, result.ptr);
}

double AltitudeMetres(double altitudeKm) {
    // The channel counts millimetres; rounding to them drops the noise of the scaling.
    return std::round(altitudeKm * 1e6) / 1e3;
}

std::string ReceptionTimeText(const TrackFix& fix) {
    if (!fix.receptionMillis) return fix.receptionText;
    const std::int64_t millis = *fix.receptionMillis;
    // Floor division keeps the fraction between 0 and 999 for times before 1970: -1500 ms gives
    // (-1500 - 999) / 1000 = -2 s and ".500", not -1 s and -500.
    const std::int64_t seconds = millis >= 0 ? millis / 1000 : (millis - 999) / 1000;
    std::string text = FormatUnixSeconds(static_cast<double>(seconds));
    // Only a 19-character text is reshaped, by putting 'T' at index 10; a result of any other
    // length falls back to the text the source gave.
    if (text.size() != 19) return fix.receptionText;
    text[10] = 'T';
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis - seconds * 1000));
    return text + fraction;
}

std::string GpsFixTimeText(const TrackFix& fix) {
    // The test is negated so that NaN, zero and negative seconds all count as no fix time.
    if (!(fix.gpsFixSeconds > 0)) return {};
    std::string text = FormatUnixSeconds(fix.gpsFixSeconds);
    if (text.size() != 19) return {};
    text[10] = 'T';
    return text + "Z";
}

void AppendJsonString(std::string& text, std::string_view bytes) {
    text += '"';
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            text += escaped;
        } else {
            AppendLatin1AsUtf8(text, byte);
        }
    }
    text += '"';
}

void AppendXmlText(std::string& text, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // An apostrophe is not replaced, so text placed in an attribute needs double quotes around
        // it.
        switch (byte) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            case '"': text += "&quot;"; break;
            case '\t':
            case '\n':
            case '\r': text += c; break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    text += '?';
                } else {
                    AppendLatin1AsUtf8(text, byte);
                }
        }
    }
}

}  // namespace kx
