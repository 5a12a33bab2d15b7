#include "util/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kx {

namespace {

std::string ErrnoText() {
    return std::strerror(errno);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool NameOpenFile(int fd, const std::string& folder, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = folder + kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    // Not blocking: opening a FIFO would otherwise wait for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string bytes;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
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

std::string WriteFileAtomically(const std::string& path, const std::string& bytes) {
    return WriteFileAtomically(path, [&bytes](const WriteBytes& write) { return write(bytes); });
}

std::string WriteFileAtomically(const std::string& givenPath, const ContentWriter& content) {
    // Replace what a symbolic link points to, not the link; and write devices and pipes
    // (/dev/stdout, a FIFO) in place, since they cannot be replaced.
    std::string path = givenPath;
    if (char* resolved = ::realpath(givenPath.c_str(), nullptr)) {
        path = resolved;
        std::free(resolved);
    }
    struct stat target {};
    if (::stat(path.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return ErrnoText();
        const bool written = content([fd](std::string_view bytes) { return WriteAll(fd, bytes); });
        const std::string reason = written ? std::string() : ErrnoText();
        ::close(fd);
        return reason;
    }

    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    // The new content goes into an unnamed file of the target's folder, which vanishes when
    // the process dies while writing; it is named only just before the rename. Where the file
    // system has no unnamed files, a named one serves from the start.
    std::string temp;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        temp = (slash == std::string::npos ? std::string() : folder) + kTempPrefix + "XXXXXX";
        fd = ::mkostemp(temp.data(), O_CLOEXEC);
    }
    if (fd < 0) return ErrnoText();

    // Keep the permissions of a file being replaced; new files get the usual 0666 & ~umask.
    if (::stat(path.c_str(), &target) == 0) {
        ::fchmod(fd, target.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    // No fsync: the rename already makes the replacement all-or-nothing for every reader, and
    // waiting for the disk would cost more than writing the whole export.
    std::string reason;
    if (!content([fd](std::string_view bytes) { return WriteAll(fd, bytes); }) ||
        (temp.empty() && !NameOpenFile(fd, folder, temp))) {
        reason = ErrnoText();
    }
    if (::close(fd) != 0 && reason.empty()) reason = ErrnoText();
    if (reason.empty() && ::rename(temp.c_str(), path.c_str()) != 0) reason = ErrnoText();
    if (!reason.empty() && !temp.empty()) ::unlink(temp.c_str());
    return reason;
}

std::string AppendToFile(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return ErrnoText();
    struct stat before {};
    if (::fstat(fd, &before) != 0) {
        const std::string reason = ErrnoText();
        ::close(fd);
        return reason;
    }
    // A torn frame left at the end would be read together with the next frame appended, so a
    // failed append is cut off again.
    if (!WriteAll(fd, bytes)) {
        const std::string reason = ErrnoText();
        [[maybe_unused]] const int cut = ::ftruncate(fd, before.st_size);
        ::close(fd);
        return reason;
    }
    if (::close(fd) != 0) {
        const std::string reason = ErrnoText();
        [[maybe_unused]] const int cut = ::truncate(path.c_str(), before.st_size);
        return reason;
    }
    return {};
}

std::string FolderWritableReason(const std::string& folder) {
    std::string probe = folder + "/.kx-probe-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return ErrnoText();
    ::close(fd);
    ::unlink(probe.c_str());
    return {};
}

}  // namespace kx
