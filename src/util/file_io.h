#pragma once
// Whole reads of small files, atomic whole-file writes and appends that are all or nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/failure.h"

namespace kx {

// The bytes of a small regular file (a settings file), or nothing when it cannot be opened or
// read, or is no regular file: a FIFO or a device is never waited for. errno tells why.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Replaces the file at `path` with `bytes` through a FileReplacement, so a failed write never
// destroys an existing file.
Failure WriteFileAtomically(const std::string& path, const std::string& bytes);

// Writes bytes on; false once a write has failed, with errno saying why.
using WriteBytes = std::function<bool(std::string_view bytes)>;
// Produces a file's content piece by piece through the WriteBytes it is given; returns false
// when a write failed.
using ContentWriter = std::function<bool(const WriteBytes& write)>;

// The same for content written piece by piece, so that it never has to sit in memory whole.
Failure WriteFileAtomically(const std::string& path, const ContentWriter& content);

// Writes all of `bytes` to the open descriptor `fd`, retrying short writes. False once a write
// has failed, with errno saying why.
bool WriteAll(int fd, std::string_view bytes);

// Appends `bytes` at the end of `path` in one write, creating the file when it is missing.
// A failed or short write is cut off again, so the file keeps its length from before.
Failure AppendToFile(const std::string& path, const std::string& bytes);

// Whether a file can be created in `folder`. Tried with a real file, since permissions alone
// do not tell a read-only mount or a full inode table.
Failure CheckFolderWritable(const std::string& folder);

}  // namespace kx
