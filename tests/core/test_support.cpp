/*
 * Builds test frames by writing bytes at 1-based frame positions or channel raw values, and runs a
 * frame through a fresh FrameRouter as if it were read from a file, leaving the results in the
 * caller's Session and port. The remaining helpers handle the file system around a test: a unique
 * temporary folder removed with its contents, a working folder restored on destruction, whole-file
 * reads and writes, and sorted folder listings. LogLines splits a session log back into lines, and
 * ListenOnLoopback opens a listening socket for the tests' own servers.
 */
#include "test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "decode/field_writers.h"
#include "sources/frame_router.h"

namespace kx::test {

std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    // Each int is cast to char, so only its low eight bits survive; 256 becomes 0.
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

void SetFrameBytes(std::string& frame, int firstByte, std::initializer_list<int> values) {
    auto index = static_cast<std::size_t>(firstByte - 1);
    // at() throws std::out_of_range when the values run past the frame's end, so an oversized
    // write fails the test instead of growing the frame.
    for (int v : values) frame.at(index++) = static_cast<char>(v);
}

void SetChannelRaw(std::string& frame, int channel, std::int64_t raw) {
    WriteChannelRaw({reinterpret_cast<std::uint8_t*>(frame.data()), frame.size()}, channel, raw);
}

void HoldRecords(RecordStore& store, int count) {
    store.Reset();
    for (int n = 1; n <= count; ++n) store.Append();
}

std::string TaggedFrame(int tag, std::size_t length) {
    std::string frame = ZeroFrame(length);
    SetChannelRaw(frame, ChannelIndexOf("proc_time"), tag);
    return frame;
}

void Decode(Session& session, FrameEvents& port, std::string_view frame,
            const std::string& rxTimestamp) {
    // A new router for each call, so only the session and the port carry anything from one decoded
    // frame to the next.
    FrameRouter router(session, port);
    router.Route({.bytes = frame, .rxTimestamp = rxTimestamp});
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kx-core-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, which is why it gets the string's own
    // writable buffer; afterwards the string names the created folder.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no defined order, so the names are sorted to make comparisons
    // reliable.
    std::sort(names.begin(), names.end());
    return names;
}

ScopedCurrentDir::ScopedCurrentDir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
}

ScopedCurrentDir::~ScopedCurrentDir() {
    std::filesystem::current_path(previous_);
}

void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> LogLines(const std::string& sessionLog) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (auto end = sessionLog.find("\r\n"); end != std::string::npos;
         end = sessionLog.find("\r\n", start)) {
        lines.push_back(sessionLog.substr(start, end - start));
        start = end + 2;
    }
    // Text after the last CR LF becomes a final line, a log ending in CR LF adds no empty line,
    // and an empty log gives no lines.
    if (start < sessionLog.size()) lines.push_back(sessionLog.substr(start));
    return lines;
}

int ListenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves the port at 0, so the kernel picks a free one; getsockname then
    // reads the chosen port back in network order, which ntohs converts.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd, backlog);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace kx::test
