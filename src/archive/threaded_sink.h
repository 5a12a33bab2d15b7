#pragma once
// Runs a sink on a thread of its own: records are copied in batches and handed over, so that
// formatting, writing and database work go on while the next records are decoded.

#include <condition_variable>
#include <memory>
#include <mutex>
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
    bool Finish() override;
    void Abandon() override;

    const RecordSink& Inner() const { return *inner_; }

private:
    // A record and its frame, kept for the thread.
    struct Copy {
        TelemetryRecord record;
        std::string frame;
    };
    static constexpr std::size_t kBatch = 1024;

    bool HandOver();
    void Run();
    void Stop();

    std::unique_ptr<RecordSink> inner_;
    const bool copiesFrames_;  // only for a sink that looks at them
    std::vector<Copy> filling_, working_;
    std::size_t filled_ = 0, workingCount_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool busy_ = false, stopping_ = false, innerFailed_ = false;
    std::thread worker_;
};

}  // namespace kx
