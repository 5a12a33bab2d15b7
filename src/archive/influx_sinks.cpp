/*
 * Turns each archived record into InfluxDB line-protocol text and hands it to a subclass through
 * Take: the HTTP sink queues it on an InfluxSender, the file sink writes it to a StreamedOutput.
 * Write skips and counts records without a time, picks the station tag and appends the record's
 * line and one line per alarm event. A failure is recorded with Fail, and from then on Write
 * returns false without building lines.
 */
#include "archive/influx_sinks.h"

#include "archive/influx_line.h"

namespace kx {

InfluxSink::InfluxSink(const std::string& station) : escapedStation_(EscapeInfluxTag(station)) {}

bool InfluxSink::Write(const ArchivedRecord& archived) {
    if (Failed()) return false;
    const auto millis = InfluxPointMillis(archived.record, archived.frame);
    if (!millis) {
        // A record without a time is not an error: it is counted for WithoutTime and the call
        // still succeeds.
        ++withoutTime_;
        return true;
    }
    // line_ is a buffer reused across calls; clearing it keeps only this record's lines.
    line_.clear();
    // A record whose source names its station is that station's point.
    if (!archived.station.empty()) recordStation_ = EscapeInfluxTag(archived.station);
    const std::string& station = archived.station.empty() ? escapedStation_ : recordStation_;
    AppendInfluxLine(line_, archived.record, station, *millis, derivedKeys_);
    for (const AlarmEvent& event : archived.alarms) {
        AppendInfluxAlarmLine(line_, event, station, *millis);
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
    // The sender is flushed first; then its error, or an earlier failure, decides the result.
    sender_.Finish();
    if (Failure error = sender_.Error()) return Fail(std::move(error));
    return !Failed();
}

InfluxFileSink::InfluxFileSink(const std::string& path, std::ostream* standardOutput,
                               const std::string& station)
    : InfluxSink(station) {
    // A failed open is recorded at once, so every later Write returns false.
    if (Failure error = output_.Open(path, standardOutput)) {
        Fail(std::move(error));
    }
}

bool InfluxFileSink::Take(std::string& line) {
    if (output_.Write(line)) return true;
    // When the write is refused, Commit supplies the Failure that is recorded.
    return Fail(output_.Commit());
}

bool InfluxFileSink::Finish() {
    if (Failed()) return false;
    if (Failure error = output_.Commit()) {
        return Fail(std::move(error));
    }
    return true;
}

}  // namespace kx
