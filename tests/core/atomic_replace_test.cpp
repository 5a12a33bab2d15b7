// Every file the program rewrites (the three exports) is replaced whole by a rename: a reader that
// holds the old file keeps the old bytes, the path shows only the old or the new content, and a
// failed write leaves the old file as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "test_support.h"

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
    WindowPort port;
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

}  // namespace
}  // namespace kx
