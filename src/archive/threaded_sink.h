#pragma once
// Runs a sink on a thread of its own: records are copied in batches and handed over, so that
// formatting, writing and database work go on while the next records are decoded.

#include <array>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "archive/record_sink.h"

namespace kx {

class ThreadedSink : public RecordSink {
public:
    explicit ThreadedSink(std::unique_ptr<RecordSink> inner);
    ~ThreadedSink() override;
    ThreadedSink(const ThreadedSink&) = delete;
    ThreadedSink& operator=(const ThreadedSink&) = delete;

    bool Write(const ArchivedRecord& archived) override;
    bool WriteHeardAgain(const HeardAgainCopy& copy) override;
    bool Finish() override;
    void Abandon() override;

    const RecordSink& Inner() const { return *inner_; }

private:
    // A record and its frame, or a frame heard again, kept for the thread.
    struct Copy {
        TelemetryRecord record;
        std::string frame;
        std::vector<AlarmEvent> alarms;
        std::optional<FirstCopy> heardAgain;  // set: a frame heard again, at record.RxTimestamp
        std::string station;
    };
    static constexpr std::size_t kBatch = 256;
    // A ring of batches: while the thread writes one, more wait ready behind it, so that
    // neither side stops for the other to wake up unless the ring is full or empty. Waking a
    // thread costs about as much as writing a few records: once the ring is full, the caller
    // waits until half of it is free again, not just one batch.
    static constexpr std::size_t kBatches = 8;
    static constexpr std::size_t kResumeAt = kBatches / 2;

    Copy& NextCopy();
    bool HandOver();
    void Run();
    // Hands the first `count` copies of batch `batch` to the sink; false once it failed.
    bool WriteCopies(std::size_t batch, std::size_t count);
    void Stop();

    std::unique_ptr<RecordSink> inner_;
    const bool copiesFrames_;   // only for a sink that looks at them
    std::vector<Copy> copies_;  // the batches one after the other: kBatch copies each
    std::array<std::size_t, kBatches> counts_{};  // copies in each batch
    std::size_t filling_ = 0;  // the batch Write fills; only the caller's thread touches it
    std::mutex mutex_;
    std::condition_variable changed_;
    // Guarded by mutex_: the batches handed over and not yet written (the first one is
    // being written), from `writing_` on.
    std::size_t queued_ = 0, writing_ = 0;
    bool stopping_ = false, innerFailed_ = false;
    std::thread worker_;
};

}  // namespace kx
