#include "archive/streamed_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "util/file_io.h"

namespace kx {

StreamedOutput::~StreamedOutput() {
    Discard();
}

std::string StreamedOutput::Open(const std::string& path, std::ostream* standardOutput) {
    path_ = path;
    buffer_.reserve(kWriteSize + 4096);
    if (path == "-") {
        stream_ = standardOutput;
        return stream_ ? std::string() : "no standard output";
    }
    // Replace what a symbolic link points to; write devices and pipes in place.
    std::string resolved = path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        resolved = real;
        std::free(real);
    }
    struct stat existing {};
    const bool exists = ::stat(resolved.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(resolved.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0) return std::strerror(errno);
        ownsFd_ = true;
        return {};
    }
    // As WriteFileAtomically does: the content goes into an unnamed file of the target's
    // folder, which vanishes if the process dies, and is named just before the rename.
    const auto slash = resolved.rfind('/');
    folder_ = slash == std::string::npos ? "./" : resolved.substr(0, slash + 1);
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        temp_ = folder_ + kTempPrefix + "XXXXXX";
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    }
    if (fd_ < 0) {
        temp_.clear();
        return std::strerror(errno);
    }
    ownsFd_ = true;
    target_ = resolved;
    // Keep the permissions of a file being replaced; new files get 0666 less the umask.
    if (exists) {
        ::fchmod(fd_, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    return {};
}

bool StreamedOutput::Write(std::string_view bytes) {
    if (!error_.empty() || (fd_ < 0 && !stream_)) return false;
    buffer_.append(bytes);
    return buffer_.size() < kWriteSize || Flush();
}

bool StreamedOutput::Flush() {
    if (stream_) {
        errno = 0;
        stream_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        if (!*stream_) error_ = errno != 0 ? std::strerror(errno) : "write failed";
        return error_.empty();
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = std::strerror(errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

std::string StreamedOutput::Commit() {
    if (fd_ < 0 && !stream_) return error_.empty() ? "not open" : error_;
    if (error_.empty()) Flush();
    if (stream_ && error_.empty()) {
        errno = 0;
        if (!stream_->flush()) error_ = errno != 0 ? std::strerror(errno) : "write failed";
    }
    stream_ = nullptr;
    if (error_.empty() && !target_.empty() && temp_.empty() && !NameOpenFile(fd_, folder_, temp_)) {
        error_ = std::strerror(errno);
    }
    if (ownsFd_) {
        if (::close(fd_) != 0 && error_.empty()) error_ = std::strerror(errno);
        ownsFd_ = false;
    }
    fd_ = -1;
    if (error_.empty() && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = std::strerror(errno);
    }
    if (error_.empty()) temp_.clear();
    const std::string error = error_;
    Discard();
    return error;
}

void StreamedOutput::Discard() {
    stream_ = nullptr;
    if (ownsFd_ && fd_ >= 0) ::close(fd_);
    ownsFd_ = false;
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    buffer_.clear();
}

}  // namespace kx
