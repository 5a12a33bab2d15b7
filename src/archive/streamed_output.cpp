/*
 * Collects written bytes in buffer_ and sends them to one of three places chosen by Open: a
 * standard output stream, a FileReplacement opened on the path, or, for per-record delivery to a
 * file, the path itself, replaced by the first flush and appended to after it. Write flushes once
 * the buffer reaches 64 KiB. The first failure is kept in error_ and refuses every later write;
 * Commit flushes the rest, commits the replacement and returns that failure.
 */
#include "archive/streamed_output.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "util/file_io.h"

namespace kx {

StreamedOutput::~StreamedOutput() {
    Discard();
}

Failure StreamedOutput::Open(const std::string& path, std::ostream* standardOutput,
                             Delivery delivery) {
    path_ = path;
    delivery_ = delivery;
    // The extra 4096 bytes leave room for the piece that takes the buffer past kWriteSize before
    // it is flushed.
    buffer_.reserve(kWriteSize + 4096);
    if (path == "-") {
        stream_ = standardOutput;
        if (!stream_) return {"cannot write", OutputPlace(path), "no standard output"};
        return {};
    }
    if (delivery == Delivery::EachRecord) {
        // The file is replaced when the first piece is delivered: nothing is written yet.
        appending_ = true;
        return {};
    }
    return file_.Open(path);
}

void StreamedOutput::Fail(const char* otherwise) {
    if (!error_)
        error_ = {"cannot write", OutputPlace(path_),
                  errno != 0 ? std::strerror(errno) : otherwise};
}

bool StreamedOutput::Write(std::string_view bytes) {
    if (error_ || !IsOpen()) return false;
    buffer_.append(bytes);
    return buffer_.size() < kWriteSize || Flush();
}

bool StreamedOutput::Flush() {
    if (stream_) {
        // Cleared so that Fail reports this write's errno, not one left by an earlier call.
        errno = 0;
        stream_->write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
        if (delivery_ == Delivery::EachRecord) stream_->flush();
        if (!*stream_) Fail("write failed");
        return !error_;
    }
    if (appending_) {
        // Before the first replacement an empty buffer still replaces the file, so a run with no
        // output still leaves an empty file.
        if (buffer_.empty() && replaced_) return true;
        Failure failed =
            replaced_ ? AppendToFile(path_, buffer_) : WriteFileAtomically(path_, buffer_);
        buffer_.clear();
        replaced_ = true;
        if (failed && !error_) error_ = std::move(failed);
        return !error_;
    }
    if (!WriteAll(file_.Fd(), buffer_)) Fail("write failed");
    buffer_.clear();
    return !error_;
}

Failure StreamedOutput::Commit() {
    if (!IsOpen()) {
        return error_ ? error_ : Failure{"cannot write", OutputPlace(path_), "not open"};
    }
    if (!error_) Flush();
    if (stream_ && !error_) {
        errno = 0;
        if (!stream_->flush()) Fail("write failed");
    }
    stream_ = nullptr;
    appending_ = false;
    // Only the FileReplacement case has a file to put in place; the other places were written
    // already.
    if (!error_ && file_.Fd() >= 0) error_ = file_.Commit();
    Failure failed = error_;
    Discard();
    return failed;
}

void StreamedOutput::Discard() {
    stream_ = nullptr;
    appending_ = false;
    file_.Discard();
    buffer_.clear();
}

}  // namespace kx
