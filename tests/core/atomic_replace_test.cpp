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
#include "program_runner.h"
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
         [&] { return WriteCsvFile(session).Written(); }},
        {"magnetometer file", dir.File("pass_mag.csv"), "old mag\r\n",
         [&] { return WriteMagFile(session).Written(); }},
        {"TLM report", dir.File("pass.tlm"), "old report\r\n",
         [&] { return WriteTlmFile(session, ViewOfRecord(session.Store.At(1))).Written(); }},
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

// Where the file system has no unnamed files, every output is written through a named
// temporary file beside it instead, renamed over the target in the same way.
TEST(AtomicReplace, WithoutUnnamedFilesEveryOutputIsStillReplacedWhole) {
    const test::TempDir dir;
    const std::string input = dir.File("pass.kss");
    test::WriteBytes(input, test::KissDataFrame(test::ZeroFrame(101)));
    const std::vector<std::string> noTmpfile{
        "LD_PRELOAD=" KX_EIO_SHIM, "KX_NO_TMPFILE=1",
        "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
    const std::vector<std::string> cases[] = {
        {"--csv", dir.File("out.csv"), input},
        {"--all", "--csv", dir.File("out.csv"), input},
        {"--all", "--influx-out", dir.File("out.csv"), input},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[1]);
        test::WriteBytes(dir.File("out.csv"), "old");
        const std::string held = dir.File("held");
        ASSERT_EQ(::link(dir.File("out.csv").c_str(), held.c_str()), 0);
        const test::ProgramRun run = test::RunDecodeProgram(args, noTmpfile);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(test::ReadBytes(dir.File("out.csv")), "old");
        EXPECT_EQ(test::ReadBytes(held), "old");  // replaced, not written into
        ::unlink(held.c_str());
        EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out.csv", "pass.kss"}));
    }
}

// An output path that is a symbolic link: followed as open() follows it, except a link that
// another user planted in a folder anyone can write to (sticky, like /tmp), which would let
// that user choose the file a privileged run replaces.
TEST(AtomicReplace, ALinkPlantedInAStickyFolderByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a link to another user needs root";
    const test::TempDir dir;
    const std::string input = dir.File("pass.kss");
    test::WriteBytes(input, test::KissDataFrame(test::ZeroFrame(101)));
    const std::string secret = dir.File("secret");
    const std::string sticky = dir.File("sticky"), plain = dir.File("plain");
    std::filesystem::create_directory(sticky);
    std::filesystem::create_directory(plain);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(plain.c_str(), 0777), 0);
    constexpr uid_t kOtherUser = 65534;

    const struct {
        std::string folder;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {sticky, kOtherUser, false},
        {sticky, ::geteuid(), true},  // the user's own link
        {plain, kOtherUser, true},    // not a sticky folder
    };
    for (const bool all : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.folder + " link owner " + std::to_string(c.linkOwner) +
                         (all ? " --all" : ""));
            test::WriteBytes(secret, "keep me\n");
            const std::string link = c.folder + "/evil.csv";
            std::filesystem::remove(link);
            ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
            ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);
            std::vector<std::string> args{"--csv", link, input};
            if (all) args.insert(args.begin(), "--all");
            const test::ProgramRun run = test::RunDecodeProgram(args);
            if (c.followed) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_TRUE(std::filesystem::is_symlink(link));
                EXPECT_NE(test::ReadBytes(secret), "keep me\n");
            } else {
                EXPECT_EQ(run.status, 1);
                EXPECT_EQ(run.err, "kestralix-decode: cannot write " + link +
                                       ": the symbolic link " + link +
                                       " belongs to another user in a folder anyone can write "
                                       "to (sticky); it is not followed\n");
                EXPECT_EQ(test::ReadBytes(secret), "keep me\n");
            }
            EXPECT_EQ(test::FolderEntries(c.folder), std::vector<std::string>{"evil.csv"});
        }
    }
}

}  // namespace
}  // namespace kx
