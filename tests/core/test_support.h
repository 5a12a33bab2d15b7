#pragma once
// Frames, recorded events and temporary files shared by the core tests.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "decode/channel_lookup.h"
#include "decode/session.h"
#include "decode/telemetry_decoder.h"
#include "kiss_log_builder.h"

namespace kx::test {

// Bytes from a list of values 0..255.
std::string Bytes(std::initializer_list<int> values);

// A frame of n frame bytes, all zero.
inline std::string ZeroFrame(std::size_t n = 101) {
    return std::string(n, '\0');
}

// Writes `values` into `frame` from frame byte `firstByte` on (frame bytes count from 1).
void SetFrameBytes(std::string& frame, int firstByte, std::initializer_list<int> values);

// Writes channel `channel`'s raw value into `frame` where the channel table puts it.
void SetChannelRaw(std::string& frame, int channel, std::int64_t raw);

// Makes `store` hold records 1 to `count` (a new load; the slots keep what they held).
void HoldRecords(RecordStore& store, int count);

// A telemetry frame of `length` zero bytes whose Proc Time channel carries `tag`.
std::string TaggedFrame(int tag, std::size_t length = 101);

// Routes `frame` (frame bytes 1 to n, a telemetry length) as a file's frame.
void Decode(Session& session, FrameEvents& port, std::string_view frame,
            const std::string& rxTimestamp = "rx");

// Events that remember what the core reported.
class RecordingPort : public FrameEvents {
public:
    std::string status;
    int scrollMaximum = -1;
    int finishLoads = 0;
    int loadChecks = 0;
    int progressMaximum = -1;
    std::vector<int> progressValues;
    std::function<void()> betweenFrames;  // runs inside ContinueLoad, between two frames

    void OnStatus(const std::string& text) override { status = text; }
    void OnStoreFull() override { status = RecordStoreFullText(); }
    void OnRecordDecoded(const ReceivedFrame&, int recordCount) override {
        scrollMaximum = recordCount;
    }
    void OnLoadFinished() override { ++finishLoads; }
    void OnLoadSteps(int steps) override { progressMaximum = steps; }
    void OnLoadStep(int step) override { progressValues.push_back(step); }
    bool ContinueLoad() override {
        ++loadChecks;
        if (betweenFrames) betweenFrames();
        return true;
    }
};

// Names of the entries in `folder`, sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // The path of `name` inside the folder, as text.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    std::vector<std::string> Entries() const { return FolderEntries(path_); }

private:
    std::filesystem::path path_;
};

// Makes `dir` the working folder for the life of the object.
class ScopedCurrentDir {
public:
    explicit ScopedCurrentDir(const std::filesystem::path& dir);
    ~ScopedCurrentDir();
    ScopedCurrentDir(const ScopedCurrentDir&) = delete;
    ScopedCurrentDir& operator=(const ScopedCurrentDir&) = delete;

private:
    std::filesystem::path previous_;
};

void WriteBytes(const std::string& path, std::string_view bytes);
std::string ReadBytes(const std::string& path);

// The session log lines, CR LF removed.
std::vector<std::string> LogLines(const std::string& sessionLog);

// A socket listening on a free port of 127.0.0.1 (the port goes to `port`), for the tests'
// own servers.
int ListenOnLoopback(int backlog, int& port);

}  // namespace kx::test
