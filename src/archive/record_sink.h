#pragma once
// Where archived records go: each decoded record is handed to every sink the moment it is
// decoded, and nothing is kept for later. A sink that fails keeps its first error and
// ignores everything after it.

#include <span>
#include <string>
#include <string_view>

#include "decode/frame_events.h"
#include "decode/record_store.h"
#include "limits/alarm_evaluator.h"
#include "util/failure.h"

namespace kx {

// A decoded record and the frame it came from (frame bytes 1 to n, no KISS command byte), with
// the changes of alarm levels it brought when limits are in use.
struct ArchivedRecord {
    const TelemetryRecord& record;
    std::string_view frame;
    std::span<const AlarmEvent> alarms = {};
    // The station that received it, when its source names one; empty: the run's station.
    std::string_view station = {};
};

// A telemetry frame heard again (--dedupe): no record, but another reception of the record
// its first copy became.
struct HeardAgainCopy {
    std::string_view frame;
    std::string_view rxTimestamp;  // this copy's reception time
    FirstCopy first;
    std::string_view station = {};  // as ArchivedRecord::station
};

class RecordSink {
public:
    virtual ~RecordSink() = default;

    // Takes one record. Returns false once the sink has failed.
    virtual bool Write(const ArchivedRecord& archived) = 0;

    // Takes a copy of a record already written (or already in the database). Returns false
    // once the sink has failed.
    virtual bool WriteHeardAgain(const HeardAgainCopy& /*copy*/) { return !Failed(); }

    // Ends the run: everything written so far is made lasting (a file renamed into place, a
    // transaction committed). Returns false when that fails, or when the sink failed before.
    virtual bool Finish() = 0;

    // Ends the run without making anything lasting (another output failed).
    virtual void Abandon() {}

    // Takes a frame as it came in, before it is decoded or found heard again: telemetry or a
    // relayed message. Returns false once the sink has failed.
    virtual bool WriteReceivedFrame(const ReceivedFrame& /*frame*/) { return !Failed(); }

    // Whether Write looks at the frame, or only at the record.
    virtual bool UsesFrame() const { return true; }

    // Why the sink failed, or empty.
    const Failure& Error() const { return error_; }
    bool Failed() const { return static_cast<bool>(error_); }

protected:
    // Keeps the first failure; returns false for the caller's convenience.
    bool Fail(Failure failure) {
        if (!error_) error_ = std::move(failure);
        return false;
    }

private:
    Failure error_;
};

}  // namespace kx
