/*
 * Defines kestralix-decode's option table, one row per option. Each row holds the option's name,
 * its value placeholder, the modes that accept it, its help text, a taker, and sometimes a further
 * note. A taker checks the value, throws UsageError with a message quoting the bad text, and
 * stores the value into DecodeOptions. Two usage pages, one for the file modes and one for --live,
 * are tied to the modes through kModes. DecodeProgramOptions builds the ProgramOptions over these
 * tables once and hands out the same object on every call.
 */
#include "app/decode_options.h"

#include <algorithm>

#include "archive/http_client.h"
#include "archive/postgres_connection.h"
#include "decode/clock.h"
#include "sources/satnogs_db_frames.h"
#include "util/ascii_text.h"
#include "util/number_parse.h"

namespace kx {

namespace {

using Row = OptionSpec<DecodeOptions>;

// An output option: `kind` is written to the value's path.
template <OutputKind kind>
void TakeOutput(DecodeOptions& options, const std::string& path) {
    // There is one template instance per OutputKind, so a row can name a plain function. Repeating
    // an option appends another entry rather than replacing the first, and outputs keeps the order
    // the options were given.
    options.outputs.emplace_back(kind, path);
}

void TakeRecord(DecodeOptions& options, const std::string& value) {
    // The message quotes the value as it was typed, so the user sees exactly what was refused.
    options.record = ParseWholeNumber(value);
    if (!options.record) throw UsageError{"--record needs a record number, not " + value};
}

void TakeFailOn(DecodeOptions& options, const std::string& value) {
    // Only these two exact lowercase words are accepted; "Warning" or "crit" raise the usage
    // error.
    if (value != "warning" && value != "critical") {
        throw UsageError{"--fail-on needs warning or critical, not " + value};
    }
    options.failOn = value == "warning" ? AlarmLevel::Warning : AlarmLevel::Critical;
}

// --db: an SQLite file, or a PostgreSQL database named by its URL.
void TakeDatabase(DecodeOptions& options, const std::string& value) {
    // Only the PostgreSQL URL test picks the kind. Any other text, whether or not such a file
    // exists, is taken as an SQLite path.
    options.outputs.emplace_back(IsPostgresUrl(value) ? OutputKind::Postgres : OutputKind::Sqlite,
                                 value);
}

// A ground track; its format is settled when all options are read.
void TakeTrack(DecodeOptions& options, const std::string& path) {
    // The index is taken before emplace_back, so it equals the position the new entry will occupy.
    // Later, once --track-format is known, these indices let the GeoJsonTrack placeholder kind be
    // replaced by the real format.
    options.trackOutputs.push_back(options.outputs.size());
    options.outputs.emplace_back(OutputKind::GeoJsonTrack, path);
}

void TakeTrackFormat(DecodeOptions& options, const std::string& name) {
    // An unknown name leaves trackFormat empty, and that empty value is what triggers the error
    // below.
    options.trackFormat = TrackFormatNamed(name);
    if (!options.trackFormat) {
        throw UsageError{"--track-format needs geojson, gpx or kml, not " + name};
    }
}

// "host:port", "[v6 address]:port".
void TakeServer(DecodeOptions& options, const std::string& text) {
    // rfind splits at the last colon, so an IPv6 address keeps its inner colons. For example,
    // "[::1]:8000" gives host "[::1]" and port text "8000". A colon at position 0 means an empty
    // host and is refused. "host:" leaves an empty port text for ParsePort to reject.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError{"--live needs HOST:PORT"};
    std::string host = text.substr(0, colon);
    // Brackets are removed only when something lies between them: "[::1]" becomes "::1", but "[]"
    // is kept as it is.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string portText = text.substr(colon + 1);
    const auto port = ParsePort(portText);
    if (!port) throw UsageError{"not a port number: " + portText};
    // Host and port are stored only after both have parsed, so a refused --live value never leaves
    // half a server behind.
    options.host = host;
    options.port = *port;
}

// The length of a run: more than 0 s, at most 1e9 s.
void TakeSeconds(DecodeOptions& options, const std::string& value) {
    const auto seconds = ParseFiniteNumber(value);
    // Zero and negatives are refused and the upper bound is inclusive. For example, 0.001 and 1e9
    // pass, while 0 and 1000000001 throw.
    if (!seconds || *seconds <= 0 || *seconds > 1e9) {
        throw UsageError{"--for needs a number of seconds, not " + value};
    }
    options.seconds = seconds;
}

// A span of time in seconds (fractions to the millisecond), as milliseconds.
std::int64_t SecondsAsMillis(const std::string& option, const std::string& value) {
    // The option name is passed in so that --pass-gap and --dedupe share this check but each names
    // itself in the error.
    const auto millis = ParseSecondsAsMillis(value);
    if (!millis) throw UsageError{option + " needs a number of seconds, not " + value};
    return *millis;
}

// A satellite's NORAD catalogue number.
long NoradNumber(const std::string& option, const std::string& value) {
    const auto number = ParseWholeNumber(value);
    // Both ends are inclusive: 1 and 999999999 are accepted, 0 and 1000000000 refused.
    // --satnogs-db and --norad share this check.
    if (!number || *number < 1 || *number > 999999999)
        throw UsageError{option + " needs a NORAD catalogue number, not " + value};
    return *number;
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or ISO 8601 ("2022-11-09T07:53:16Z", with an offset or
// a fraction), UTC unless it says otherwise.
std::int64_t UtcTime(const std::string& option, const std::string& value) {
    // Three readings are tried in order and the first that parses wins. First the text as given;
    // then a bare 10-character date with midnight appended ("2022-11-09" becomes "2022-11-09
    // 00:00:00"); then whatever SatnogsDbTimeText turns the text into, when that is not empty.
    std::optional<std::int64_t> millis = TimeTextUnixMillis(value);
    // Only a text of exactly 10 characters gets midnight appended; other partial forms such as
    // "2022-11-09 07" are not padded.
    if (!millis && value.size() == 10) millis = TimeTextUnixMillis(value + " 00:00:00");
    if (!millis) {
        if (const std::string text = SatnogsDbTimeText(value); !text.empty())
            millis = TimeTextUnixMillis(text);
    }
    if (!millis) {
        throw UsageError{
            option + " needs a time YYYY-MM-DD [hh:mm:ss[.mmm]] or ISO 8601 (UTC), not " + value};
    }
    return *millis;
}

void TakeForward(DecodeOptions& options, const std::string& url) {
    if (!IsHttpUrl(url)) throw UsageError{"--forward needs an http:// or https:// URL, not " + url};
    // Each --forward adds a server, in the order given, and none replaces another.
    options.forwardUrls.push_back(url);
}

// Degrees within +-`limit`.
double Degrees(const std::string& option, const std::string& value, double limit) {
    const auto degrees = ParseFiniteNumber(value);
    // The bounds are inclusive. The message prints the limit cast to int, so it reads "from -90 to
    // 90" rather than "-90.000000".
    if (!degrees || *degrees < -limit || *degrees > limit) {
        throw UsageError{option + " needs degrees from " +
                         std::to_string(-static_cast<int>(limit)) + " to " +
                         std::to_string(static_cast<int>(limit)) + ", not " + value};
    }
    return *degrees;
}

// Callsigns longer than 32 characters, or containing blanks or non-printable characters, are
// refused before anything is stored.
void TakeCallsign(DecodeOptions& options, const std::string& value) {
    // Printable ASCII without blanks, as callsigns are written.
    if (value.size() > 32 || !IsPrintableAsciiWord(value))
        throw UsageError{"--callsign needs a callsign such as N0CALL, not " + value};
    options.callsign = value;
}

// Rows with an empty placeholder are flags: their lambdas ignore the string they receive. A "\n"
// inside a help text starts the next line of that help. A trailing fifth text appears only on some
// rows. The mode set of each row decides whether the option is accepted in the files modes, in
// --live, or in all of them.
constexpr Row kOptions[] = {
    {"--csv", "PATH", kDecodeFileModes, "the CSV export (\"Write CSV File\")",
     TakeOutput<OutputKind::Csv>, "the lines go to standard output"},
    {"--mag", "PATH", kDecodeFileModes, "the magnetometer file (\"Write Mag File\")",
     TakeOutput<OutputKind::Mag>},
    {"--tlm", "PATH", kDecodeFileModes, "the TLM report of record N (\"Write TLM File\")",
     TakeOutput<OutputKind::Tlm>},
    {"--record", "N", kDecodeFileModes, "the record the TLM report shows (default 1)", TakeRecord},
    {"--log", "PATH", kDecodeFileModes, "the session log", TakeOutput<OutputKind::Log>,
     "the frames go to the day's log in --log-dir"},
    {"--messages", "PATH", kDecodeFileModes, "the digipeater messages",
     TakeOutput<OutputKind::Messages>, "relayed messages go to standard error"},
    {"--calls", "PATH", kDecodeFileModes, "the unique calls", TakeOutput<OutputKind::Calls>},
    {"--track", "PATH", kDecodeFileModes,
     "the ground track: GeoJSON, GPX or KML by PATH's extension (.geojson,\n"
     ".gpx, .kml); may be given more than once",
     TakeTrack},
    {"--track-format", "FORMAT", kDecodeFileModes,
     "the format (geojson, gpx, kml) of a --track\n"
     "PATH without one of those extensions, such as -",
     TakeTrackFormat},
    {"--satnogs", "", kDecodeFileModes, "read the files as SatNOGS CSV exports",
     [](DecodeOptions& options, const std::string&) { options.satnogs = true; }},
    {"--satnogs-db", "NORAD", kDecodeFileModes,
     "read the frames of satellite NORAD from SatNOGS DB instead of FILEs\n"
     "(the token from SATNOGS_DB_TOKEN or --token-file)",
     [](DecodeOptions& options, const std::string& value) {
         // The NORAD range check is shared with --norad, so both options accept and refuse the
         // same numbers.
         options.satnogsDb = NoradNumber("--satnogs-db", value);
     }},
    {"--satnogs-db-url", "URL", kDecodeFileModes,
     "SatNOGS DB's API (default https://db.satnogs.org/api/)",
     [](DecodeOptions& options, const std::string& value) {
         // The API base must pass the same URL test as --forward; otherwise the default base is
         // kept and the run stops with the usage error.
         if (!IsHttpUrl(value))
             throw UsageError{"--satnogs-db-url needs an http:// or https:// URL, not " + value};
         options.satnogsDbUrl = value;
     }},
    {"--token-file", "PATH", kDecodeFileModes, "SatNOGS DB's token: the first line of PATH",
     [](DecodeOptions& options, const std::string& value) { options.tokenFile = value; }},
    {"--all", "", kDecodeFileModes,
     "every record, not only the first 10000; records go straight to the\n"
     "outputs as they are decoded",
     [](DecodeOptions& options, const std::string&) { options.all = true; },
     "every frame is handled as it comes"},
    {"--from-db", "SOURCE", kDecodeFileModes,
     "read the records of an archive instead of files: an SQLite file or a\n"
     "postgresql:// URL, in the order of their reception times",
     [](DecodeOptions& options, const std::string& value) { options.fromDb = value; }},
    {"--since", "TIME", kDecodeFileModes,
     "with --from-db or --satnogs-db, the records received at TIME or later\n"
     "(YYYY-MM-DD [hh:mm:ss[.mmm]] or ISO 8601, UTC)",
     [](DecodeOptions& options, const std::string& value) {
         // --since and --until are each checked on their own; nothing here compares them, so a
         // window that ends before it starts is not refused at this point.
         options.sinceMillis = UtcTime("--since", value);
     }},
    {"--until", "TIME", kDecodeFileModes,
     "with --from-db or --satnogs-db, the records received at TIME or before",
     [](DecodeOptions& options, const std::string& value) {
         options.untilMillis = UtcTime("--until", value);
     }},
    {"--live", "HOST:PORT", kDecodeLive,
     "the KISS server to receive from (\"[v6 address]:port\" for IPv6)", TakeServer},
    {"--for", "SECONDS", kDecodeLive, "end after SECONDS", TakeSeconds},
    {"--log-dir", "DIR", kDecodeLive, "the folder of the day's log; it must exist",
     [](DecodeOptions& options, const std::string& value) { options.logDir = value; }},
    {"--reconnect", "", kDecodeLive, "try a failed or lost connection again (see below)",
     [](DecodeOptions& options, const std::string&) { options.reconnect = true; }},
    {"--forward", "URL", kDecodeAllModes,
     "post every frame with a reception time to the SiDS server URL (with\n"
     "--norad, --callsign, --lat, --lon); may be given more than once",
     TakeForward},
    {"--norad", "N", kDecodeAllModes, "the satellite's NORAD number, sent with --forward",
     [](DecodeOptions& options, const std::string& value) {
         options.norad = NoradNumber("--norad", value);
     }},
    {"--callsign", "CALL", kDecodeAllModes, "the station's callsign, sent with --forward",
     TakeCallsign},
    {"--lat", "DEG", kDecodeAllModes,
     "the station's latitude (north positive), sent with --forward",
     [](DecodeOptions& options, const std::string& value) {
         options.latitude = Degrees("--lat", value, 90);
     }},
    {"--lon", "DEG", kDecodeAllModes,
     "the station's longitude (east positive), sent with --forward",
     [](DecodeOptions& options, const std::string& value) {
         options.longitude = Degrees("--lon", value, 180);
     }},
    {"--db", "DB", kDecodeAllModes,
     "add the records to the SQLite database file DB, or to the PostgreSQL\n"
     "database DB = postgresql://[user@]host[:port]/dbname[?...] (table records)",
     TakeDatabase},
    {"--influx", "URL", kDecodeAllModes,
     "post the records to InfluxDB, URL such as\n"
     "http://127.0.0.1:8086/write?db=kestralix",
     TakeOutput<OutputKind::Influx>},
    {"--influx-out", "PATH", kDecodeFileModes, "write the same InfluxDB line protocol to PATH",
     TakeOutput<OutputKind::InfluxFile>},
    {"--station", "NAME", kDecodeAllModes,
     "the station tag of the InfluxDB points and of the receptions\n"
     "(default: the host name)",
     [](DecodeOptions& options, const std::string& value) { options.station = value; }},
    {"--passes", "PATH", kDecodeFileModes,
     "the passes: one line per pass with its start, end, records, largest\n"
     "gap and stations",
     TakeOutput<OutputKind::Passes>},
    {"--pass-gap", "SECONDS", kDecodeFileModes,
     "a pass of --passes and --track ends where no record came for more\n"
     "than SECONDS (600)",
     [](DecodeOptions& options, const std::string& value) {
         // The value is stored in milliseconds; fractions of a second finer than a millisecond are
         // not kept.
         options.passGapMillis = SecondsAsMillis("--pass-gap", value);
     }},
    {"--dedupe", "SECONDS", kDecodeAllModes,
     "a frame equal to one taken at most SECONDS before or after is the\n"
     "same transmission heard again: no record (with --db: a reception)",
     [](DecodeOptions& options, const std::string& value) {
         // The same seconds-to-milliseconds check as --pass-gap, naming --dedupe in its message.
         options.dedupeMillis = SecondsAsMillis("--dedupe", value);
     }},
    {"--channels", "PATH", kDecodeAllModes,
     "compute the derived channels of the channels file PATH: columns after\n"
     "the channels in the exports, the databases and the limits",
     [](DecodeOptions& options, const std::string& value) { options.channels = value; }},
    {"--limits", "PATH", kDecodeAllModes,
     "check the channels against the limits file PATH; with --db and --influx\n"
     "the changes of alarm levels also go to table alarms and measurement\n"
     "kestralix_alarms",
     [](DecodeOptions& options, const std::string& value) { options.limits = value; }},
    {"--alarms", "PATH", kDecodeAllModes,
     "write a line for each change of a channel's alarm level (with --live\n"
     "as it happens, and to standard error)",
     TakeOutput<OutputKind::Alarms>},
    {"--fail-on", "LEVEL", kDecodeAllModes,
     "exit status 3 when a channel's alarm reached LEVEL (warning or critical)", TakeFailOn},
    {"--suggest-limits", "PATH", kDecodeFileModes,
     "write a starting limits file made from the records", TakeOutput<OutputKind::SuggestedLimits>,
     "it is made from recorded files"},
};

// The files page lists two synopsis lines, the files mode and --live, before its introduction, the
// option help and its closing notes.
const UsagePage kFilesUsage{
    {{kDecodeFiles, "kestralix-decode", "FILE..."},
     {kDecodeLive, "kestralix-decode --live HOST:PORT", ""}},
    "\n"
    "Loads KISS logs (.kss), or SatNOGS exports, as the window's open commands do, and\n"
    "writes what the window's commands write:\n",
    "PATH - is standard output, FILE - standard input. Without an output option the CSV\n"
    "export is written beside the last file loaded (with --limits alone nothing is written:\n"
    "the run checks the limits). Exit status 3: a channel reached the --fail-on level.\n"
    "--help shows this text, --version the version.\n"
    "--live receives frames from a KISS server (kestralix-decode --live --help).\n"};

// The --live page shows only the --live synopsis, so asking for help with --live lists just that
// mode.
const UsagePage kLiveUsage{
    {{kDecodeLive, "kestralix-decode --live HOST:PORT", ""}},
    "\n"
    "Receives frames from a KISS server over TCP as the window's \"TCP client\" does: each\n"
    "telemetry frame is appended to the day's log DIR/YYYY-MM-DD_.kss (by default in the\n"
    "window's live log folder) and then its CSV export line goes to standard output; relayed\n"
    "messages go to standard error.\n",
    "--db adds each record to the database at once (a PostgreSQL one keeps the records\n"
    "while its server is away, up to 100000 rows, and writes them when it is back), --influx\n"
    "posts it to InfluxDB within a second (kestralix-decode --help). Ends after SECONDS, or\n"
    "when the server closes the connection. A frame that cannot be appended to the log is\n"
    "not written out, and the run stops. Exit status: 0 done, 1 could not connect, the\n"
    "server went away before SECONDS, the log, standard output or the database could not be\n"
    "written, or InfluxDB or PostgreSQL did not take every record, 2 a usage error.\n"
    "\n"
    "With --reconnect a failed connection attempt or a lost connection is tried again after\n"
    "1 s, then after twice as long each time up to 60 s, until SECONDS have passed (or for\n"
    "ever without --for); each attempt is reported on standard error.\n"
    "\n"
    "With --limits each change of a channel's alarm level is reported on standard error as it\n"
    "happens and appended to the --alarms file at once; --fail-on makes the exit status 3\n"
    "when a channel reached that level and nothing else failed.\n"};

// --all has no page of its own and shares the files page; --live carries the message used against
// a FILE given with it.
const ModeEntry kModes[] = {
    {kDecodeFiles, "", "", &kFilesUsage},
    {kDecodeLive, "--live", "no FILE can be given with --live", &kLiveUsage},
    {kDecodeAll, "--all", "", &kFilesUsage},
};

}  // namespace

// The ProgramOptions object is a function-local static, built on the first call and reused
// afterwards. C++ makes that first construction happen once even when several threads call at the
// same time. The tables it is built from are namespace-scope constants and live for the whole
// program.
const ProgramOptions<DecodeOptions>& DecodeProgramOptions() {
    static const ProgramOptions<DecodeOptions> program{"kestralix-decode", kOptions, kModes};
    return program;
}

}  // namespace kx
