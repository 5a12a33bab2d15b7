#pragma once
// The 52 telemetry channels: caption, key, unit, how each is shown and how it is read from a
// frame. The decoder, the channel grid, the exports, the archives and the chart all read this
// one table.

#include <array>
#include <cstdint>

namespace kx {

inline constexpr int kChannelCount = 52;
inline constexpr int kTransponderChannel = 51;
// The magnetometer's three axes, charted together and written by the magnetometer export.
inline constexpr int kMagnXChannel = 31;
inline constexpr int kMagnYChannel = 32;
inline constexpr int kMagnZChannel = 33;

enum class ShownAs { Number, DateText, StateWord };

// Readers of the frame buffer that the channels use.
enum class FieldReader { U8, S8, U16BE, S16BE, U32BE, S32BE, TransponderRule };

// How the reader's raw value becomes the stored engineering value.
enum class Scaling {
    Raw,
    Hundredths,    // raw / 100 (gyroscopes, deg/s)
    Magnetometer,  // 100 * (raw / 10 - offset), evaluated in that order (nT)
    Millionths,    // raw / 1000000 (GPS degrees, km)
};

struct ChannelDef {
    int index;
    const char* caption;  // shown in the window and written to the exports, as received
    // The name in databases and limit files: lower case ASCII letters, digits and "_". Chosen
    // once and never changed with the caption, since stored archives depend on it.
    const char* key;
    const char* unit;  // Latin-1 bytes; "" when the channel has none
    ShownAs shownAs;
    std::int16_t firstByte;  // frame byte of the field's first byte
    FieldReader reader;
    Scaling scaling;
    double offset;  // magnetometer offset, in tenths of the raw unit
};

// "\xB0/s" is the degree sign followed by "/s", one byte per character.
// One channel a line.
// clang-format off
inline constexpr std::array<ChannelDef, kChannelCount> kChannelTable{{
    {0, "Proc Time", "proc_time", "ms", ShownAs::Number, 13, FieldReader::S16BE, Scaling::Raw, 0},
    {1, "Solar X Volt", "solar_x_volt", "mV", ShownAs::Number, 15, FieldReader::U16BE, Scaling::Raw, 0},
    {2, "Solar Y Volt", "solar_y_volt", "mV", ShownAs::Number, 17, FieldReader::U16BE, Scaling::Raw, 0},
    {3, "Solar X Curr", "solar_x_curr", "mA", ShownAs::Number, 19, FieldReader::U16BE, Scaling::Raw, 0},
    {4, "Solar Y Curr", "solar_y_curr", "mA", ShownAs::Number, 21, FieldReader::U16BE, Scaling::Raw, 0},
    {5, "EPS Boot Cause", "eps_boot_cause", "", ShownAs::Number, 23, FieldReader::U8, Scaling::Raw, 0},
    {6, "MPPT X Temp", "mppt_x_temp", "C", ShownAs::Number, 24, FieldReader::S8, Scaling::Raw, 0},
    {7, "MPPT Y Temp", "mppt_y_temp", "C", ShownAs::Number, 25, FieldReader::S8, Scaling::Raw, 0},
    {8, "EPS Board Temp", "eps_board_temp", "C", ShownAs::Number, 26, FieldReader::S8, Scaling::Raw, 0},
    {9, "Battery 1 Temp", "battery_1_temp", "C", ShownAs::Number, 27, FieldReader::S8, Scaling::Raw, 0},
    {10, "Battery 2 Temp", "battery_2_temp", "C", ShownAs::Number, 28, FieldReader::S8, Scaling::Raw, 0},
    {11, "Battery 3 Temp", "battery_3_temp", "C", ShownAs::Number, 29, FieldReader::S8, Scaling::Raw, 0},
    {12, "Tot Solar Curr", "tot_solar_curr", "mA", ShownAs::Number, 30, FieldReader::U16BE, Scaling::Raw, 0},
    {13, "Tot System Curr", "tot_system_curr", "mA", ShownAs::Number, 32, FieldReader::U16BE, Scaling::Raw, 0},
    {14, "Battery Volt", "battery_volt", "mV", ShownAs::Number, 34, FieldReader::U16BE, Scaling::Raw, 0},
    {15, "Status EPS Out", "status_eps_out", "", ShownAs::Number, 36, FieldReader::U8, Scaling::Raw, 0},
    {16, "PA Temp", "pa_temp", "C", ShownAs::Number, 37, FieldReader::S8, Scaling::Raw, 0},
    {17, "TRX TX Count", "trx_tx_count", "", ShownAs::Number, 38, FieldReader::U16BE, Scaling::Raw, 0},
    {18, "TRX RX Count", "trx_rx_count", "", ShownAs::Number, 40, FieldReader::U16BE, Scaling::Raw, 0},
    {19, "Last RSSI", "last_rssi", "dBm", ShownAs::Number, 42, FieldReader::S16BE, Scaling::Raw, 0},
    {20, "OBC Boot Cout", "obc_boot_count", "", ShownAs::Number, 44, FieldReader::U16BE, Scaling::Raw, 0},
    {21, "Radio Boot Count", "radio_boot_count", "", ShownAs::Number, 46, FieldReader::U16BE, Scaling::Raw, 0},
    {22, "EPS Boot Count", "eps_boot_count", "", ShownAs::Number, 48, FieldReader::U16BE, Scaling::Raw, 0},
    {23, "Pkts from PL", "pkts_from_pl", "", ShownAs::Number, 50, FieldReader::U8, Scaling::Raw, 0},
    {24, "Pkts to PL", "pkts_to_pl", "", ShownAs::Number, 51, FieldReader::U8, Scaling::Raw, 0},
    {25, "SW Status", "sw_status", "", ShownAs::Number, 52, FieldReader::U8, Scaling::Raw, 0},
    {26, "Heater Status", "heater_status", "", ShownAs::Number, 53, FieldReader::U8, Scaling::Raw, 0},
    {27, "OBC Temp", "obc_temp", "C", ShownAs::Number, 54, FieldReader::S8, Scaling::Raw, 0},
    {28, "Gyroscope X", "gyroscope_x", "\xB0/s", ShownAs::Number, 55, FieldReader::S16BE, Scaling::Hundredths, 0},
    {29, "Gyroscope Y", "gyroscope_y", "\xB0/s", ShownAs::Number, 57, FieldReader::S16BE, Scaling::Hundredths, 0},
    {30, "Gyroscope Z", "gyroscope_z", "\xB0/s", ShownAs::Number, 59, FieldReader::S16BE, Scaling::Hundredths, 0},
    {31, "Magn X", "magn_x", "nT", ShownAs::Number, 61, FieldReader::S16BE, Scaling::Magnetometer, 484},
    {32, "Magn Y", "magn_y", "nT", ShownAs::Number, 63, FieldReader::S16BE, Scaling::Magnetometer, 1066},
    {33, "Magn Z", "magn_z", "nT", ShownAs::Number, 65, FieldReader::S16BE, Scaling::Magnetometer, 418},
    {34, "Solar +X Temp", "solar_plus_x_temp", "C", ShownAs::Number, 67, FieldReader::S8, Scaling::Raw, 0},
    {35, "Solar +Y Temp", "solar_plus_y_temp", "C", ShownAs::Number, 68, FieldReader::S8, Scaling::Raw, 0},
    {36, "Solar -X Temp", "solar_minus_x_temp", "C", ShownAs::Number, 69, FieldReader::S8, Scaling::Raw, 0},
    {37, "Solar -Y Temp", "solar_minus_y_temp", "C", ShownAs::Number, 70, FieldReader::S8, Scaling::Raw, 0},
    {38, "Coarse Sun +X", "coarse_sun_plus_x", "", ShownAs::Number, 71, FieldReader::U16BE, Scaling::Raw, 0},
    {39, "Coarse Sun +Y", "coarse_sun_plus_y", "", ShownAs::Number, 73, FieldReader::U16BE, Scaling::Raw, 0},
    {40, "Coarse Sun +Z", "coarse_sun_plus_z", "", ShownAs::Number, 75, FieldReader::U16BE, Scaling::Raw, 0},
    {41, "Coarse Sun -X", "coarse_sun_minus_x", "", ShownAs::Number, 77, FieldReader::U16BE, Scaling::Raw, 0},
    {42, "GPS Status", "gps_status", "", ShownAs::Number, 79, FieldReader::U8, Scaling::Raw, 0},
    {43, "GPS fix Time", "gps_fix_time", "", ShownAs::DateText, 80, FieldReader::U32BE, Scaling::Raw, 0},
    {44, "GPS Latitude", "gps_latitude", "", ShownAs::Number, 84, FieldReader::S32BE, Scaling::Millionths, 0},
    {45, "GPS Longitude", "gps_longitude", "", ShownAs::Number, 88, FieldReader::S32BE, Scaling::Millionths, 0},
    {46, "GPS Altitude", "gps_altitude", "km", ShownAs::Number, 92, FieldReader::S32BE, Scaling::Millionths, 0},
    {47, "S-Band TX Count", "s_band_tx_count", "", ShownAs::Number, 96, FieldReader::U16BE, Scaling::Raw, 0},
    {48, "Antenna Status", "antenna_status", "", ShownAs::Number, 98, FieldReader::U16BE, Scaling::Raw, 0},
    {49, "ACS State Flag", "acs_state_flag", "", ShownAs::Number, 100, FieldReader::U8, Scaling::Raw, 0},
    {50, "ACS Param Flag", "acs_param_flag", "", ShownAs::Number, 101, FieldReader::U8, Scaling::Raw, 0},
    {51, "Transponder Status", "transponder_status", "", ShownAs::StateWord, 5, FieldReader::TransponderRule, Scaling::Raw, 0},
}};
// clang-format on

}  // namespace kx
