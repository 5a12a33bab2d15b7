#pragma once
// Reads .kss files: KISS frames, where a timestamp frame (command byte 0x09) gives the
// reception time of the data frames after it.

#include <string>
#include <string_view>

#include "sources/frame_router.h"
#include "util/input_file.h"

namespace kx {

inline constexpr char kTimestampCommand = '\x09';

// The text timestamp frame the live client writes before each frame it logs: FEND, 0x09, the
// 23-character reception time, " UTC", FEND (30 bytes).
std::string TimestampFrame(std::string_view receptionTimestamp);

// Reads the file at `path` (opened once, read in blocks) and hands every frame to the
// router; the data frames before the file's first timestamp frame get an empty reception
// time. Ends with OnLoadFinished. Returns an empty text, or "cannot read <path>:
// <reason>": a file that cannot be opened or read through changes nothing, and one whose read
// fails part-way keeps the records before the failure.
std::string LoadKissLog(FrameRouter& router, const std::string& path);

// The same, over an input already open. A listener that follows the load gets the FEND count
// before the first frame, so a stream is then first copied to a temporary file; otherwise the
// input is read once.
std::string LoadKissLog(FrameRouter& router, InputFile& input);

// The same, over bytes already in memory.
void LoadKissLogBytes(FrameRouter& router, std::string_view content);

}  // namespace kx
