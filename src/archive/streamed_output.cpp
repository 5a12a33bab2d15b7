#include "archive/streamed_output.h"

#include <cerrno>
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
    return file_.Open(path);
}

bool StreamedOutput::Write(std::string_view bytes) {
    if (!error_.empty() || (file_.Fd() < 0 && !stream_)) return false;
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
    if (!WriteAll(file_.Fd(), buffer_)) error_ = std::strerror(errno);
    buffer_.clear();
    return error_.empty();
}

std::string StreamedOutput::Commit() {
    if (file_.Fd() < 0 && !stream_) return error_.empty() ? "not open" : error_;
    if (error_.empty()) Flush();
    if (stream_ && error_.empty()) {
        errno = 0;
        if (!stream_->flush()) error_ = errno != 0 ? std::strerror(errno) : "write failed";
    }
    stream_ = nullptr;
    if (error_.empty() && file_.Fd() >= 0) error_ = file_.Commit();
    const std::string error = error_;
    Discard();
    return error;
}

void StreamedOutput::Discard() {
    stream_ = nullptr;
    file_.Discard();
    buffer_.clear();
}

}  // namespace kx
