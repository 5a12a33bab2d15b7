// ThreadedSink: the records reach the sink behind it in their order across many batches, and a
// failure of that sink ends the run with its reason.

#include "archive/threaded_sink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

// What the sink behind the thread saw; kept by the test, since the thread's sink owns the sink.
struct Seen {
    std::vector<double> values;
    std::vector<std::string> frames;
    bool finished = false;
    bool abandoned = false;
};

class ListingSink : public RecordSink {
public:
    ListingSink(Seen& seen, std::size_t failAt) : seen_(seen), failAt_(failAt) {}
    bool Write(const ArchivedRecord& archived) override {
        if (seen_.values.size() == failAt_) return Fail({"cannot write", "out.csv", "disk full"});
        seen_.values.push_back(archived.record.ChannelValues[0]);
        seen_.frames.emplace_back(archived.frame);
        return true;
    }
    bool Finish() override {
        seen_.finished = true;
        return true;
    }
    void Abandon() override { seen_.abandoned = true; }

private:
    Seen& seen_;
    const std::size_t failAt_;
};

constexpr std::size_t kRecords = 5000;  // many times the records the thread holds at once

// Writes records 0, 1, ... with their number as first value and frame; stops at the first
// refused record and returns how many were taken.
std::size_t WriteRecords(ThreadedSink& sink) {
    TelemetryRecord record;
    for (std::size_t n = 0; n < kRecords; ++n) {
        record.ChannelValues[0] = static_cast<double>(n);
        const std::string frame = "frame " + std::to_string(n);
        if (!sink.Write({record, frame})) return n;
    }
    return kRecords;
}

TEST(ThreadedSink, HandsOnEveryRecordAndFrameInOrder) {
    Seen seen;
    ThreadedSink sink(std::make_unique<ListingSink>(seen, kRecords + 1));
    ASSERT_EQ(WriteRecords(sink), kRecords);
    ASSERT_TRUE(sink.Finish());
    ASSERT_EQ(seen.values.size(), kRecords);
    for (std::size_t n = 0; n < kRecords; ++n) {
        ASSERT_EQ(seen.values[n], static_cast<double>(n));
        ASSERT_EQ(seen.frames[n], "frame " + std::to_string(n));
    }
    EXPECT_TRUE(seen.finished);
    EXPECT_FALSE(seen.abandoned);
}

TEST(ThreadedSink, AFailureBehindTheThreadEndsTheRunWithItsReason) {
    for (const std::size_t failAt : {std::size_t{0}, std::size_t{300}, std::size_t{4999}}) {
        Seen seen;
        ThreadedSink sink(std::make_unique<ListingSink>(seen, failAt));
        WriteRecords(sink);
        EXPECT_FALSE(sink.Finish()) << failAt;
        EXPECT_EQ(sink.Error().Text(), "cannot write out.csv: disk full") << failAt;
        EXPECT_EQ(seen.values.size(), failAt);
        EXPECT_FALSE(seen.finished) << failAt;
        EXPECT_TRUE(seen.abandoned) << failAt;
    }
}

TEST(ThreadedSink, AbandonedPartWayWritesNothingLasting) {
    Seen seen;
    ThreadedSink sink(std::make_unique<ListingSink>(seen, kRecords + 1));
    ASSERT_EQ(WriteRecords(sink), kRecords);
    sink.Abandon();
    EXPECT_FALSE(seen.finished);
    EXPECT_TRUE(seen.abandoned);
}

}  // namespace
}  // namespace kx
