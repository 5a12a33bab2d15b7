#pragma once
// Reads SatNOGS exports: one "YYYY-MM-DD HH:MM:SS|HEX" line per frame, CR LF line ends,
// newest frame first.

#include <string>
#include <string_view>
#include <vector>

#include "decode/session.h"

namespace kx {

// Rewrites a file that holds no CR LF with every LF turned into CR LF (atomically, through a
// temporary file). Returns an empty text on success, otherwise a message naming the path.
std::string NormaliseLineEnds(const std::string& path);

// Drops every line equal to the line kept just above it.
std::vector<std::string_view> RemoveRepeatedLines(const std::vector<std::string_view>& lines);

// Logs the file, drops repeated lines and decodes every kept line from the bottom of the
// file to the top. A file that cannot be read counts as empty. Ends with FinishLoad.
void LoadSatnogsCsv(Session& session, WindowPort& port, const std::string& path);

// The same over bytes already in memory, after the "file: " line.
void LoadSatnogsCsvBytes(Session& session, WindowPort& port, std::string_view content);

}  // namespace kx
