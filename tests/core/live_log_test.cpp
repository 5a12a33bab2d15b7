// kestralix-decode --live and the day's log: the log folder is checked before anything is
// received, a frame that does not reach the log is never printed and leaves no torn frame,
// and the run then ends with status 1. The server is real, on 127.0.0.1.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "app/headless_command.h"
#include "program_runner.h"
#include "scoped_mount.h"
#include "sources/kiss_log_reader.h"
#include "test_support.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;

// Serves `stream` to the first client on a free port of 127.0.0.1, then closes.
class OneShotServer {
public:
    explicit OneShotServer(std::string stream) {
        listener_ = test::ListenOnLoopback(1, port_);
        thread_ = std::thread([this, stream = std::move(stream)] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::size_t sent = 0;
            while (sent < stream.size()) {
                const ssize_t n =
                    ::send(client, stream.data() + sent, stream.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        });
    }
    ~OneShotServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

std::string TelemetryStream(int frames) {
    std::string stream;
    for (int i = 0; i < frames; ++i) {
        std::string frame = test::ZeroFrame();
        test::SetFrameBytes(frame, 13, {(i >> 8) & 0xFF, i & 0xFF, 0xC0, 0xDB});
        stream += test::KissDataFrame(frame);
    }
    return stream;
}

class LiveLogTest : public testing::Test {
protected:
    int Run(const std::string& server, const std::string& folder) {
        out.str("");
        err.str("");
        return RunDecodeCommand({"--live", server, "--log-dir", folder}, out, err);
    }

    test::TempDir dir;
    std::ostringstream out, err;
};

// A log folder that cannot take the log stops the run before it connects.
TEST_F(LiveLogTest, ALogFolderThatCannotBeWrittenIsRefusedAtStart) {
    const std::string readOnly = dir.File("read-only");
    std::filesystem::create_directory(readOnly);
    std::string whyNot;
    const auto mounted = test::ScopedMount::MakeReadOnly(readOnly, whyNot);
    test::WriteBytes(dir.File("a-file"), "");
    const struct {
        std::string folder;
        std::string message;
    } cases[] = {
        {dir.File("missing"), "the log folder " + dir.File("missing") + " does not exist"},
        {dir.File("a-file"), "the log folder " + dir.File("a-file") + " does not exist"},
        {readOnly, "cannot write to the log folder " + readOnly + ": Read-only file system"},
    };
    OneShotServer server(TelemetryStream(3));
    for (const auto& c : cases) {
        if (c.folder == readOnly && !mounted) {
            std::cout << "read-only case skipped: " << whyNot << "\n";
            continue;
        }
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(Run(server.Address(), c.folder), 1);
        EXPECT_EQ(err.str(), "kestralix-decode: " + c.message + "\n");
        EXPECT_EQ(out.str(), "");
    }
    // The server is still waiting for its first client: take the frames.
    EXPECT_EQ(Run(server.Address(), dir.Path().string()), 0);
    EXPECT_EQ(test::LogLines(out.str()).size(), 3u);
}

// A log folder that fills up: every printed frame is in the log, the log ends with a whole
// frame, and the run ends with status 1 at the first frame that did not fit.
TEST_F(LiveLogTest, AFullLogFolderEndsTheRunWithoutATornFrame) {
    const std::string disk = dir.File("disk");
    std::filesystem::create_directory(disk);
    std::string whyNot;
    const auto mounted = test::ScopedMount::MakeSmallTmpfs(disk, 64 * 1024, whyNot);
    if (!mounted) GTEST_SKIP() << whyNot;

    OneShotServer server(TelemetryStream(2000));
    EXPECT_EQ(Run(server.Address(), disk), 1);
    const auto printed = test::LogLines(out.str());
    ASSERT_GT(printed.size(), 100u);
    ASSERT_LT(printed.size(), 2000u);
    const auto logs = std::filesystem::directory_iterator(disk);
    const std::string logPath = logs->path().string();
    EXPECT_EQ(
        err.str().rfind(
            "kestralix-decode: cannot append to " + logPath + ": No space left on device\n", 0),
        0u)
        << err.str();

    // Four FENDs per frame appended (timestamp frame and data frame), the last at the end.
    const std::string logBytes = test::ReadBytes(logPath);
    EXPECT_EQ(logBytes.back(), '\xC0');
    Session reread;
    FrameEvents port;
    FrameRouter rereadRouter{reread, port};
    ASSERT_EQ(LoadKissLog(rereadRouter, logPath).Text(), "");
    EXPECT_EQ(test::LogLines(reread.SessionLog).at(0),
              "kiss frames: " + std::to_string(4 * printed.size()));
    ASSERT_EQ(static_cast<std::size_t>(reread.Store.RecordCount()), printed.size());
    EXPECT_EQ(reread.Store.At(reread.Store.RecordCount()).ChannelValues[0],
              static_cast<double>(printed.size() - 1));
}

// Standard output that cannot take a line ends the run with status 1.
TEST_F(LiveLogTest, AFullStandardOutputEndsTheRun) {
    OneShotServer server(TelemetryStream(5));
    const test::ProgramRun run = test::RunDecodeProgram(
        {"--live", server.Address(), "--log-dir", dir.Path().string()}, {}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "kestralix-decode: cannot write standard output: No space left on device\n");
}

}  // namespace
}  // namespace kx
