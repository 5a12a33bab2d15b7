// The SatNOGS reader: every line is a frame, repeated lines are dropped, the file is read
// from the bottom up, any line end counts, and the file is never written.

#include "sources/satnogs_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>

#include "decode/field_readers.h"
#include "test_support.h"

namespace kx {
namespace {

using test::TaggedFrame;

// A telemetry frame tagged in its Proc Time channel, as a line's hex text.
std::string TaggedHex(int tag) {
    return HexBytesText(TaggedFrame(tag));
}

std::string Line(const char* time, const std::string& hex) {
    return std::string(time) + "|" + hex;
}

const std::string kH = Line("2022-11-10 07:40:03", TaggedHex(3));
const std::string kX = Line("2022-11-10 07:40:02", TaggedHex(2));
const std::string kY = Line("2022-11-10 07:40:01", TaggedHex(1));

class SatnogsTest : public testing::Test {
protected:
    void Load(const std::string& content) {
        path = dir.File("export.csv");
        test::WriteBytes(path, content);
        LoadSatnogsCsv(router, path);
    }
    // The Proc Time tags of the records, in store order.
    std::vector<int> Tags() const {
        std::vector<int> tags;
        for (int n = 1; n <= session.Store.RecordCount(); ++n) {
            tags.push_back(static_cast<int>(session.Store.At(n).ChannelValues[0]));
        }
        return tags;
    }
    std::vector<std::string> Log() const { return test::LogLines(session.SessionLog); }

    test::TempDir dir;
    std::string path;
    Session session;
    test::RecordingPort port;
    FrameRouter router{session, port};
};

TEST_F(SatnogsTest, DecodesEveryLineFromTheBottomUp) {
    Load(kH + "\r\n" + kX + "\r\n" + kY + "\r\n");
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 3}));  // the first line is a frame too
    const auto log = Log();
    ASSERT_EQ(log.size(), 7u);
    EXPECT_EQ(log[0], "file: " + path);
    EXPECT_EQ(log[1], "records from SatNOGS: 3");
    EXPECT_EQ(log[2], "after removing duplicates: 3");
    EXPECT_EQ(log[3], "");
    EXPECT_EQ(log[4], "2022-11-10 07:40:01 | " + TaggedHex(1));
    EXPECT_EQ(log[6], "2022-11-10 07:40:03 | " + TaggedHex(3));
    EXPECT_EQ(session.Store.At(1).RxTimestamp, "2022-11-10 07:40:01");
    EXPECT_EQ(port.finishLoads, 1);
}

TEST_F(SatnogsTest, ReadsAFinalLineWithoutLineEnd) {
    Load(kH + "\r\n" + kX + "\r\n" + kY);
    EXPECT_EQ(Log()[1], "records from SatNOGS: 2");
    EXPECT_EQ(Log()[2], "after removing duplicates: 3");
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 3}));
}

TEST_F(SatnogsTest, DropsOnlyLinesEqualToTheLineAbove) {
    Load(kH + "\r\n" + kX + "\r\n" + kX + "\r\n" + kY + "\r\n");
    EXPECT_EQ(Log()[2], "after removing duplicates: 3");
    EXPECT_EQ(Tags(), (std::vector<int>{1, 2, 3}));

    Session again;
    FrameRouter againRouter{again, port};
    test::WriteBytes(path, kX + "\r\n" + kY + "\r\n" + kX + "\r\n");
    LoadSatnogsCsv(againRouter, path);
    ASSERT_EQ(again.Store.RecordCount(), 3);
    EXPECT_EQ(again.Store.At(1).ChannelValues[0], 2);
    EXPECT_EQ(again.Store.At(3).ChannelValues[0], 2);
}

