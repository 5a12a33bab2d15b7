#pragma once
// An output written piece by piece while the records come in: standard output ("-") directly,
// a file through a FileReplacement that replaces the file only when the run succeeds, so a
// failed run leaves an earlier file as it was. In live reception what is written is delivered
// record by record instead: standard output flushed, the file replaced by its first piece and
// appended to after that.

#include <iosfwd>
#include <string>
#include <string_view>

#include "util/file_replacement.h"
#include "util/shown_path.h"

namespace kx {

// The output at `path` as a Failure names it: the path, or "standard output" for "-".
inline std::string OutputPlace(const std::string& path) {
    return path == "-" ? "standard output" : path;
}

// The output at `path` as messages name it.
inline std::string OutputName(const std::string& path) {
    return ShownPath(OutputPlace(path));
}

// When what is written reaches its place.
enum class Delivery {
    AtTheEnd,    // all together when the run succeeds; nothing when it fails
    EachRecord,  // at each Deliver(): what has been shown is stored
};

class StreamedOutput {
public:
    StreamedOutput() = default;
    ~StreamedOutput();
    StreamedOutput(const StreamedOutput&) = delete;
    StreamedOutput& operator=(const StreamedOutput&) = delete;

    // Opens `path`; "-" is `standardOutput`. Fails as "cannot write <path>".
    Failure Open(const std::string& path, std::ostream* standardOutput = nullptr,
                 Delivery delivery = Delivery::AtTheEnd);

    // Appends `bytes`; written out in large pieces. Returns false once a write has failed.
    bool Write(std::string_view bytes);
    // The same for text that `append` appends to the string it is given, formatted in place
    // rather than in a buffer of its own.
    template <typename Append>
    bool WriteFormatted(Append&& append) {
        if (error_ || !IsOpen()) return false;
        append(buffer_);
        return buffer_.size() < kWriteSize || Flush();
    }

    // With Delivery::EachRecord: writes what is held to its place now. Returns false once a
    // write has failed.
    bool Deliver() { return delivery_ == Delivery::AtTheEnd || Flush(); }

    // Writes what is held, and puts the file in place; fails as "cannot write <path>", with
    // the first write's failure if one failed.
    Failure Commit();

    // Removes the temporary file; an existing file stays as it was (or as delivered).
    void Discard();

    const std::string& Path() const { return path_; }
    std::string Name() const { return OutputName(path_); }

private:
    static constexpr std::size_t kWriteSize = 64 * 1024;

    bool IsOpen() const { return stream_ || file_.Fd() >= 0 || appending_; }
    bool Flush();
    // Keeps the first failure, with the reason in the system's words when errno has one.
    void Fail(const char* otherwise);

    std::string path_;
    FileReplacement file_;
    std::ostream* stream_ = nullptr;  // standard output
    Delivery delivery_ = Delivery::AtTheEnd;
    // Delivery::EachRecord to a file: replaced by the first piece, appended to after it.
    bool appending_ = false, replaced_ = false;
    std::string buffer_;
    Failure error_;
};

}  // namespace kx
