#pragma once
// The run's --forward outputs: every frame that came in with a reception time (telemetry and
// relayed messages, before any is found heard again) goes to each SiDS server. They take no
// records, and make nothing lasting: Finish waits for the servers.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/record_sink.h"
#include "archive/sids_forwarder.h"

namespace kx {

class SidsSink : public RecordSink {
public:
    SidsSink(const std::string& url, const SidsStation& station, SidsForwarder::Mode mode,
             SidsRetry retry = {});

    bool Write(const ArchivedRecord&) override { return !Failed(); }
    bool WriteReceivedFrame(const ReceivedFrame& frame) override;
    bool Finish() override;
    // Another output failed: what is queued still goes, for a short time.
    void Abandon() override;
    bool UsesFrame() const override { return false; }

    SidsForwarder& Forwarder() { return forwarder_; }
    const SidsForwarder& Forwarder() const { return forwarder_; }
    // Frames without a reception time, which cannot be forwarded.
    long WithoutTime() const { return withoutTime_; }

private:
    SidsForwarder forwarder_;
    long withoutTime_ = 0;
};

// Ends the forwarding of `sink` (waiting at most until `giveUpAt`, when given), then reports
// the server's last messages and what became of the frames: how many the server took and how
// many were not forwarded, and the frames that had no reception time.
void FinishForward(SidsSink& sink, const std::function<void(const std::string&)>& report,
                   std::optional<SidsForwarder::Clock::time_point> giveUpAt = std::nullopt);

// Finishes the --forward servers of a run (`stopping`: with SidsForwarder::kStopTime to go),
// reporting their messages as they come, then for each how many frames it took and how many
// were not forwarded. Returns whether a frame was not forwarded for want of a server.
bool FinishForwards(std::vector<std::unique_ptr<SidsSink>>& forwards, bool stopping,
                    const std::function<void(const std::string&)>& report);

}  // namespace kx
