#include "archive/threaded_sink.h"

namespace kx {

ThreadedSink::ThreadedSink(std::unique_ptr<RecordSink> inner)
    : inner_(std::move(inner)),
      copiesFrames_(inner_->UsesFrame()),
      filling_(kBatch),
      working_(kBatch) {
    // A sink that failed as it opened has nothing to do.
    if (!inner_->Error().empty()) {
        Fail(inner_->Error());
        return;
    }
    worker_ = std::thread([this] { Run(); });
}

ThreadedSink::~ThreadedSink() {
    Stop();
}

bool ThreadedSink::Write(const ArchivedRecord& archived) {
    if (!Error().empty()) return false;
    Copy& copy = filling_[filled_++];
    copy.record = archived.record;
    if (copiesFrames_) copy.frame.assign(archived.frame);
    return filled_ < kBatch || HandOver();
}

bool ThreadedSink::HandOver() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    if (innerFailed_) return Fail(inner_->Error());
    std::swap(filling_, working_);
    workingCount_ = filled_;
    filled_ = 0;
    busy_ = true;
    changed_.notify_all();
    return true;
}

void ThreadedSink::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return busy_ || stopping_; });
        if (!busy_) return;
        lock.unlock();
        bool written = true;
        for (std::size_t i = 0; i < workingCount_ && written; ++i) {
            written = inner_->Write({working_[i].record, working_[i].frame});
        }
        lock.lock();
        innerFailed_ = !written;
        busy_ = false;
        changed_.notify_all();
    }
}

void ThreadedSink::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

bool ThreadedSink::Finish() {
    if (!Error().empty() || !HandOver()) {
        Abandon();
        return false;
    }
    Stop();
    if (innerFailed_) {
        inner_->Abandon();
        return Fail(inner_->Error());
    }
    return inner_->Finish() || Fail(inner_->Error());
}

void ThreadedSink::Abandon() {
    Stop();
    inner_->Abandon();
}

}  // namespace kx
