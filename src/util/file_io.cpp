/*
 * Wraps POSIX file calls for whole reads, atomic replacement through FileReplacement, appends that
 * are undone on failure, and a check that a folder is writable. Failures are reported as errno for
 * reads and as a Failure for writes. In every case the Failure is built before any call that may
 * change errno.
 */
#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_replacement.h"

namespace kx {

namespace {

constexpr const char* kCannotWrite = "cannot write";

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A short write moves `done` on and writes the rest. A signal interruption (EINTR) retries
        // the write.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        // A directory reports EISDIR; a FIFO, a device or a failed fstat reports EINVAL.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    // Reads in blocks until the end, so that a file that grows is read whole too.
    char block[65536];
    for (;;) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            // errno is saved because close may overwrite it.
            const int readError = errno;
            ::close(fd);
            errno = readError;
            return std::nullopt;
        }
        bytes.append(block, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

Failure WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // The bytes are wrapped in a ContentWriter that writes them in one piece.
    return WriteFileAtomically(path, [&bytes](const WriteBytes& write) { return write(bytes); });
}

Failure WriteFileAtomically(const std::string& path, const ContentWriter& content) {
    FileReplacement replacement;
    if (Failure failed = replacement.Open(path)) return failed;
    const int fd = replacement.Fd();
    // The content is written into the temporary file opened by Open, never into the target itself.
    if (!content([fd](std::string_view bytes) { return WriteAll(fd, bytes); })) {
        // The Failure is built before Discard, whose close and unlink could change errno.
        Failure failed = Failure::FromErrno(kCannotWrite, path);
        replacement.Discard();
        return failed;
    }
    // Commit syncs the temporary file, renames it over the target and syncs the folder.
    return replacement.Commit();
}

Failure AppendToFile(const std::string& path, const std::string& bytes) {
    constexpr const char* kCannotAppend = "cannot append to";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return Failure::FromErrno(kCannotAppend, path);
    // The length before the append is kept so that a failed append can be cut back to it.
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        Failure failed = Failure::FromErrno(kCannotAppend, path);
        ::close(fd);
        return failed;
    }
    // A torn frame left at the end would be read together with the next frame appended, so a
    // failed append is cut off again.
    if (!WriteAll(fd, bytes)) {
        Failure failed = Failure::FromErrno(kCannotAppend, path);
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        ::close(fd);
        return failed;
    }
    // A failed close may mean the data did not reach the file. The descriptor is gone by then, so
    // the cut back is done by path.
    if (::close(fd) != 0) {
        Failure failed = Failure::FromErrno(kCannotAppend, path);
        [[maybe_unused]] const int cut = ::truncate(path.c_str(), before.st_size);
        return failed;
    }
    return {};
}

Failure CheckFolderWritable(const std::string& folder) {
    std::string probe = folder + "/.kx-probe-XXXXXX";
    // mkostemp replaces the XXXXXX in `probe` in place, so the unlink removes the very file it
    // created.
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return Failure::FromErrno("cannot write to the folder", folder);
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace kx
