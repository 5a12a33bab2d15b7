/*
 * Reads inputs one block at a time through a buffer that is allocated on first use and reused.
 * Open checks the path's type before opening it, and Adopt checks the open descriptor again. Only
 * regular files and in-memory bytes are seekable: they are read with pread at an offset. Streams
 * are read with read() in order. MakeSeekable drains a stream into an unnamed scratch file and
 * swaps descriptors, after which offset reads work. Only the first failure is kept in error_, and
 * ReadNext and ReadBlockAt check for a stop signal before reading. Returned views point into
 * block_ or the given bytes, so the next read may overwrite them.
 */
#include "util/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "util/file_io.h"
#include "util/stop_signal.h"

namespace kx {

namespace {

// Why a file of this type is not read, or empty when it may be.
const char* RefusedType(mode_t mode) {
    // Regular files, FIFOs and sockets get nullptr and are read; only folders and devices are
    // refused.
    if (S_ISDIR(mode)) return std::strerror(EISDIR);
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
    return nullptr;
}

// An unnamed file in the temporary folder: it disappears with its last descriptor, even when
// the process is killed.
int OpenScratchFile(std::string& folder) {
    // An empty TMPDIR counts as unset, so the scratch file goes to /tmp.
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? tmp : "/tmp";
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Only a missing O_TMPFILE (EOPNOTSUPP, or EISDIR where the flag is not known) falls back to a
    // named file; other errors such as EACCES return -1 with errno kept for the caller's message.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    std::string name = folder + "/kx-input-XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    // Unlinking at once leaves only the descriptor, so the named fallback also disappears when it
    // is closed.
    if (named >= 0) ::unlink(name.c_str());
    return named;
}

}  // namespace

InputFile::InputFile(int fd, std::string name, bool seekable)
    : fd_(fd), name_(std::move(name)), seekable_(seekable) {}

// The descriptor is exchanged for -1 so the moved-from object's destructor does not close it.
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      error_(std::move(other.error_)),
      seekable_(other.seekable_),
      offset_(other.offset_),
      bytes_(other.bytes_),
      block_(std::move(other.block_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first; overwriting it would leak it.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
        error_ = std::move(other.error_);
        seekable_ = other.seekable_;
        offset_ = other.offset_;
        bytes_ = other.bytes_;
        block_ = std::move(other.block_);
    }
    return *this;
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

InputFile InputFile::Open(const std::string& path) {
    // The object starts without a descriptor, so each early return below hands back a failed input
    // that the destructor leaves alone.
    InputFile input(-1, path, false);
    // Looked at before opening: opening a device may block or have effects of its own.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        input.FailWithErrno(errno);
        return input;
    }
    if (const char* refused = RefusedType(info.st_mode)) {
        input.Fail(refused);
        return input;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        input.FailWithErrno(errno);
        return input;
    }
    // Adopt runs fstat again on the opened descriptor, so type and seekability come from the file
    // actually opened, not from the earlier stat.
    input = Adopt(fd, path);
    return input;
}

InputFile InputFile::Adopt(int fd, std::string name) {
    InputFile input(fd, std::move(name), false);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        input.FailWithErrno(errno);
    } else if (const char* refused = RefusedType(info.st_mode)) {
        input.Fail(refused);
    } else {
        // A refused or unreadable descriptor is still owned and closed by the destructor.
        input.seekable_ = S_ISREG(info.st_mode);
    }
    return input;
}

InputFile InputFile::OverBytes(std::string_view bytes, std::string name) {
    InputFile input(-1, std::move(name), true);
    input.bytes_ = bytes;
    return input;
}

void InputFile::Fail(const std::string& reason) {
    // A later failure never replaces the first reason; for example, an EINTR seen after a stop
    // signal keeps "stopped by".
    if (!error_) error_ = {"cannot read", name_, reason};
}

void InputFile::FailWithErrno(int error) {
    Fail(std::strerror(error));
}

