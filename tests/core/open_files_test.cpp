// The loading half of the open commands: the selection list's order and which files the
// SatNOGS command may rewrite.

#include "sources/open_files.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kx {
namespace {

using Lines = std::vector<std::string>;
using test::KissDataFrame;

std::string TaggedFrame(int tag) {
    std::string frame = test::ZeroFrame();
    test::SetFrameBytes(frame, 13, {0, tag});
    return frame;
}

TEST(SetSelection, SortsThePathsIgnoringCase) {
    Session session;
    SetSelection(session, {"/logs/b.kss", "/logs/A.kss", "/Logs/c.kss", "/logs/a.kss"},
                 ReaderKind::KissLog);
    EXPECT_EQ(session.SelectionList,
              (Lines{"/logs/A.kss", "/logs/a.kss", "/logs/b.kss", "/Logs/c.kss"}));
}

class LoadSelectionTest : public testing::Test {
protected:
    test::TempDir dir;
    Session session;
    test::RecordingPort port;
};

TEST_F(LoadSelectionTest, LoadsTheFilesInListOrderIntoOneStore) {
    test::WriteBytes(dir.File("b.kss"), KissDataFrame(TaggedFrame(2)));
    test::WriteBytes(dir.File("A.kss"),
                     KissDataFrame(TaggedFrame(1)) + KissDataFrame(TaggedFrame(1)));
    ResetForLoad(session, port);
    SetSelection(session, {dir.File("b.kss"), dir.File("A.kss")}, ReaderKind::KissLog);
    EXPECT_EQ(LoadSelection(session, port, ReaderKind::KissLog), "");
    ASSERT_EQ(session.Store.RecordCount, 3);
    EXPECT_EQ(session.Store.At(1).ChannelValues[0], 1);
    EXPECT_EQ(session.Store.At(3).ChannelValues[0], 2);
    EXPECT_EQ(session.CurrentInputPath, dir.File("b.kss"));
    EXPECT_EQ(port.finishLoads, 2);

    // Loading the same selection again after a reset ends where the first load ended.
    ResetForLoad(session, port);
    EXPECT_EQ(session.SessionLog, "");
    LoadSelection(session, port, ReaderKind::KissLog);
    EXPECT_EQ(session.Store.RecordCount, 3);
}

TEST_F(LoadSelectionTest, NormalisesOnlyFilesChosenAsSatnogsExports) {
    const std::string lfOnly = "2022-11-10 07:40:01|00\n2022-11-10 07:40:00|01\n";
    test::WriteBytes(dir.File("chosen-as-kiss.kss"), lfOnly);
    SetSelection(session, {dir.File("chosen-as-kiss.kss")}, ReaderKind::KissLog);
    EXPECT_EQ(LoadSelection(session, port, ReaderKind::SatnogsCsv), "");
    EXPECT_EQ(test::ReadBytes(dir.File("chosen-as-kiss.kss")), lfOnly);

    test::WriteBytes(dir.File("export.csv"), lfOnly);
    SetSelection(session, {dir.File("export.csv")}, ReaderKind::SatnogsCsv);
    EXPECT_EQ(LoadSelection(session, port, ReaderKind::SatnogsCsv), "");
    EXPECT_EQ(test::ReadBytes(dir.File("export.csv")),
              "2022-11-10 07:40:01|00\r\n2022-11-10 07:40:00|01\r\n");
}

TEST_F(LoadSelectionTest, StopsAtASatnogsFileThatCannotBeRead) {
    test::WriteBytes(dir.File("b.csv"), "2022-11-10 07:40:01|00\r\n");
    SetSelection(session, {dir.File("a.csv"), dir.File("b.csv")}, ReaderKind::SatnogsCsv);
    const std::string error = LoadSelection(session, port, ReaderKind::SatnogsCsv);
    EXPECT_EQ(error.rfind("cannot read " + dir.File("a.csv"), 0), 0u) << error;
    EXPECT_EQ(session.SessionLog, "");  // b.csv was not loaded
}

}  // namespace
}  // namespace kx
