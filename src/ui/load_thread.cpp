/*
 * Runs a load on its own thread while the window's thread keeps answering. Start swaps the window
 * session's store, log and digipeater lists into a private session, and the thread feeds a
 * FrameRouter whose events reach Relay. Relay either queues a report under the mutex and writes
 * the eventfd, or leaves progress in atomics that the progress timer reads. The socket notifier on
 * the eventfd runs TakeReports on the window's thread, which replays the reports and, once the
 * thread has flagged its end, joins it, swaps everything back and calls `ended`.
 */
#include "ui/load_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <cstdint>
#include <utility>

#include "decode/telemetry_decoder.h"
#include "sources/frame_router.h"
#include "sources/open_files.h"

namespace kx {

// The load's events, on the thread: what the window shows is queued for the window's thread
// or left in the atomics it reads; the records, log lines and messages stay in the thread's
// session until the load has ended.
class LoadThread::Relay : public FrameEvents {
public:
    explicit Relay(LoadThread& load) : load_(load) {}

    int filesRead() const { return filesRead_; }
    bool stopped() const { return stopped_; }

    void OnStatus(const std::string& text) override {
        // A full store reports every further frame: the same text is passed on once.
        if (text == lastStatus_) return;
        lastStatus_ = text;
        // The text is captured by value because the report runs later, on the window's thread,
        // after this call has returned.
        load_.Queue([text](FrameEvents& window) { window.OnStatus(text); });
    }
    void OnStoreFull() override { OnStatus(RecordStoreFullText()); }
    void OnLoadBusy(bool busy) override {
        load_.Queue([busy](FrameEvents& window) { window.OnLoadBusy(busy); });
    }
    void OnLoadProgressShown() override { load_.progressShown_.store(true); }
    void OnLoadSteps(int steps) override { load_.steps_.store(steps, std::memory_order_relaxed); }
    void OnLoadStep(int step) override { load_.step_.store(step, std::memory_order_relaxed); }
    bool ContinueLoad() override {
        // Once set, stopped_ stays set for the rest of the load, and it becomes outcome_.cancelled
        // through stopped().
        stopped_ = stopped_ || load_.cancel_.load(std::memory_order_relaxed);
        return !stopped_;
    }
    void OnLoadFinished() override { ++filesRead_; }

private:
    LoadThread& load_;
    std::string lastStatus_;
    int filesRead_ = 0;
    bool stopped_ = false;
};

LoadThread::LoadThread(QObject& parent, FrameEvents& window)
    : QObject(&parent),
      windowEvents_(window),
      progressTimer_(new QTimer(this)),
      wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    progressTimer_->setInterval(kProgressMilliseconds);
    connect(progressTimer_, &QTimer::timeout, this, &LoadThread::ShowProgress);
    wakeNotifier_ = new QSocketNotifier(wakeFd_, QSocketNotifier::Read, this);
    connect(wakeNotifier_, &QSocketNotifier::activated, this, &LoadThread::TakeReports);
}

LoadThread::~LoadThread() {
    // The flag makes ContinueLoad return false at the thread's next frame, so the join waits only
    // that long.
    cancel_ = true;
    if (thread_.joinable()) thread_.join();
    // The notifier goes before the descriptor is closed, so that it never watches a closed
    // descriptor.
    delete wakeNotifier_;
    ::close(wakeFd_);
}

void LoadThread::Start(Session& session, ReaderKind reader,
                       std::function<void(const LoadOutcome&)> ended) {
    Start(
        session, [reader](FrameRouter& router) { return LoadSelection(router, reader); },
        std::move(ended));
}

void LoadThread::Start(Session& session, std::function<Failure(FrameRouter&)> load,
                       std::function<void(const LoadOutcome&)> ended) {
    window_ = &session;
    ended_ = std::move(ended);
    outcome_ = {};
    cancel_ = false;
    progressShown_ = false;
    // -1 means nothing reported yet; ShowProgress never passes -1 on.
    steps_ = step_ = -1;
    barShown_ = false;
    stepsShown_ = stepShown_ = -1;

    loading_.LogUse = session.LogUse;
    // The load's records are evaluated on its thread; "Reload Channels" waits for its end.
    loading_.Derived = session.Derived;
    loading_.SelectionList = session.SelectionList;
    loading_.SelectionKind = session.SelectionKind;
    loading_.CurrentInputPath = session.CurrentInputPath;
    // Swapped, not copied: the store's slots and the log's room made before the first load
    // stay in use.
    std::swap(loading_.Store, session.Store);
    std::swap(loading_.SessionLog, session.SessionLog);
    std::swap(loading_.Digipeater, session.Digipeater);
    // After the swap the session holds what loading_ held before, so it is emptied and the window
    // shows no records while the load runs.
    session.Store.Reset();
    session.SessionLog.clear();

    progressTimer_->start();
    thread_ = std::thread([this, load = std::move(load)] {
        Relay relay(*this);
        FrameRouter router(loading_, relay);
        // outcome_ is written here without the lock; End reads it only after joining the thread.
        outcome_.failure = load(router);
        outcome_.filesRead = relay.filesRead();
        outcome_.cancelled = relay.stopped();
        {
            const std::lock_guard lock(reportsMutex_);
            // finished_ is set after every report this load queued, so TakeReports handles those
            // reports before End.
            finished_ = true;
        }
        Wake();
    });
}

void LoadThread::Queue(Report report) {
    {
        const std::lock_guard lock(reportsMutex_);
        reports_.push_back(std::move(report));
    }
    Wake();
}

void LoadThread::Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
}

void LoadThread::TakeReports() {
    std::uint64_t wakes = 0;
    // Reading resets the eventfd's counter, so the notifier stays quiet until the next Wake.
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &wakes, sizeof wakes);
    std::vector<Report> reports;
    bool finished = false;
    {
        const std::lock_guard lock(reportsMutex_);
        // The reports are taken out under the lock and run without it, so the thread can keep
        // queuing while they run.
        reports.swap(reports_);
        finished = std::exchange(finished_, false);
    }
    for (const Report& report : reports) report(windowEvents_);
    if (finished) End();
}

void LoadThread::End() {
    // The thread has already set finished_; only its Wake remains, so the join is short.
    thread_.join();
    progressTimer_->stop();
    Session& session = *window_;
    window_ = nullptr;
    // Swapped back: the window gets the loaded records, and loading_ keeps the emptied objects for
    // the next load.
    std::swap(loading_.Store, session.Store);
    std::swap(loading_.SessionLog, session.SessionLog);
    std::swap(loading_.Digipeater, session.Digipeater);
    session.CurrentInputPath = loading_.CurrentInputPath;
    // ended_ is emptied before it is called, so the callback can Start another load, since window_
    // is already null.
    std::exchange(ended_, {})(outcome_);
}

void LoadThread::ShowProgress() {
    // Nothing of the bar is shown until the thread has asked for it.
    if (!barShown_ && progressShown_.load()) {
        barShown_ = true;
        windowEvents_.OnLoadProgressShown();
    }
    if (!barShown_) return;
    if (const int steps = steps_.load(std::memory_order_relaxed); steps != stepsShown_) {
        stepsShown_ = steps;
        // 0: not known yet (the bar shows that the load is busy).
        if (steps >= 0) windowEvents_.OnLoadSteps(steps);
    }
    if (const int step = step_.load(std::memory_order_relaxed); step != stepShown_) {
        stepShown_ = step;
        if (step >= 0) windowEvents_.OnLoadStep(step);
    }
}

}  // namespace kx
