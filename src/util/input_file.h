#pragma once
// An input is opened once and only ever read, in blocks of bounded size: a file named by its
// path, or a descriptor that is already open (a pipe, standard input).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/failure.h"

namespace kx {

inline constexpr std::size_t kInputBlockSize = 64 * 1024;

class InputFile {
public:
    // Opens `path` for reading. Folders and character or block devices are refused: a device
    // such as /dev/zero never ends. A FIFO is opened once, so its writer's data all arrive.
    static InputFile Open(const std::string& path);
    // Takes over the open descriptor `fd` (closed with the object); `name` names it in messages.
    static InputFile Adopt(int fd, std::string name);
    // Reads `bytes`, which must outlive the object, as a regular file of that content: the
    // readers' whole path without a system call, for content that is in memory already.
    static InputFile OverBytes(std::string_view bytes, std::string name);

    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    const std::string& Name() const { return name_; }
    bool Failed() const { return static_cast<bool>(error_); }
    // "cannot read <name>: <reason>", or empty.
    const Failure& Error() const { return error_; }

    // The next block in reading order: empty at the end, and empty after a failure too
    // (Failed() tells them apart).
    std::string_view ReadNext();

    // Regular files can be read again from any offset; streams only after MakeSeekable.
    bool IsSeekable() const { return seekable_; }
    // Copies a stream into an unnamed temporary file, so that it can be read twice without
    // holding it in memory. Does nothing to a regular file. False when it failed.
    bool MakeSeekable();
    // Up to kInputBlockSize bytes from `offset` of a seekable input, fewer only at its end.
    std::string_view ReadBlockAt(std::uint64_t offset);
    // Exactly `length` bytes from `offset` into `out`; false (and Failed()) when the input
    // cannot be read there or has become shorter.
    bool ReadExactly(std::uint64_t offset, std::size_t length, std::string& out);

    // Records `reason` as the failure, as for an error of the system.
    void Fail(const std::string& reason);

private:
    InputFile(int fd, std::string name, bool seekable);
    void FailWithErrno(int error);
    // Whether the input has failed or a stop signal came (which then fails it).
    bool Stopped();
    char* Block();

    int fd_ = -1;
    std::string name_;
    Failure error_;
    bool seekable_ = false;
    std::uint64_t offset_ = 0;               // reading order of a seekable input
    std::optional<std::string_view> bytes_;  // the content, for OverBytes
    std::unique_ptr<char[]> block_;          // kInputBlockSize bytes, once a block is read
};

}  // namespace kx
