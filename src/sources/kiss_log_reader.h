#pragma once
// Reads .kss files: KISS frames, where a timestamp frame (command byte 0x09) gives the
// reception time of the data frames after it.

#include <string>
#include <string_view>

#include "sources/frame_router.h"
#include "util/input_file.h"

namespace kx {

inline constexpr char kTimestampCommand = '\x09';
// What a text timestamp frame holds after the 23-character reception time.
inline constexpr std::string_view kTimestampZone = " UTC";

// The text timestamp frame the live client writes before each frame it logs: FEND, 0x09, the
// 23-character reception time, " UTC", FEND (30 bytes).
std::string TimestampFrame(std::string_view receptionTimestamp);

// How a KISS log is read. CountFirst: the frames are counted in a pass of their own first, so
// that the "kiss frames: N" line and the load's steps come before the first frame, for a
// listener that shows the load as it goes (a stream is then first copied to a temporary
// file). Once: one pass; the line and the steps come after the frames, the line put in its
// place in the session log without an event (for a run that looks at the log afterwards).
enum class KissLogPass { CountFirst, Once };

// Reads the file at `path` (opened once, read in blocks) and hands every frame to the
// router; the data frames before the file's first timestamp frame get an empty reception
// time. Ends with OnLoadFinished. Fails as "cannot read <path>": a file that cannot be opened or
// read through changes nothing, and one whose read fails part-way keeps the records before the
// failure.
Failure LoadKissLog(FrameRouter& router, const std::string& path,
                    KissLogPass pass = KissLogPass::CountFirst);

// The same, over an input already open.
Failure LoadKissLog(FrameRouter& router, InputFile& input,
                    KissLogPass pass = KissLogPass::CountFirst);

// The same, over bytes already in memory.
void LoadKissLogBytes(FrameRouter& router, std::string_view content);

}  // namespace kx
