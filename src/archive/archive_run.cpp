#include "archive/archive_run.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <ostream>

#include "archive/archive_port.h"
#include "archive/export_sinks.h"
#include "archive/influx_line.h"
#include "archive/influx_sinks.h"
#include "archive/sqlite_sink.h"
#include "archive/streamed_output.h"
#include "archive/threaded_sink.h"
#include "archive/track_sink.h"
#include "decode/telemetry_decoder.h"
#include "export/export_file.h"
#include "sources/open_files.h"
#include "util/usage_error.h"

namespace kx {

namespace {

// One output of the run: a record sink, or one of the texts the readers write (session log,
// digipeater messages, unique calls).
struct Output {
    Output(OutputKind k, std::string p) : kind(k), path(std::move(p)) {}

    OutputKind kind;
    std::string path;
    std::unique_ptr<RecordSink> sink;
    StreamedOutput text;
    bool written = false;
};

// Makes each output lasting; the first failure leaves the rest unwritten. The databases come
// first: a server that refuses the last batch then leaves no file written either. Returns the
// first failure's text.
std::string FinishOutputs(std::deque<Output>& outputs, const Session& session, std::ostream& out) {
    std::vector<Output*> order;
    for (Output& output : outputs) {
        if (output.kind == OutputKind::Sqlite || output.kind == OutputKind::Influx)
            order.push_back(&output);
    }
    for (Output& output : outputs) {
        if (output.kind != OutputKind::Sqlite && output.kind != OutputKind::Influx)
            order.push_back(&output);
    }
    for (Output* next : order) {
        Output& output = *next;
        std::string error;
        if (output.sink) {
            if (!output.sink->Finish()) error = output.sink->Error();
        } else {
            if (output.kind == OutputKind::Calls) {
                error = output.text.Open(output.path, &out);
                for (const std::string& call : session.Digipeater.UniqueCalls) {
                    output.text.Write(call);
                    output.text.Write("\r\n");
                }
            }
            if (error.empty()) error = output.text.Commit();
            if (!error.empty()) error = "cannot write " + output.text.Name() + ": " + error;
        }
        if (!error.empty()) return error;
        output.written = true;
    }
    return {};
}

void AbandonOutputs(std::deque<Output>& outputs) {
    for (Output& output : outputs) {
        if (output.written) continue;
        if (output.sink) output.sink->Abandon();
        output.text.Discard();
    }
}

// After a failure, "written: a, b; not written: c", or "nothing was written". A single output
// needs no such line: its failure said it was not written.
void ReportWhatWasWritten(const std::deque<Output>& outputs, const Report& report) {
    if (outputs.size() < 2) return;
    std::string written, notWritten;
    for (const Output& output : outputs) {
        std::string& list = output.written ? written : notWritten;
        list += (list.empty() ? "" : ", ") + OutputName(output.path);
    }
    report(written.empty() ? "nothing was written"
                           : "written: " + written + "; not written: " + notWritten);
}

}  // namespace

OutputKind TrackOutput(TrackFormat format) {
    switch (format) {
        case TrackFormat::GeoJson: return OutputKind::GeoJsonTrack;
        case TrackFormat::Gpx: return OutputKind::GpxTrack;
        case TrackFormat::Kml: return OutputKind::KmlTrack;
    }
    return OutputKind::GeoJsonTrack;
}

std::optional<TrackFormat> TrackFormatOf(OutputKind kind) {
    switch (kind) {
        case OutputKind::GeoJsonTrack: return TrackFormat::GeoJson;
        case OutputKind::GpxTrack: return TrackFormat::Gpx;
        case OutputKind::KmlTrack: return TrackFormat::Kml;
        default: return std::nullopt;
    }
}

std::string HostName() {
    char name[HOST_NAME_MAX + 1] = "";
    if (::gethostname(name, sizeof name) != 0) return "localhost";
    name[HOST_NAME_MAX] = '\0';
    return name[0] ? name : "localhost";
}

int RunArchive(const ArchiveRun& run, std::ostream& out, const Report& report) {
    const std::string station = run.station.value_or(HostName());
    if (!IsValidStationName(station)) {
        throw UsageError{"--station needs a name without control characters and backslashes"};
    }

    Session session;
    const ReaderKind reader = run.satnogs ? ReaderKind::SatnogsCsv : ReaderKind::KissLog;
    SetSelection(session, run.files, reader);

    // Everything that can be checked is checked before any output is opened.
    for (const auto& [kind, path] : run.outputs) {
        if (kind == OutputKind::Influx && !InfluxWriteUrl(path)) {
            throw UsageError{
                "--influx needs an http:// or https:// write URL without a precision other than "
                "ms, not " +
                UrlForMessages(path)};
        }
        // No file has an empty name; the rename at the end would fail without a word.
        if (kind != OutputKind::Influx && path.empty()) {
            report("cannot write : " + std::string(std::strerror(ENOENT)));
            return 1;
        }
        if (kind != OutputKind::Influx && path != "-" && IsLoadedFile(session, path)) {
            report(KeepLoadedFile(path).statusText);
            return 1;
        }
    }

    std::deque<Output> outputs;
    for (const auto& [kind, path] : run.outputs) {
        Output& output = outputs.emplace_back(kind, path);
        std::string error;
        switch (kind) {
            case OutputKind::Csv:
                output.sink = std::make_unique<ThreadedSink>(MakeCsvSink(path, &out));
                break;
            case OutputKind::Mag:
                output.sink = std::make_unique<ThreadedSink>(MakeMagSink(path, &out));
                break;
            case OutputKind::Tlm:
                output.sink = std::make_unique<TlmSink>(path, run.record.value_or(1), &out);
                break;
            case OutputKind::Log:
            case OutputKind::Messages: error = output.text.Open(path, &out); break;
            case OutputKind::Calls: break;  // written whole at the end
            case OutputKind::Sqlite:
                output.sink = std::make_unique<ThreadedSink>(
                    std::make_unique<SqliteSink>(path, SqliteSink::Commit::WholeRun));
                break;
            case OutputKind::Influx:
                output.sink = std::make_unique<InfluxHttpSink>(*InfluxWriteUrl(path), station,
                                                               InfluxSender::Mode::Import);
                break;
            case OutputKind::InfluxFile:
                output.sink = std::make_unique<ThreadedSink>(
                    std::make_unique<InfluxFileSink>(path, &out, station));
                break;
            case OutputKind::GeoJsonTrack:
            case OutputKind::GpxTrack:
            case OutputKind::KmlTrack:
                output.sink = MakeTrackSink(path, *TrackFormatOf(kind), &out);
                break;
        }
        if (output.sink) error = output.sink->Error();
        if (!error.empty()) {
            report(output.sink ? error : "cannot write " + output.text.Name() + ": " + error);
            AbandonOutputs(outputs);
            return 1;
        }
    }

    std::vector<RecordSink*> sinks;
    StreamedOutput* log = nullptr;
    StreamedOutput* messages = nullptr;
    for (Output& output : outputs) {
        if (output.sink) sinks.push_back(output.sink.get());
        if (output.kind == OutputKind::Log) log = &output.text;
        if (output.kind == OutputKind::Messages) messages = &output.text;
    }
    ArchivePort port(session, sinks, log, messages,
                     run.all ? std::nullopt : std::optional<long>(RecordStore::kCapacity));
    ResetForLoad(session, port);
    FrameRouter router(session, port);
    std::string failure = LoadSelection(router, reader);
    if (failure.empty()) failure = port.Error();
    if (!failure.empty()) {
        report(failure);
        AbandonOutputs(outputs);
        ReportWhatWasWritten(outputs, report);
        return 1;
    }

    if (session.Store.FramesNotStored > 0) {
        report(StoreFullCountText(session.Store));
    }
    const long records = port.Records();
    if (run.record && (*run.record < 1 || *run.record > records)) {
        AbandonOutputs(outputs);
        throw UsageError{"--record " + std::to_string(*run.record) +
                         " is not a loaded record (1 to " + std::to_string(records) + ")"};
    }

    failure = FinishOutputs(outputs, session, out);
    if (!failure.empty()) {
        report(failure);
        AbandonOutputs(outputs);
        ReportWhatWasWritten(outputs, report);
        return 1;
    }

    if (port.Skipped() > 0) {
        report(std::to_string(port.Skipped()) +
               " frames skipped: neither telemetry (101 or 105 frame bytes) nor a relayed "
               "message");
    }
    for (const ArchivePort::TornEnd& torn : port.TornEnds()) {
        report(torn.file + " ends inside a frame: its last " + std::to_string(torn.bytes) +
               " bytes were skipped");
    }
    for (const Output& output : outputs) {
        const RecordSink* sink = output.sink.get();
        if (const auto* threaded = dynamic_cast<const ThreadedSink*>(sink))
            sink = &threaded->Inner();
        if (const auto* db = dynamic_cast<const SqliteSink*>(sink)) {
            report(std::to_string(db->Added()) + " of " + std::to_string(records) +
                   " records added to " + output.path);
        }
        if (const auto* influx = dynamic_cast<const InfluxSink*>(sink);
            influx && influx->WithoutTime() > 0) {
            report(std::to_string(influx->WithoutTime()) +
                   " records have neither a reception nor an on-board time; not in " +
                   (output.kind == OutputKind::Influx ? UrlForMessages(output.path) : output.path));
        }
    }
    return 0;
}

}  // namespace kx