TEST_F(SatnogsTest, DropsALineOnlyWhenItEqualsTheLineAbove) {
    const std::string longA(100000, 'a'), longB = longA.substr(1) + "b";
    const struct {
        const char* name;
        std::string content;
        int kept;
    } cases[] = {
        {"one line", "a", 1},
        {"runs", "a\r\na\r\na\r\nb\r\n", 2},
        {"not neighbours", "a\r\nb\r\na\r\n", 3},
        {"case counts", "a\r\nA\r\n", 2},
        {"empty lines", "\r\n\r\n", 1},
        // Lines longer than a read block, equal and unequal only in their last byte.
        {"long equal lines", longA + "\r\n" + longA + "\r\n", 1},
        {"long lines unequal at the end", longA + "\r\n" + longB + "\r\n", 2},
    };
    for (const auto& c : cases) {
        Session fresh;
        FrameRouter freshRouter{fresh, port};
        test::WriteBytes(dir.File("x.csv"), c.content);
        EXPECT_EQ(LoadSatnogsCsv(freshRouter, dir.File("x.csv")).Text(), "") << c.name;
        EXPECT_EQ(test::LogLines(fresh.SessionLog).at(2),
                  "after removing duplicates: " + std::to_string(c.kept))
            << c.name;
    }
}

TEST_F(SatnogsTest, HandlesFilesWithoutFrames) {
    const struct {
        const char* name;
        std::string content;
        const char* pairs;
        const char* kept;
    } cases[] = {
        {"empty", "", "records from SatNOGS: -1", "after removing duplicates: 0"},
        {"one short line", "2022-11-10 07:40:01", "records from SatNOGS: 0",
         "after removing duplicates: 1"},
        {"blank lines", "\r\n\r\n\r\n", "records from SatNOGS: 3", "after removing duplicates: 1"},
        {"not hex", "2022-11-10 07:40:01|not a frame at all\r\n", "records from SatNOGS: 1",
         "after removing duplicates: 1"},
        {"NUL bytes", std::string(300, '\0') + "\r\n", "records from SatNOGS: 1",
         "after removing duplicates: 1"},
    };
    for (const auto& c : cases) {
        Session fresh;
        FrameRouter freshRouter{fresh, port};
        test::WriteBytes(dir.File("x.csv"), c.content);
        LoadSatnogsCsv(freshRouter, dir.File("x.csv"));
        const auto log = test::LogLines(fresh.SessionLog);
        EXPECT_EQ(log.at(1), c.pairs) << c.name;
        EXPECT_EQ(log.at(2), c.kept) << c.name;
        EXPECT_EQ(fresh.Store.RecordCount(), 0) << c.name;
    }
}

TEST_F(SatnogsTest, AShortLineHoldsNoFrame) {
    Load("short line\r\n" + Line("2022-11-10 07:40:09", "000000001D030102") + "\r\n");
    // Bottom up: the marked line is listed with its own time; the short line adds nothing.
    EXPECT_EQ(session.Digipeater.Messages,
              std::vector<std::string>{"2022-11-10 07:40:09  \x01\x02"});
}

TEST_F(SatnogsTest, ReadsLowerCaseHexAndLogsItAsWritten) {
    std::string lower = TaggedHex(0x1AB);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ASSERT_NE(lower, TaggedHex(0x1AB));
    Load(Line("2022-11-10 07:40:01", lower) + "\r\n");
    EXPECT_EQ(Tags(), std::vector<int>{0x1AB});
    EXPECT_EQ(Log()[4], "2022-11-10 07:40:01 | " + lower);
}

// The frame of a hex text reads each pair as HexTextToNumber reads it: every pair of byte
// values, and an odd last character.
TEST(SatnogsHex, EveryPairReadsAsHexTextToNumber) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const std::string pair{static_cast<char>(a), static_cast<char>(b)};
            const std::string frame = FrameFromHex(pair + pair.substr(0, 1));
            ASSERT_EQ(frame.size(), 2u);
            ASSERT_EQ(static_cast<unsigned char>(frame[0]),
                      static_cast<unsigned char>(HexTextToNumber(pair)))
                << a << " " << b;
            ASSERT_EQ(static_cast<unsigned char>(frame[1]),
                      static_cast<unsigned char>(HexTextToNumber(pair.substr(0, 1))));
        }
    }
    EXPECT_EQ(FrameFromHex(""), "");
}

TEST_F(SatnogsTest, TellsTelemetryByTheNumberOfDigits) {
    const std::string digits202 = TaggedHex(5);
    ASSERT_EQ(digits202.size(), 202u);
    Load(Line("2022-11-10 07:40:02", digits202 + "F") + "\r\n" +
         Line("2022-11-10 07:40:01", digits202) + "\r\n");
    EXPECT_EQ(Tags(), std::vector<int>{5});  // 203 digits make 102 bytes: not telemetry
}

