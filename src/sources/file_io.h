#pragma once
// Whole-file reads and atomic whole-file writes.

#include <optional>
#include <string>

namespace kx {

// The file's bytes, or nothing when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Writes `bytes` to a temporary file in the same folder and renames it over `path`, so a
// failed write never destroys an existing file. Returns an empty text on success, otherwise
// the reason.
std::string WriteFileAtomically(const std::string& path, const std::string& bytes);

// Appends `bytes` at the end of `path` in one write, creating the file when it is missing.
// Returns an empty text on success, otherwise the reason.
std::string AppendToFile(const std::string& path, const std::string& bytes);

}  // namespace kx
