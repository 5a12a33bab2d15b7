// The loading half of the open commands: the selection list's order, files that are never
// written, and files that cannot be read.

#include "sources/open_files.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace kx {
namespace {

using Lines = std::vector<std::string>;
using test::KissDataFrame;

// Writes 0 and the tag into bytes 13 and 14 of a zero frame. The loaders read these back as
// ChannelValues[0], so the tag shows which file or line a record came from.
std::string TaggedFrame(int tag) {
    std::string frame = test::ZeroFrame();
    test::SetFrameBytes(frame, 13, {0, tag});
    return frame;
}

// Case is ignored in the whole path, so "/Logs/c.kss" comes after "/logs/b.kss". A.kss and a.kss,
// equal when case is ignored, come out with A first.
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
    FrameRouter router{session, port};
};

TEST_F(LoadSelectionTest, LoadsTheFilesInListOrderIntoOneStore) {
    test::WriteBytes(dir.File("b.kss"), KissDataFrame(TaggedFrame(2)));
    test::WriteBytes(dir.File("A.kss"),
                     KissDataFrame(TaggedFrame(1)) + KissDataFrame(TaggedFrame(1)));
    // Clears the session before the load.
    ResetForLoad(session, port);
    SetSelection(session, {dir.File("b.kss"), dir.File("A.kss")}, ReaderKind::KissLog);
    // A.kss sorts first, so its two tag-1 frames become records 1 and 2, and b.kss's frame becomes
    // record 3.
    EXPECT_EQ(LoadSelection(router, ReaderKind::KissLog).Text(), "");
    ASSERT_EQ(session.Store.RecordCount(), 3);
    EXPECT_EQ(session.Store.At(1).ChannelValues[0], 1);
    EXPECT_EQ(session.Store.At(3).ChannelValues[0], 2);
    // The path of the last file loaded; finishLoads counts one finish per file.
    EXPECT_EQ(session.CurrentInputPath, dir.File("b.kss"));
    EXPECT_EQ(port.finishLoads, 2);

    // Loading the same selection again after a reset ends where the first load ended.
    ResetForLoad(session, port);
    EXPECT_EQ(session.SessionLog, "");
    LoadSelection(router, ReaderKind::KissLog);
    EXPECT_EQ(session.Store.RecordCount(), 3);
}

// A KISS log chosen by mistake with the SatNOGS command, or an LF-only export, is read as it
// is and never written.
TEST_F(LoadSelectionTest, TheSatnogsCommandNeverWritesAFile) {
    // LF line ends, not the CRLF used in the other SatNOGS lines here.
    const std::string lfOnly = "2022-11-10 07:40:01|00\n2022-11-10 07:40:00|01\n";
    const std::string kissLog =
        KissDataFrame(TaggedFrame(1)) + "\n" + KissDataFrame(TaggedFrame(10));
    test::WriteBytes(dir.File("chosen-as-kiss.kss"), kissLog);
    test::WriteBytes(dir.File("export.csv"), lfOnly);
    // Whatever kind the selection was made with, it is loaded with the SatNOGS reader, and both
    // files must stay byte for byte as written.
    for (ReaderKind chosenWith : {ReaderKind::KissLog, ReaderKind::SatnogsCsv}) {
        SetSelection(session, {dir.File("chosen-as-kiss.kss"), dir.File("export.csv")}, chosenWith);
        EXPECT_EQ(LoadSelection(router, ReaderKind::SatnogsCsv).Text(), "");
        EXPECT_EQ(test::ReadBytes(dir.File("chosen-as-kiss.kss")), kissLog);
        EXPECT_EQ(test::ReadBytes(dir.File("export.csv")), lfOnly);
    }
    // No other file is left in the folder.
    EXPECT_EQ(dir.Entries(), (Lines{"chosen-as-kiss.kss", "export.csv"}));
}

TEST_F(LoadSelectionTest, StopsAtASatnogsFileThatCannotBeRead) {
    test::WriteBytes(dir.File("b.csv"), "2022-11-10 07:40:01|00\r\n");
    // a.csv is never written, so the first file of the list fails.
    SetSelection(session, {dir.File("a.csv"), dir.File("b.csv")}, ReaderKind::SatnogsCsv);
    const std::string error = LoadSelection(router, ReaderKind::SatnogsCsv).Text();
    EXPECT_EQ(error, "cannot read " + dir.File("a.csv") + ": No such file or directory");
    // The load stops at the first failure, so b.csv adds nothing to the session log.
    EXPECT_EQ(session.SessionLog, "");  // b.csv was not loaded
}

// A listener that stops the load (the window's cancel) keeps the records read before and
// leaves the files after unread, for both readers.
TEST_F(LoadSelectionTest, StopsWhereTheListenerStopsIt) {
    // Asks to continue only while the store holds fewer than two records, so the load stops inside
    // the first file.
    struct StoppingPort : test::RecordingPort {
        const Session* session = nullptr;
        bool ContinueLoad() override {
            // Calls the base so its counters are kept.
            RecordingPort::ContinueLoad();
            return session->Store.RecordCount() < 2;
        }
    };
    // The lines are newest first, yet records 1 and 2 below have tags 1 and 2, so the SatNOGS
    // reader adds them oldest first, the same order the KISS log holds them in.
    const std::string satnogsLines = "2022-11-10 07:40:03|" + HexBytesText(TaggedFrame(3)) +
                                     "\r\n2022-11-10 07:40:02|" + HexBytesText(TaggedFrame(2)) +
                                     "\r\n2022-11-10 07:40:01|" + HexBytesText(TaggedFrame(1)) +
                                     "\r\n";
    const std::string kissLog = KissDataFrame(TaggedFrame(1)) + KissDataFrame(TaggedFrame(2)) +
                                KissDataFrame(TaggedFrame(3));
    const struct {
        ReaderKind reader;
        std::string content;
    } cases[] = {{ReaderKind::KissLog, kissLog}, {ReaderKind::SatnogsCsv, satnogsLines}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reader == ReaderKind::KissLog ? "KISS" : "SatNOGS");
        Session loading;
        StoppingPort stopping;
        stopping.session = &loading;
        FrameRouter stoppingRouter(loading, stopping);
        test::WriteBytes(dir.File("a"), c.content);
        test::WriteBytes(dir.File("b"), c.content);
        SetSelection(loading, {dir.File("a"), dir.File("b")}, c.reader);
        EXPECT_EQ(LoadSelection(stoppingRouter, c.reader).Text(), "");
        ASSERT_EQ(loading.Store.RecordCount(), 2);
        EXPECT_EQ(loading.Store.At(1).ChannelValues[0], 1);
        EXPECT_EQ(loading.Store.At(2).ChannelValues[0], 2);
        // b was never begun, and only a's load finished.
        EXPECT_EQ(loading.CurrentInputPath, dir.File("a"));  // b was never begun
        EXPECT_EQ(stopping.finishLoads, 1);
    }
}

}  // namespace
}  // namespace kx