TEST_F(SatnogsTest, NoTruncationOfAGoodLineIsMisread) {
    const std::string full = Line("2022-11-10 07:40:01", TaggedHex(1)) + "\r\n";
    for (std::size_t length = 0; length < full.size(); ++length) {
        Session fresh;
        FrameRouter freshRouter{fresh, port};
        test::WriteBytes(dir.File("cut.csv"), std::string_view(full).substr(0, length));
        LoadSatnogsCsv(freshRouter, dir.File("cut.csv"));
        // 201 digits still make 101 bytes, the last from one digit; a lone CR ends the line.
        const std::size_t digits = length > 20 ? length - 20 : 0;
        EXPECT_EQ(fresh.Store.RecordCount(),
                  digits == 201 || digits == 202 || digits == 203 ? 1 : 0)
            << length;
    }
}

// Lines end at CR LF, LF or CR in any mix, wherever the reads of the file are cut; a byte
// order mark before the first line is not part of it. The file is only read.
TEST_F(SatnogsTest, CountsEveryLineWhateverItsLineEnd) {
    const std::string bom = "\xEF\xBB\xBF";
    const struct {
        const char* name;
        std::string content;
        const char* ends;
        std::vector<int> tags;
    } cases[] = {
        {"CR LF", kH + "\r\n" + kX + "\r\n" + kY + "\r\n", "3", {1, 2, 3}},
        {"LF", kH + "\n" + kX + "\n" + kY + "\n", "3", {1, 2, 3}},
        {"CR", kH + "\r" + kX + "\r" + kY + "\r", "3", {1, 2, 3}},
        {"mixed", kH + "\r\n" + kX + "\n" + kY + "\r" + kH + "\n", "4", {3, 1, 2, 3}},
        {"LF CR is two ends", kH + "\n\r" + kX, "2", {2, 3}},
        {"byte order mark", bom + kH + "\n" + kX + "\n", "2", {2, 3}},
        {"byte order mark only", bom, "-1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session = Session();
        Load(c.content);
        EXPECT_EQ(Log().at(1), std::string("records from SatNOGS: ") + c.ends);
        EXPECT_EQ(Tags(), c.tags);
        if (!c.tags.empty()) {
            EXPECT_EQ(session.Store.At(static_cast<int>(c.tags.size())).RxTimestamp.size(), 19u);
        }
        EXPECT_EQ(test::ReadBytes(path), c.content);
    }
}

// A file of many lines is read in blocks: a CR LF cut between two blocks is still one line
// end, and the records are the same as from the lines one by one.
TEST_F(SatnogsTest, ReadsLongFilesAcrossReadBlocks) {
    std::string content;
    std::vector<int> expected;
    const char* ends[] = {"\r\n", "\n", "\r"};
    for (int i = 0; i < 2000; ++i) {
        content += Line("2022-11-10 07:40:01", TaggedHex(i)) + ends[i % 3];
        expected.insert(expected.begin(), i);
    }
    ASSERT_GT(content.size(), 6 * kInputBlockSize);
    Load(content);
    EXPECT_EQ(Log().at(1), "records from SatNOGS: 2000");
    EXPECT_EQ(Tags(), expected);
}

TEST_F(SatnogsTest, NeverWritesTheFile) {
    const std::string lfOnly = kH + "\n" + kX + "\n";
    Load(lfOnly);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ::chmod(path.c_str(), 0444);
    session = Session();
    EXPECT_EQ(LoadSatnogsCsv(router, path).Text(), "");
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(test::ReadBytes(path), lfOnly);
    EXPECT_EQ(Tags(), (std::vector<int>{2, 3}));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"export.csv"});
}

TEST_F(SatnogsTest, ReportsAFileThatCannotBeOpenedAndLoadsNothing) {
    EXPECT_EQ(LoadSatnogsCsv(router, dir.File("missing.csv")).Text(),
              "cannot read " + dir.File("missing.csv") + ": No such file or directory");
    EXPECT_EQ(session.SessionLog, "");
    EXPECT_EQ(port.finishLoads, 0);
}

}  // namespace
}  // namespace kx
