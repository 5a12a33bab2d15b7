#pragma once
// kestralix-decode's options: one table for its modes (files, --all, --live), read into
// DecodeOptions. To add an option: a field here, a row in decode_options.cpp, and the run that
// uses the field (headless_command.cpp or archive/archive_run.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/option_table.h"
#include "archive/archive_run.h"

namespace kx {

// kestralix-decode's modes.
inline constexpr ModeSet kDecodeFiles = 1;  // the default: files to the exports of the store
inline constexpr ModeSet kDecodeAll = 2;    // --all: every record, straight to the outputs
inline constexpr ModeSet kDecodeLive = 4;   // --live: frames from a KISS server
inline constexpr ModeSet kDecodeFileModes = kDecodeFiles | kDecodeAll;
inline constexpr ModeSet kDecodeAllModes = kDecodeFileModes | kDecodeLive;

struct DecodeOptions {
    // The files modes.
    bool satnogs = false;
    bool all = false;
    std::optional<long> record;
    // Every output option in the order given; with --live only --db and --influx.
    std::vector<std::pair<OutputKind, std::string>> outputs;
    std::optional<std::string> station;
    std::optional<std::int64_t> passGapMillis;  // --pass-gap; without it the default gap
    std::vector<std::string> files;
    // --from-db: an archive read back instead of files; --since and --until are its window of
    // reception times, and that of --satnogs-db (UTC, milliseconds since 1970).
    std::optional<std::string> fromDb;
    std::optional<std::int64_t> sinceMillis;
    std::optional<std::int64_t> untilMillis;
    // Files and --live: frames heard again within this many milliseconds give no record.
    std::optional<std::int64_t> dedupeMillis;

    // Every mode: the derived channels file.
    std::optional<std::string> channels;

    // Every mode: the limits file, and the alarm level that makes the exit status 3.
    std::optional<std::string> limits;
    std::optional<AlarmLevel> failOn;

    // --satnogs-db NORAD: frames from SatNOGS DB instead of files, at another API base; the
    // token's file.
    std::optional<long> satnogsDb;
    std::optional<std::string> satnogsDbUrl;
    std::optional<std::string> tokenFile;

    // --forward URL...: SiDS servers, and what the station says of itself.
    std::vector<std::string> forwardUrls;
    std::optional<long> norad;
    std::optional<std::string> callsign;
    std::optional<double> latitude;
    std::optional<double> longitude;

    // The --track outputs (indices into outputs): their format is settled once all options are
    // read, from the path's extension or --track-format.
    std::vector<std::size_t> trackOutputs;
    std::optional<TrackFormat> trackFormat;

    // --live.
    std::string host;
    int port = 0;
    std::optional<double> seconds;
    std::optional<std::string> logDir;
    bool reconnect = false;
};

const ProgramOptions<DecodeOptions>& DecodeProgramOptions();

}  // namespace kx