// Not cleared: only the bytes read into it are looked at, and a small file touches only the
// pages it fills.
char* InputFile::Block() {
    if (!block_) block_ = std::make_unique_for_overwrite<char[]>(kInputBlockSize);
    return block_.get();
}

// A stop signal ends the reading at the next block, also of a pipe that waits for data.
bool InputFile::Stopped() {
    // Returns Failed() rather than whether a signal came, so an earlier failure also ends the
    // reading.
    if (const int signal = StopSignal(); signal != 0) Fail("stopped by " + StopSignalName(signal));
    return Failed();
}

std::string_view InputFile::ReadNext() {
    if (Stopped()) return {};
    if (seekable_) {
        const std::string_view block = ReadBlockAt(offset_);
        // At the end the block is empty, so offset_ stays put and further calls keep returning
        // empty.
        offset_ += block.size();
        return block;
    }
    char* block = Block();
    for (;;) {
        const ssize_t n = ::read(fd_, block, kInputBlockSize);
        // A pipe may give less than a block per call; that short block is returned as it is, and 0
        // means the end.
        if (n >= 0) return std::string_view(block, static_cast<std::size_t>(n));
        // EINTR is retried unless a stop signal came, in which case the "stopped by" reason is
        // already recorded.
        if (errno != EINTR || Stopped()) {
            FailWithErrno(errno);
            return {};
        }
    }
}

std::string_view InputFile::ReadBlockAt(std::uint64_t offset) {
    if (Stopped()) return {};
    if (bytes_) {
        const std::size_t from =
            static_cast<std::size_t>(std::min<std::uint64_t>(offset, bytes_->size()));
        return bytes_->substr(from, kInputBlockSize);
    }
    char* block = Block();
    std::size_t filled = 0;
    // pread is repeated until the block is full, so a block is short only at the end of the file.
    while (filled < kInputBlockSize) {
        const ssize_t n = ::pread(fd_, block + filled, kInputBlockSize - filled,
                                  static_cast<off_t>(offset + filled));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(errno);
            return {};
        }
        filled += static_cast<std::size_t>(n);
    }
    return std::string_view(block, filled);
}

bool InputFile::ReadExactly(std::uint64_t offset, std::size_t length, std::string& out) {
    if (Failed()) return false;
    if (bytes_) {
        // Comparing length against size minus offset, once offset is within size, avoids offset
        // plus length wrapping around.
        if (offset > bytes_->size() || length > bytes_->size() - offset) {
            Fail("it became shorter while it was read");
            return false;
        }
        out.assign(bytes_->substr(static_cast<std::size_t>(offset), length));
        return true;
    }
    // On failure `out` keeps the length and holds whatever was read before it.
    out.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t n =
            ::pread(fd_, out.data() + filled, length - filled, static_cast<off_t>(offset + filled));
        // A zero read before `length` is reached means the file ended earlier than the offset and
        // length expected.
        if (n == 0) {
            Fail("it became shorter while it was read");
            return false;
        }
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWithErrno(errno);
            return false;
        }
        filled += static_cast<std::size_t>(n);
    }
    return true;
}

bool InputFile::MakeSeekable() {
    if (Failed()) return false;
    if (seekable_) return true;
    std::string folder;
    const int copy = OpenScratchFile(folder);
    if (copy < 0) {
        Fail("cannot keep a copy in " + folder + ": " + std::strerror(errno));
        return false;
    }
    // The copy starts where the stream stands: blocks that ReadNext already returned are not in
    // it. The loop also ends on a failure or a stop, which ReadNext reports as an empty block.
    for (std::string_view block = ReadNext(); !block.empty(); block = ReadNext()) {
        if (!WriteAll(copy, block)) {
            Fail("cannot keep a copy in " + folder + ": " + std::strerror(errno));
            break;
        }
    }
    ::close(fd_);
    fd_ = copy;
    seekable_ = true;
    offset_ = 0;
    return !Failed();
}

}  // namespace kx
