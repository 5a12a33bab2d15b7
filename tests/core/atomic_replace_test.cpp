// Every file the program rewrites (the three exports) is replaced whole by a rename: a reader that
// holds the old file keeps the old bytes, the path shows only the old or the new content, and a
// failed write leaves the old file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "test_support.h"
#include "util/file_io.h"

namespace kx {
namespace {

ino_t Inode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_ino;
}

TEST(AtomicReplace, EveryRewriteReplacesTheFileInsteadOfWritingIntoIt) {
    const test::TempDir dir;
    Session session;
    session.CurrentInputPath = dir.File("pass.kss");
    FrameEvents port;
    test::Decode(session, port, test::ZeroFrame(101));

    const struct {
        const char* name;
        std::string path;
        std::string oldBytes;
        std::function<bool()> rewrite;  // true when it reports success
    } cases[] = {
        {"csv export", dir.File("pass.csv"), "old csv\r\n",
         [&] { return WriteCsvFile(session).written; }},
        {"magnetometer file", dir.File("pass_mag.csv"), "old mag\r\n",
         [&] { return WriteMagFile(session).written; }},
        {"TLM report", dir.File("pass.tlm"), "old report\r\n",
         [&] { return WriteTlmFile(session, ViewOfRecord(session.Store.At(1))).written; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteBytes(c.path, c.oldBytes);
        // A second name for the old file stands for a reader that has it open.
        const std::string held = c.path + ".held";
        ASSERT_EQ(::link(c.path.c_str(), held.c_str()), 0);
        const ino_t before = Inode(c.path);

        ASSERT_TRUE(c.rewrite());
        EXPECT_NE(Inode(c.path), before);
        EXPECT_NE(test::ReadBytes(c.path), c.oldBytes);
        EXPECT_EQ(test::ReadBytes(held), c.oldBytes);
        ::unlink(held.c_str());
    }
    // No temporary file is left behind.
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"pass.csv", "pass.tlm", "pass_mag.csv"}));
}

// Whether the process `pid` has a file of `folder` open.
bool HasFileOpenIn(pid_t pid, const std::string& folder) {
    std::error_code ec;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
        const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
        if (target.rfind(folder + "/", 0) == 0) return true;
    }
    return false;
}

// A process killed while it writes an export leaves neither a temporary file nor a partial
// export beside it.
TEST(AtomicReplace, AProcessKilledWhileWritingLeavesNothingBehind) {
    const test::TempDir dir;
    const std::string path = dir.File("big.csv");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string bytes(128u << 20, 'x');
        WriteFileAtomically(path, bytes);
        ::_exit(0);
    }
    while (!HasFileOpenIn(child, dir.Path().string())) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) GTEST_SKIP() << "the write was too quick";
        ::usleep(1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const auto entries = dir.Entries();
    EXPECT_TRUE(entries.empty() || entries == std::vector<std::string>{"big.csv"})
        << entries.front();
    if (!entries.empty()) {
        EXPECT_EQ(std::filesystem::file_size(path), 128u << 20);
    }
}

}  // namespace
}  // namespace kx
