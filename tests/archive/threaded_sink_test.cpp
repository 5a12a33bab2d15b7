// ThreadedSink: the records reach the sink behind it in their order across many batches, also
// when the caller makes some batches' texts while the thread is behind, and a failure of that
// sink ends the run with its reason.

#include "archive/threaded_sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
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

// Writes a line per record, made from the record alone; slow to write records one by one, so
// that the caller gets ahead of the thread and makes batches' lines itself.
class SlowLineSink : public RecordSink {
public:
    SlowLineSink(std::string& text, int& recordsWritten, std::size_t failAt)
        : text_(text), recordsWritten_(recordsWritten), failAt_(failAt) {}
    bool Write(const ArchivedRecord& archived) override {
        std::this_thread::sleep_for(std::chrono::microseconds(20));
        ++recordsWritten_;
        return Take(Line(archived));
    }
    bool WritesRecordTexts() const override { return true; }
    void AppendRecordText(std::string& text, const ArchivedRecord& archived) const override {
        text += Line(archived);
    }
    bool WriteRecordTexts(std::string_view texts) override { return Take(texts); }
    bool Finish() override { return !Failed(); }

private:
    static std::string Line(const ArchivedRecord& archived) {
        return std::to_string(static_cast<long>(archived.record.ChannelValues[0])) + "\n";
    }
    // Refuses the texts that would take the line count past failAt_.
    bool Take(std::string_view lines) {
        if (Failed()) return false;
        const auto count = static_cast<std::size_t>(std::count(lines.begin(), lines.end(), '\n'));
        if (lines_ + count > failAt_) return Fail({"cannot write", "out.csv", "disk full"});
        lines_ += count;
        text_ += lines;
        return true;
    }

    std::string& text_;
    int& recordsWritten_;
    const std::size_t failAt_;
    std::size_t lines_ = 0;
};

std::string LinesUpTo(std::size_t count) {
    std::string lines;
    for (std::size_t n = 0; n < count; ++n) lines += std::to_string(n) + "\n";
    return lines;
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

TEST(ThreadedSink, TextsMadeByTheCallerKeepTheirPlaceAmongTheRecordsWritten) {
    std::string text;
    int recordsWritten = 0;
    ThreadedSink sink(std::make_unique<SlowLineSink>(text, recordsWritten, kRecords));
    ASSERT_EQ(WriteRecords(sink), kRecords);
    ASSERT_TRUE(sink.Finish());
    EXPECT_EQ(text, LinesUpTo(kRecords));
    // Both ways were taken: records written by the thread, and batches of texts.
    EXPECT_GT(recordsWritten, 0);
    EXPECT_LT(recordsWritten, static_cast<int>(kRecords));
}

TEST(ThreadedSink, AFailureWritingTextsEndsTheRunWithItsReason) {
    std::string text;
    int recordsWritten = 0;
    ThreadedSink sink(std::make_unique<SlowLineSink>(text, recordsWritten, 4000));
    WriteRecords(sink);
    EXPECT_FALSE(sink.Finish());
    EXPECT_EQ(sink.Error().Text(), "cannot write out.csv: disk full");
    // What was written before the failure is the records' lines in their order.
    EXPECT_EQ(text, LinesUpTo(std::count(text.begin(), text.end(), '\n')));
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
