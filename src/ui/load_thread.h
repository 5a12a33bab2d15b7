#pragma once
// An open command's load, on a thread of its own, so that the window answers while files are
// read. For the length of the load the thread has the window's records, session log and
// digipeater lists in a session of its own, which only it touches; the window's session is
// empty meanwhile. When the load has ended they go back into the window's session, on the
// window's thread. What the readers report for the window (status texts, the busy cursor, the
// progress) reaches the window's events on the window's thread.

#include <QObject>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decode/session.h"
#include "sources/frame_router.h"
#include "util/failure.h"

class QSocketNotifier;
class QTimer;

namespace kx {

struct LoadOutcome {
    Failure failure;    // the file that could not be read, where loading stopped
    int filesRead = 0;  // files read to their end, or part-way
    bool cancelled = false;
};

class LoadThread : public QObject {
public:
    // The progress bar moves at most this often.
    static constexpr int kProgressMilliseconds = 100;

    // `window` gets the load's status texts, busy cursor and progress, on the window's thread.
    LoadThread(QObject& parent, FrameEvents& window);
    // Stops a load that runs and waits for its thread; its records are dropped.
    ~LoadThread() override;
    LoadThread(const LoadThread&) = delete;
    LoadThread& operator=(const LoadThread&) = delete;

    // Loads the selection list of `session` with the reader of `reader`. The session's
    // records, log and digipeater lists go to the thread, the session keeps its selection and
    // shows no records; `ended` runs on the window's thread once they are back.
    void Start(Session& session, ReaderKind reader, std::function<void(const LoadOutcome&)> ended);
    // The same with another source: `load` hands its frames to the router it is given, on the
    // load's thread (an archive read back).
    void Start(Session& session, std::function<Failure(FrameRouter&)> load,
               std::function<void(const LoadOutcome&)> ended);
    bool Running() const { return window_ != nullptr; }
    // Stops the load at its next frame or line; what was read before stays.
    void Cancel() { cancel_ = true; }
    // Set by Cancel, for a load that waits on something other than its frames (a server).
    const std::atomic<bool>* CancelFlag() const { return &cancel_; }

private:
    class Relay;

    // What the thread reported, taken on the window's thread when the thread wakes it.
    using Report = std::function<void(FrameEvents& window)>;
    void Queue(Report report);
    void Wake();
    void TakeReports();
    // On the window's thread, once the thread has ended.
    void End();
    // Shows what the thread's progress has reached since the last call.
    void ShowProgress();

    FrameEvents& windowEvents_;
    QTimer* progressTimer_;
    // The thread wakes the window's thread through an eventfd; what it reports waits under
    // the mutex. Nothing made by one thread is read by the other without it.
    int wakeFd_ = -1;
    QSocketNotifier* wakeNotifier_ = nullptr;
    std::mutex reportsMutex_;
    std::vector<Report> reports_;  // guarded by reportsMutex_
    bool finished_ = false;        // guarded by reportsMutex_
    Session loading_;              // the thread's while a load runs
    Session* window_ = nullptr;    // the window's session, while a load runs
    std::function<void(const LoadOutcome&)> ended_;
    LoadOutcome outcome_;  // written by the thread, read once it has ended
    std::thread thread_;

    std::atomic<bool> cancel_{false};
    // The progress as the thread reports it, and as the window last showed it.
    std::atomic<bool> progressShown_{false};
    std::atomic<int> steps_{-1};
    std::atomic<int> step_{-1};
    bool barShown_ = false;
    int stepsShown_ = -1;
    int stepShown_ = -1;
};

}  // namespace kx
