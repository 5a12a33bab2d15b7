#pragma once
// The one way every output replaces a file: the new content goes into a temporary file in the
// target's folder, flushed to the disk and renamed over the target only when it is complete,
// so a reader, a failed run or a power loss never leaves a half-written file. Devices and
// pipes (/dev/stdout, a FIFO) cannot be replaced and are written in place.

#include <string>

#include "util/failure.h"

namespace kx {

// Temporary files beside an output start with this; one is left only when the process dies
// between naming it and the rename, or where the file system has no unnamed files.
inline constexpr const char* kTempPrefix = ".kx-write-";

// The file an output at `path` writes: `path` with every symbolic link resolved, as open()
// would follow them. A link in a world-writable sticky folder (such as /tmp) is followed only
// when it belongs to the folder's owner or to the user running the program, the rule the
// kernel's protected_symlinks applies: another user's planted link must not make this
// program replace a file of its choosing. Fails ("cannot write <path>") when the path is
// refused.
Failure ResolveOutputPath(const std::string& path, std::string& resolved);

class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement() { Discard(); }
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Starts the replacement of `path`; fails as "cannot write <path>".
    Failure Open(const std::string& path);

    // Where the content goes; -1 when not open.
    int Fd() const { return fd_; }

    // Puts the written content in place of the file: flushed to the disk (fsync) before the
    // rename, and the folder after it, so that a power loss leaves the old file or the new one.
    Failure Commit();

    // Drops what was written; an existing file stays as it was.
    void Discard();

private:
    Failure Failed() const { return Failure::FromErrno("cannot write", path_); }
    // Flushes the folder's entry of the renamed file to the disk.
    Failure SyncFolder() const;

    std::string path_;    // as given to Open
    std::string target_;  // the file to replace; empty when written in place
    std::string folder_;  // of the target, ending in "/"
    std::string temp_;    // the temporary file's name, once it has one
    int fd_ = -1;
};

}  // namespace kx
