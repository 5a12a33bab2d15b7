#pragma once
// Reads SatNOGS exports: one "YYYY-MM-DD HH:MM:SS|HEX" line per frame, newest frame first.

#include <string>
#include <string_view>

#include "sources/frame_router.h"
#include "util/input_file.h"

namespace kx {

// Logs the file, drops every line equal to the line above it and decodes every kept line from
// the bottom of the file to the top. Lines end at CR LF, LF or CR, in any mix; a UTF-8 byte
// order mark before the first line is skipped. The file is opened once and only read, a
// block at a time (never held whole). Ends with OnLoadFinished once the "file: " line is logged.
// Fails as "cannot read <path>": a file that cannot be opened
// changes nothing, and one whose read fails part-way keeps the records before the failure.
Failure LoadSatnogsCsv(FrameRouter& router, const std::string& path);

// The frame bytes of an export line's hex text: each pair of characters read by
// HexTextToNumber, an odd last character as one more byte.
std::string FrameFromHex(std::string_view hex);

// Routes one frame of an export: its time text and its hex text as a line of the file gives
// them, and the station that received it (empty: the run's).
void RouteSatnogsFrame(FrameRouter& router, std::string_view time, std::string_view hex,
                       std::string_view station = {});

// The same, over an input already open (a stream is first copied to a temporary file).
Failure LoadSatnogsCsv(FrameRouter& router, InputFile& input);

}  // namespace kx
