#include "archive/influx_sinks.h"

#include "archive/influx_line.h"

namespace kx {

InfluxSink::InfluxSink(const std::string& station) : escapedStation_(EscapeInfluxTag(station)) {}

bool InfluxSink::Write(const ArchivedRecord& archived) {
    if (!Error().empty()) return false;
    const auto millis = InfluxPointMillis(archived.record, archived.frame);
    if (!millis) {
        ++withoutTime_;
        return true;
    }
    line_.clear();
    AppendInfluxLine(line_, archived.record, escapedStation_, *millis);
    for (const AlarmEvent& event : archived.alarms) {
        AppendInfluxAlarmLine(line_, event, escapedStation_, *millis);
    }
    return Take(line_);
}

InfluxHttpSink::InfluxHttpSink(const std::string& writeUrl, const std::string& station,
                               InfluxSender::Mode mode)
    : InfluxSink(station), sender_(writeUrl, mode) {}

bool InfluxHttpSink::Take(std::string& line) {
    if (sender_.Add(std::move(line))) return true;
    return Fail(sender_.Error());
}

bool InfluxHttpSink::Finish() {
    sender_.Finish();
    if (const std::string error = sender_.Error(); !error.empty()) return Fail(error);
    return Error().empty();
}

InfluxFileSink::InfluxFileSink(const std::string& path, std::ostream* standardOutput,
                               const std::string& station)
    : InfluxSink(station) {
    if (const std::string error = output_.Open(path, standardOutput); !error.empty()) {
        Fail("cannot write " + output_.Name() + ": " + error);
    }
}

bool InfluxFileSink::Take(std::string& line) {
    if (output_.Write(line)) return true;
    return Fail("cannot write " + output_.Name() + ": " + output_.Commit());
}

bool InfluxFileSink::Finish() {
    if (!Error().empty()) return false;
    if (const std::string error = output_.Commit(); !error.empty()) {
        return Fail("cannot write " + output_.Name() + ": " + error);
    }
    return true;
}

}  // namespace kx
