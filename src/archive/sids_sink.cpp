#include "archive/sids_sink.h"

#include "decode/clock.h"

namespace kx {

SidsSink::SidsSink(const std::string& url, const SidsStation& station, SidsForwarder::Mode mode,
                   SidsRetry retry)
    : forwarder_(url, station, mode, SidsForwarder::kQueueFrames, retry) {}

bool SidsSink::WriteReceivedFrame(const ReceivedFrame& frame) {
    const auto millis = TimeTextUnixMillis(frame.rxTimestamp);
    if (!millis) {
        ++withoutTime_;
        return true;
    }
    forwarder_.Add(frame.bytes, *millis);
    return true;
}

bool SidsSink::Finish() {
    forwarder_.Finish();
    return true;
}

void SidsSink::Abandon() {
    forwarder_.Finish(SidsForwarder::Clock::now() + SidsForwarder::kStopTime);
}

std::vector<std::string> FinishForwards(std::vector<std::unique_ptr<SidsSink>>& forwards,
                                        bool stopping, bool& lost) {
    std::vector<std::string> lines;
    const auto giveUpAt = SidsForwarder::Clock::now() + SidsForwarder::kStopTime;
    for (auto& sink : forwards) {
        SidsForwarder& forwarder = sink->Forwarder();
        if (stopping) {
            forwarder.Finish(giveUpAt);
        } else {
            forwarder.Finish();
        }
        for (std::string& message : forwarder.TakeMessages()) lines.push_back(std::move(message));
        const std::size_t refused = forwarder.Refused();
        const std::size_t notSent = forwarder.Lost();
        std::string line = std::to_string(forwarder.Accepted()) + " frames forwarded to SiDS " +
                           UrlForMessages(forwarder.Url()) + ", " +
                           std::to_string(refused + notSent) + " not forwarded";
        if (refused + notSent > 0) {
            line += " (" + std::to_string(refused) + " refused, " + std::to_string(notSent) +
                    " not taken by the server in time)";
        }
        lines.push_back(line);
        if (sink->WithoutTime() > 0) {
            lines.push_back(std::to_string(sink->WithoutTime()) +
                            " frames have no reception time; not forwarded to SiDS " +
                            UrlForMessages(forwarder.Url()));
        }
        lost = lost || notSent > 0;
    }
    return lines;
}

}  // namespace kx
