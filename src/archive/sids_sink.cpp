/*
 * Adapts SidsForwarder to the run's record sink interface and reports what became of the frames.
 * Each received frame whose reception time parses is handed to the forwarder; frames without one
 * are only counted. Finish waits for the forwarder without a deadline, while Abandon allows it
 * kStopTime. FinishForwards begins every forwarder's finish at once, polls them every 100 ms while
 * relaying their messages until all are done, and only then reports each one through
 * FinishForward.
 */
#include "archive/sids_sink.h"

#include <chrono>
#include <thread>

#include "decode/clock.h"

namespace kx {

SidsSink::SidsSink(const std::string& url, const SidsStation& station, SidsForwarder::Mode mode,
                   SidsRetry retry)
    : forwarder_(url, station, mode, SidsForwarder::kQueueFrames, retry) {}

bool SidsSink::WriteReceivedFrame(const ReceivedFrame& frame) {
    // The reception time text is parsed to Unix ms; a frame whose time does not parse does not
    // fail the run.
    const auto millis = TimeTextUnixMillis(frame.rxTimestamp);
    if (!millis) {
        ++withoutTime_;
        // Returns true, because a frame that cannot be forwarded is not a write failure.
        return true;
    }
    forwarder_.Add(frame.bytes, *millis);
    return true;
}

bool SidsSink::Finish() {
    // Always true: lost frames are reported in the summary, not as a sink failure.
    forwarder_.Finish();
    return true;
}

void SidsSink::Abandon() {
    forwarder_.Finish(SidsForwarder::Clock::now() + SidsForwarder::kStopTime);
}

void FinishForward(SidsSink& sink, const std::function<void(const std::string&)>& report,
                   std::optional<SidsForwarder::Clock::time_point> giveUpAt) {
    SidsForwarder& forwarder = sink.Forwarder();
    // When the worker has already ended and been joined, this returns at once, leaving only the
    // collecting.
    forwarder.Finish(giveUpAt);
    for (const std::string& message : forwarder.TakeMessages()) report(message);
    const std::size_t refused = forwarder.Refused();
    const std::size_t notSent = forwarder.Lost();
    // Not forwarded sums both causes: 5 refused and 2 lost give "7 not forwarded (5 refused, 2 not
    // taken by the server in time)".
    std::string line = std::to_string(forwarder.Accepted()) + " frames forwarded to SiDS " +
                       UrlForMessages(forwarder.Url()) + ", " + std::to_string(refused + notSent) +
                       " not forwarded";
    if (refused + notSent > 0) {
        line += " (" + std::to_string(refused) + " refused, " + std::to_string(notSent) +
                " not taken by the server in time)";
    }
    report(line);
    if (sink.WithoutTime() > 0) {
        report(std::to_string(sink.WithoutTime()) +
               " frames have no reception time; not forwarded to SiDS " +
               UrlForMessages(forwarder.Url()));
    }
}

bool FinishForwards(std::vector<std::unique_ptr<SidsSink>>& forwards, bool stopping,
                    const std::function<void(const std::string&)>& report) {
    // One deadline is taken before any forwarder begins finishing, so every server stops by the
    // same time.
    const auto giveUpAt = SidsForwarder::Clock::now() + SidsForwarder::kStopTime;
    std::optional<SidsForwarder::Clock::time_point> until;
    if (stopping) until = giveUpAt;
    // Beginning every finish first lets the servers drain side by side rather than one after
    // another.
    for (auto& sink : forwards) sink->Forwarder().BeginFinish(until);
    // The servers' messages as they come: a file run waits here for the last frames.
    for (bool done = false; !done;) {
        done = true;
        for (auto& sink : forwards) {
            for (const std::string& message : sink->Forwarder().TakeMessages()) report(message);
            // done stays true only if every forwarder has ended, and messages are still taken from
            // each one on every pass.
            done = done && sink->Forwarder().Done();
        }
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool lost = false;
    for (auto& sink : forwards) {
        // Each forwarder has ended by now, so the join inside returns at once and only the
        // leftover messages and counts remain to report.
        FinishForward(*sink, report);
        // Refusals do not count here; only frames lost for want of a server do.
        lost = lost || sink->Forwarder().Lost() > 0;
    }
    return lost;
}

}  // namespace kx
