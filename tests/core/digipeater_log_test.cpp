// The digipeater message list and the sorted list of distinct senders.

#include "sources/digipeater_log.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using Lines = std::vector<std::string>;

// The fixture keeps one Session and one FrameEvents. Add passes both, with the reception text and
// the message, to AddDigipeaterMessage, and Messages and Calls read the lists kept in the session.
class DigipeaterTest : public testing::Test {
protected:
    void Add(const std::string& text, const std::string& rxTimestamp = "") {
        AddDigipeaterMessage(session, port, rxTimestamp, text);
    }
    const Lines& Messages() const { return session.Digipeater.Messages; }
    const Lines& Calls() const { return session.Digipeater.UniqueCalls; }

    Session session;
    FrameEvents port;
};

// The sender is the text before the first '>'. It is the whole text when there is no '>', and
// empty when '>' comes first.
TEST(DigipeaterSender, IsTheTextBeforeTheFirstAngleBracket) {
    EXPECT_EQ(DigipeaterSender("AB1CD>CQ:HELLO"), "AB1CD");
    EXPECT_EQ(DigipeaterSender("A>B>C"), "A");
    EXPECT_EQ(DigipeaterSender("HELLO"), "HELLO");
    EXPECT_EQ(DigipeaterSender(">CQ"), "");
    EXPECT_EQ(DigipeaterSender(""), "");
}

// Each message is stored as the reception text, two spaces and the message, and a sender that
// appears again is not listed twice.
TEST_F(DigipeaterTest, ListsEveryMessageAndEachSenderOnce) {
    Add("AB1CD>CQ:HELLO", "2022-11-09 19:50:46");
    EXPECT_EQ(Messages(), Lines{"2022-11-09 19:50:46  AB1CD>CQ:HELLO"});
    EXPECT_EQ(Calls(), Lines{"AB1CD"});

    Add("AB1CD>CQ:AGAIN", "later");
    EXPECT_EQ(Messages().size(), 2u);
    EXPECT_EQ(Messages()[1], "later  AB1CD>CQ:AGAIN");
    EXPECT_EQ(Calls(), Lines{"AB1CD"});
}

// Calls stays sorted without regard to case, but "AB1CD" and "ab1cd" count as different senders,
// and a text without '>' is its own sender.
TEST_F(DigipeaterTest, KeepsSendersSortedIgnoringCaseButComparesThemExactly) {
    for (const char* text : {"ZZ9>CQ", "AB1CD>CQ", "m0abc>CQ", "ab1cd>CQ", "HELLO", "AB1CD>x"}) {
        Add(text);
    }
    EXPECT_EQ(Calls(), (Lines{"AB1CD", "ab1cd", "HELLO", "m0abc", "ZZ9"}));
    EXPECT_EQ(Messages().size(), 6u);
}

// The satellite's call and an empty sender are never listed, though their messages are. An empty
// message with no reception text leaves just the two spaces.
TEST_F(DigipeaterTest, NeverCountsTheSatelliteOrAnEmptySender) {
    Add("Kestralix>CQ:BEACON");
    Add(">CQ");
    Add("");
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Messages().size(), 3u);
    EXPECT_EQ(Messages()[2], "  ");

    Add("KESTRALIX>CQ");  // the comparison with the satellite's call is exact
    EXPECT_EQ(Calls(), Lines{"KESTRALIX"});
}

// Tabs and NUL bytes are kept in both the message and the sender, so these strings are built with
// explicit lengths.
TEST_F(DigipeaterTest, KeepsControlCharactersInTheLine) {
    Add(std::string("A\tB\0C", 5));
    EXPECT_EQ(Messages()[0], std::string("  A\tB\0C", 7));
    EXPECT_EQ(Calls(), Lines{std::string("A\tB\0C", 5)});
}

}  // namespace
}  // namespace kx
