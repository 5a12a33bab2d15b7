/*
 * Moves the inner sink's writing onto a worker thread. Write and WriteHeardAgain fill one batch of
 * a fixed ring of copies on the caller's thread. A full batch, or the last one at Finish, is
 * handed over under the mutex. Run writes the handed-over batches to the inner sink in ring order,
 * so writes reach the inner sink only from the worker. A failure the worker meets is kept in
 * innerFailed_ and reported at the caller's next hand-over, or at Finish.
 */
#include "archive/threaded_sink.h"

#include "util/stop_signal.h"

namespace kx {

ThreadedSink::ThreadedSink(std::unique_ptr<RecordSink> inner)
    : inner_(std::move(inner)), copiesFrames_(inner_->UsesFrame()), copies_(kBatches * kBatch) {
    // A sink that failed as it opened has nothing to do.
    if (inner_->Failed()) {
        Fail(inner_->Error());
        return;
    }
    // A sink that failed gets no thread, so Stop finds nothing to join.
    worker_ = std::thread([this] { Run(); });
}

ThreadedSink::~ThreadedSink() {
    Stop();
}

ThreadedSink::Copy& ThreadedSink::NextCopy() {
    // Batch b's copies start at b * kBatch: with filling_ 2 and 5 copies already in it, this hands
    // out copies_[517] and counts it.
    return copies_[filling_ * kBatch + counts_[filling_]++];
}

bool ThreadedSink::Write(const ArchivedRecord& archived) {
    if (Failed()) return false;
    Copy& copy = NextCopy();
    copy.record = archived.record;
    // Slots are reused, so a slot last filled by WriteHeardAgain would otherwise still read as a
    // frame heard again.
    copy.heardAgain.reset();
    if (copiesFrames_) copy.frame.assign(archived.frame);
    copy.alarms.assign(archived.alarms.begin(), archived.alarms.end());
    copy.station.assign(archived.station);
    // A batch that has just reached kBatch copies is handed over before the next write, and the
    // hand-over's result becomes the write's.
    return counts_[filling_] < kBatch || HandOver();
}

bool ThreadedSink::WriteHeardAgain(const HeardAgainCopy& heard) {
    if (Failed()) return false;
    Copy& copy = NextCopy();
    // For a frame heard again, WriteCopies reads only this time from the record and no alarms, so
    // stale fields in the slot do no harm.
    copy.record.RxTimestamp.assign(heard.rxTimestamp);
    copy.heardAgain = heard.first;
    copy.frame.assign(heard.frame);
    copy.station.assign(heard.station);
    return counts_[filling_] < kBatch || HandOver();
}

bool ThreadedSink::HandOver() {
    std::unique_lock lock(mutex_);
    if (innerFailed_) return Fail(inner_->Error());
    // The thread waits only while queued_ is 0, so only the hand-over that makes it 1 needs to
    // wake it.
    const bool threadWaits = ++queued_ == 1;  // the thread may be waiting for work
    // The next batch to fill must be one the thread is done with.
    if (queued_ == kBatches) {
        // The thread notifies exactly when queued_ falls to kResumeAt or when it first fails, the
        // two cases this predicate waits for.
        changed_.wait(lock, [&] { return queued_ <= kResumeAt || innerFailed_; });
    }
    // The failing hand-over has already counted its batch in queued_; the thread only skips that
    // batch.
    if (innerFailed_) return Fail(inner_->Error());
    // Woken once the lock is free, the thread does not wake only to wait for it.
    lock.unlock();
    if (threadWaits) changed_.notify_all();
    // The batches that are not handed over are the caller's alone.
    filling_ = (filling_ + 1) % kBatches;
    counts_[filling_] = 0;
    return true;
}

void ThreadedSink::Run() {
    KeepStopSignalsFromThisThread();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return queued_ > 0 || stopping_; });
        if (queued_ == 0) return;  // stopping, and everything handed over is written
        const std::size_t batch = writing_;
        // The caller's filling_ never comes round to a batch that is still queued, so this count
        // stays fixed while the batch is written.
        const std::size_t count = counts_[batch];
        const bool skip = innerFailed_;
        lock.unlock();
        // After a failure, later batches are only counted off, so queued_ still falls to 0 and
        // Stop's join can return.
        const bool written = skip || WriteCopies(batch, count);
        lock.lock();
        const bool failedNow = !innerFailed_ && !written;
        innerFailed_ = innerFailed_ || !written;
        writing_ = (writing_ + 1) % kBatches;
        --queued_;
        // queued_ falls by one each round, so it always passes kResumeAt on its way down from a
        // full ring.
        if (queued_ == kResumeAt || failedNow) {
            lock.unlock();
            changed_.notify_all();
            lock.lock();
        }
    }
}

bool ThreadedSink::WriteCopies(std::size_t batch, std::size_t count) {
    bool written = true;
    for (std::size_t i = batch * kBatch; i < batch * kBatch + count && written; ++i) {
        const Copy& copy = copies_[i];
        written = copy.heardAgain
                      ? inner_->WriteHeardAgain(
                            {copy.frame, copy.record.RxTimestamp, *copy.heardAgain, copy.station})
                      : inner_->Write({copy.record, copy.frame, copy.alarms, copy.station});
    }
    return written;
}

void ThreadedSink::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // Run returns only once every batch already handed over has been written or skipped, so the
    // join waits for all of them.
    if (worker_.joinable()) worker_.join();
}

bool ThreadedSink::Finish() {
    // This hand-over passes the partly filled last batch, which may be empty, to the thread.
    if (Failed() || !HandOver()) {
        Abandon();
        return false;
    }
    Stop();
    // The thread has ended after the join, so innerFailed_ is read without the lock.
    if (innerFailed_) {
        inner_->Abandon();
        return Fail(inner_->Error());
    }
    return inner_->Finish() || Fail(inner_->Error());
}

void ThreadedSink::Abandon() {
    // Stopping first means the inner sink is never abandoned while the worker may still be writing
    // to it.
    Stop();
    inner_->Abandon();
}

}  // namespace kx
