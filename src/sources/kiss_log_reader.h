#pragma once
// Reads .kss files: KISS frames, where a timestamp frame (command byte 0x09) gives the
// reception time of the data frames after it.

#include <string>
#include <string_view>

#include "decode/session.h"

namespace kx {

inline constexpr char kTimestampCommand = '\x09';

// The text timestamp frame the live client writes before each frame it logs: FEND, 0x09, the
// 23-character reception time, " UTC", FEND (30 bytes).
std::string TimestampFrame(std::string_view receptionTimestamp);

// Reads the file at `path` whole and hands every frame to the classifier. A file that cannot
// be read counts as empty. Ends with the window's FinishLoad.
void LoadKissLog(Session& session, WindowPort& port, const std::string& path);

// The same, over bytes already in memory.
void LoadKissLogBytes(Session& session, WindowPort& port, std::string_view content);

}  // namespace kx
