#include "archive/archive_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <ostream>

#include "archive/archive_port.h"
#include "archive/export_sinks.h"
#include "archive/influx_line.h"
#include "archive/influx_sinks.h"
#include "archive/pass_report.h"
#include "archive/postgres_sink.h"
#include "archive/reception_table.h"
#include "archive/satnogs_db_run.h"
#include "archive/sids_sink.h"
#include "archive/sqlite_sink.h"
#include "archive/streamed_output.h"
#include "archive/threaded_sink.h"
#include "archive/track_sink.h"
#include "decode/derived_channels.h"
#include "decode/telemetry_decoder.h"
#include "export/export_file.h"
#include "sources/open_files.h"
#include "sources/satnogs_db_frames.h"
#include "util/shown_path.h"
#include "util/stop_signal.h"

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

// Whether the output is a database: databases get each record first and are made lasting
// first, so that a line is printed, or a file written, only for what they hold.
bool IsDatabase(OutputKind kind) {
    return kind == OutputKind::Sqlite || kind == OutputKind::Postgres || kind == OutputKind::Influx;
}

// Whether the output is a server rather than a file.
bool IsServer(OutputKind kind) {
    return kind == OutputKind::Postgres || kind == OutputKind::Influx;
}

// Makes each output lasting; the first failure leaves the rest unwritten. The databases come
// first: a server that refuses the last batch then leaves no file written either. Returns the
// first failure.
Failure FinishOutputs(std::deque<Output>& outputs, const Session& session, std::ostream& out) {
    std::vector<Output*> order;
    for (Output& output : outputs) {
        if (IsDatabase(output.kind)) order.push_back(&output);
    }
    for (Output& output : outputs) {
        if (!IsDatabase(output.kind)) order.push_back(&output);
    }
    for (Output* next : order) {
        Output& output = *next;
        Failure error;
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
            if (!error) error = output.text.Commit();
        }
        if (error) return error;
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

// The output as messages name it: a URL without its password.
std::string ShownName(const Output& output) {
    return IsServer(output.kind) ? ShownPath(UrlForMessages(output.path)) : OutputName(output.path);
}

// The InfluxDB sender of `output`, or nullptr.
InfluxSender* SenderOf(const Output& output) {
    auto* sink = dynamic_cast<InfluxHttpSink*>(output.sink.get());
    return sink ? &sink->Sender() : nullptr;
}

// "written: a, b; partly written: c; not written: d" when some outputs were written, or an
// InfluxDB server took some points, before a failure.
std::string WhatWasWritten(const std::deque<Output>& outputs) {
    std::string written, partly, notWritten;
    for (const Output& output : outputs) {
        const InfluxSender* sender = SenderOf(output);
        std::string& list = output.written                 ? written
                            : sender && sender->Sent() > 0 ? partly
                                                           : notWritten;
        list += (list.empty() ? "" : ", ") + ShownName(output);
    }
    if (written.empty() && partly.empty()) return "nothing was written";
    std::string text;
    if (!written.empty()) text = "written: " + written;
    if (!partly.empty())
        text += (text.empty() ? "" : "; ") + std::string("partly written: ") + partly;
    if (!notWritten.empty()) text += "; not written: " + notWritten;
    return text;
}

// Reports a run that failed (`stopSignal` 0) or was stopped by a signal after reading
// `records` records: why, how many of them each InfluxDB server acknowledged, and which
// outputs were written. Returns the exit status.
int ReportFailedRun(std::deque<Output>& outputs, const Failure& failure, int stopSignal,
                    long records, const Report& report) {
    if (stopSignal != 0) {
        // What is queued for InfluxDB still goes out, for a short time; nothing else is made
        // lasting (the SQLite transaction is rolled back, files keep their earlier content).
        const auto giveUpAt = InfluxSender::Clock::now() + InfluxSender::kStopFlushTime;
        for (Output& output : outputs) {
            if (InfluxSender* sender = SenderOf(output); sender && !output.written)
                sender->Finish(giveUpAt);
        }
        // With one output, what became of it follows on the same line.
        report(std::string("stopped by ") + StopSignalName(stopSignal) +
               (outputs.size() > 1 ? "" : "; " + WhatWasWritten(outputs)));
    } else {
        report(failure.Text());
    }
    AbandonOutputs(outputs);
    for (const Output& output : outputs) {
        const auto* sink = dynamic_cast<const InfluxHttpSink*>(output.sink.get());
        if (!sink || output.written) continue;
        const long sent = static_cast<long>(sink->Sender().Sent());
        const long points = records - sink->WithoutTime();
        report(std::to_string(sent) + " records were sent to InfluxDB " + ShownName(output) + ", " +
               std::to_string(std::max(points - sent, 0L)) + " were not");
    }
    // A single output needs no such line: its failure said it was not written.
    if (outputs.size() > 1) report(WhatWasWritten(outputs));
    return stopSignal != 0 ? StoppedStatus(stopSignal) : 1;
}

// What the run offers its source: the lines it reports, and whether to stop. A live run also
// reports what its outputs have to say (the InfluxDB sender's failed posts) as it goes.
class RunFeed : public SourceRun {
public:
    RunFeed(const ArchivePort& port, std::deque<Output>& outputs, bool live,
            const kx::Report& report)
        : port_(port), outputs_(outputs), live_(live), report_(report) {}

    void Report(const std::string& line) override { report_(line); }

    bool Stopping() override {
        if (live_) {
            for (Output& output : outputs_) {
                if (InfluxSender* sender = SenderOf(output)) {
                    for (const std::string& message : sender->TakeMessages()) report_(message);
                }
                // Rows queued while the server was away go out once it is back.
                if (auto* postgres = dynamic_cast<PostgresSink*>(output.sink.get())) {
                    postgres->Retry();
                    for (const std::string& message : postgres->TakeMessages()) report_(message);
                }
            }
        }
        return static_cast<bool>(port_.Error()) || StopSignal() != 0;
    }

private:
    const ArchivePort& port_;
    std::deque<Output>& outputs_;
    bool live_;
    const kx::Report& report_;
};

// Ends a live run: every record is lasting already (or was never shown). Reports why it
// ended early, the frames heard again, a stop signal, and what InfluxDB did not get; returns
// the exit status.
int FinishLiveRun(std::deque<Output>& outputs, Failure failure, const FrameDedupe* dedupe,
                  const AlarmEvaluator* alarms, const ArchiveRun& run, const Report& report) {
    if (failure) report(failure.Text());
    bool failed = static_cast<bool>(failure);
    if (dedupe) report(HeardAgainText(dedupe->HeardAgain()));
    // Stopped by a signal: what is queued for InfluxDB gets a short time to go out.
    const int stopSignal = StopSignal();
    if (stopSignal != 0) report("stopped by " + StopSignalName(stopSignal));
    const auto giveUpAt =
        stopSignal != 0 ? std::optional(InfluxSender::Clock::now() + InfluxSender::kStopFlushTime)
                        : std::nullopt;
    for (Output& output : outputs) {
        if (!output.sink) continue;
        if (auto* postgres = dynamic_cast<PostgresSink*>(output.sink.get())) {
            for (const std::string& message : postgres->TakeMessages()) report(message);
        }
        if (InfluxSender* sender = SenderOf(output)) {
            sender->Finish(giveUpAt);
            output.sink->Finish();
            for (const std::string& message : sender->TakeMessages()) report(message);
            if (const std::size_t dropped = sender->Dropped(); dropped > 0) {
                failed = true;
                report(std::to_string(dropped) + " records were not sent to InfluxDB " +
                       ShownName(output));
            }
            const auto* influx = static_cast<const InfluxSink*>(output.sink.get());
            if (influx->WithoutTime() > 0) {
                report(std::to_string(influx->WithoutTime()) +
                       " records have neither a reception nor an on-board time; not sent to "
                       "InfluxDB");
            }
            continue;
        }
        // A sink that failed while the run went on has been reported already.
        const bool reported =
            output.sink->Failed() && output.sink->Error().Text() == failure.Text();
        if (!output.sink->Finish()) {
            failed = true;
            if (!reported) report(output.sink->Error().Text());
        }
    }
    if (stopSignal != 0) return StoppedStatus(stopSignal);
    if (failed) return 1;
    if (alarms && run.failOn && alarms->HighestReached() >= *run.failOn) {
        report("a channel reached " + std::string(AlarmLevelText(alarms->HighestReached())));
        return kAlarmExitStatus;
    }
    return 0;
}

}  // namespace

std::string HeardAgainText(long frames) {
    return std::to_string(frames) + " frames heard again by another station";
}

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

RunResult RunArchive(const ArchiveRun& run, std::ostream& out, const Report& report) {
    std::string database;  // the first database output: passes count its stations
    // The first SQLite output: it keeps the newest time fetched from SatNOGS DB.
    std::string sqliteDatabase;
    for (const auto& [kind, path] : run.outputs) {
        if (kind == OutputKind::Sqlite && sqliteDatabase.empty()) sqliteDatabase = path;
        if ((kind == OutputKind::Sqlite || kind == OutputKind::Postgres) && database.empty())
            database = path;
    }
    // SatNOGS DB's frames are fetched before any output is opened: a refused token or an
    // unreachable server then replaces nothing.
    std::optional<SatnogsDbInput> network;
    std::optional<SatnogsDbSource> networkSource;
    if (run.satnogsDb) {
        network = FetchSatnogsDbInput(*run.satnogsDb, sqliteDatabase, report, run.fetchProgress);
        const SatnogsDbFetch& fetch = network->fetch;
        if (fetch.stopped) {
            report(std::string("stopped by ") + StopSignalName(StopSignal()) +
                   "; nothing was written");
            return {StoppedStatus(StopSignal())};
        }
        if (SatnogsDbFetchUnusable(fetch)) {
            report(fetch.failure.Text());
            if (!fetch.tokenRefused) report(SatnogsDbStoppedText(fetch) + "; nothing was written");
            return {1};
        }
        networkSource.emplace(network->fetch.frames, network->source);
    }
    FrameSource& source = networkSource ? *networkSource : *run.source;
    const bool live = source.Live();
    const std::string station = run.station.value_or(HostName());

    Session session;
    if (const Failure failed = source.Prepare(session)) {
        report(failed.Text());
        return {1};
    }

    // Everything that can be checked is checked before any output is opened.
    for (const auto& [kind, path] : run.outputs) {
        // No file has an empty name; the rename at the end would fail without a word.
        if (!IsServer(kind) && path.empty()) {
            report(Failure{"cannot write", "", std::strerror(ENOENT)}.Text());
            return {1};
        }
        if (!IsServer(kind) && path != "-" && IsLoadedFile(session, path)) {
            report(KeepLoadedFile(path).Text());
            return {1};
        }
    }

    const std::size_t expectedFrames = source.ExpectedFrames();
    std::optional<FrameDedupe> dedupe;
    // SatNOGS DB's copies of a frame from further observers, with the same time, are found by
    // a window of 0 and become receptions.
    if (run.dedupeMillis || network) dedupe.emplace(run.dedupeMillis.value_or(0), expectedFrames);
    for (const auto& [kind, path] : run.outputs) {
        // A frame already in a PostgreSQL database is heard again as well (an SQLite sink
        // reads them inside its write transaction); other stations' batches written
        // meanwhile are looked up by the sink under its lock.
        if (dedupe && kind == OutputKind::Postgres) {
            if (const Failure error = LoadPostgresFrames(path, *dedupe)) {
                report(error.Text());
                return {1};
            }
        }
    }
    // A SatNOGS DB run names the station of each record: no station of its own counts.
    const std::string ownStation = network ? std::string() : station;
    // The derived channels come first: the limits file may name them.
    std::unique_ptr<DerivedChannels> derivedChannels;
    if (run.channels) {
        if (const std::vector<Failure> faults = LoadChannelsFile(*run.channels, derivedChannels);
            !faults.empty()) {
            for (const Failure& fault : faults) report(fault.Text());
            return {1};
        }
    }
    const std::vector<DerivedChannel> derived =
        derivedChannels ? derivedChannels->List() : std::vector<DerivedChannel>{};
    std::vector<std::string> derivedKeys;
    for (const DerivedChannel& channel : derived) derivedKeys.push_back(channel.key);
    std::optional<AlarmEvaluator> alarms;
    if (run.limits) {
        Limits limits;
        if (const std::vector<Failure> faults = LoadLimitsFile(*run.limits, limits, derived);
            !faults.empty()) {
            for (const Failure& fault : faults) report(fault.Text());
            return {1};
        }
        // A file of comments only is said to be one; --fail-on could never be reached.
        if (limits.Empty()) {
            report(NoLimitsText(*run.limits) + (run.failOn ? ", so --fail-on refuses it" : ""));
            if (run.failOn) return {1};
        }
        alarms.emplace(std::move(limits));
    }
    const auto alarmsTable =
        alarms ? SqliteSink::AlarmsTable::With : SqliteSink::AlarmsTable::Without;

    // Live, each record is made lasting and shown as it comes: the database commits it, the
    // lines are delivered at once; an import delivers everything together at the end.
    const Delivery delivery = live ? Delivery::EachRecord : Delivery::AtTheEnd;
    // Off the reading thread where the outputs wait only for the end.
    const auto threaded = [live](std::unique_ptr<RecordSink> sink) -> std::unique_ptr<RecordSink> {
        if (live) return sink;
        return std::make_unique<ThreadedSink>(std::move(sink));
    };
    std::vector<std::pair<OutputKind, std::string>> wanted = run.outputs;
    if (live && alarms) wanted.emplace_back(OutputKind::AlarmLines, "");
    std::deque<Output> outputs;
    for (const auto& [kind, path] : wanted) {
        Output& output = outputs.emplace_back(kind, path);
        Failure error;
        switch (kind) {
            case OutputKind::Csv:
                // Standard output of a live run carries the lines alone.
                output.sink =
                    threaded(MakeCsvSink(path, &out, {delivery, !live || path != "-"}, derived));
                break;
            case OutputKind::Mag: output.sink = threaded(MakeMagSink(path, &out)); break;
            case OutputKind::Tlm:
                output.sink =
                    std::make_unique<TlmSink>(path, run.record.value_or(1), &out, derived);
                break;
            case OutputKind::Log:
            case OutputKind::Messages: error = output.text.Open(path, &out); break;
            case OutputKind::Calls: break;  // written whole at the end
            case OutputKind::Sqlite: {
                auto db = std::make_unique<SqliteSink>(
                    path, live ? SqliteSink::Commit::EachRecord : SqliteSink::Commit::WholeRun,
                    alarmsTable);
                // A frame already in the database is heard again as well.
                if (dedupe) db->ListReceptions(station, *dedupe);
                if (!derived.empty()) db->UseDerivedKeys(derivedKeys);
                output.sink = threaded(std::move(db));
                break;
            }
            case OutputKind::Postgres: {
                PostgresSink::Settings settings;
                if (live) settings.commit = PostgresSink::Commit::EachRecord;
                settings.alarms = alarms.has_value();
                settings.dedupeMillis = run.dedupeMillis;
                settings.station = station;
                settings.derivedKeys = derivedKeys;
                output.sink = threaded(std::make_unique<PostgresSink>(path, std::move(settings)));
                break;
            }
            case OutputKind::Passes: {
                PassReportSink::StationCount stations;
                if (!database.empty()) {
                    // Written after the database is committed: its receptions then hold this
                    // run's too. A copy may lie the dedupe window outside the pass.
                    const std::int64_t slack = run.dedupeMillis.value_or(0);
                    stations = [database, station = ownStation, slack,
                                count = StationsCount()](std::int64_t from,
                                                         std::int64_t to) mutable {
                        if (!count) count = StationsInArchive(database);
                        return count(from - slack, to + slack, station);
                    };
                }
                output.sink = std::make_unique<PassReportSink>(path, &out, run.passGapMillis,
                                                               std::move(stations), expectedFrames);
                break;
            }
            case OutputKind::Influx: {
                auto influx = std::make_unique<InfluxHttpSink>(
                    *InfluxWriteUrl(path), station,
                    live ? InfluxSender::Mode::Live : InfluxSender::Mode::Import);
                influx->UseDerivedKeys(derivedKeys);
                output.sink = std::move(influx);
                break;
            }
            case OutputKind::InfluxFile: {
                auto influx = std::make_unique<InfluxFileSink>(path, &out, station);
                influx->UseDerivedKeys(derivedKeys);
                output.sink = threaded(std::move(influx));
                break;
            }
            case OutputKind::Alarms:
                output.sink = MakeAlarmsSink(path, &out, {delivery, true});
                break;
            case OutputKind::AlarmLines: output.sink = MakeAlarmReportSink(report); break;
            case OutputKind::SuggestedLimits:
                output.sink =
                    std::make_unique<SuggestedLimitsSink>(path, source.Names(), &out, derived);
                break;
            case OutputKind::GeoJsonTrack:
            case OutputKind::GpxTrack:
            case OutputKind::KmlTrack:
                output.sink = MakeTrackSink(path, *TrackFormatOf(kind), &out, run.passGapMillis);
                break;
        }
        if (output.sink) error = output.sink->Error();
        if (error) {
            report(error.Text());
            AbandonOutputs(outputs);
            // A live run's outputs are delivered as they come: there is nothing to take back.
            if (!live && run.outputs.size() > 1) report("nothing was written");
            return {1};
        }
    }

    std::vector<std::unique_ptr<SidsSink>> forwards;
    for (const std::string& url : run.forwardUrls) {
        forwards.push_back(std::make_unique<SidsSink>(
            url, run.sidsStation, live ? SidsForwarder::Mode::Live : SidsForwarder::Mode::Files,
            run.sidsRetry));
    }
    // Says what became of the forwarded frames; true when some could not be forwarded.
    const auto finishForwards = [&](bool stopping) {
        return FinishForwards(forwards, stopping, report);
    };

    std::vector<RecordSink*> sinks;
    for (auto& forward : forwards) sinks.push_back(forward.get());
    for (const bool databases : {true, false}) {
        for (Output& output : outputs) {
            if (output.sink && IsDatabase(output.kind) == databases)
                sinks.push_back(output.sink.get());
        }
    }
    StreamedOutput* log = nullptr;
    StreamedOutput* messages = nullptr;
    for (Output& output : outputs) {
        if (output.kind == OutputKind::Log) log = &output.text;
        if (output.kind == OutputKind::Messages) messages = &output.text;
        // What the database changed when it was opened (a live run may not end for weeks).
        if (const auto* db = dynamic_cast<const DatabaseSink*>(output.sink.get()); db && live) {
            for (const std::string& note : db->Notes()) report(note);
        }
    }
    const bool storeHoldsAll = run.all || live;
    ArchivePort port(session, sinks, log, messages,
                     storeHoldsAll ? std::nullopt : std::optional<long>(RecordStore::kCapacity),
                     alarms ? &*alarms : nullptr);
    if (run.showMessage) port.ShowMessages(run.showMessage);
    // The log's lines go straight to the --log output; without one they are not made.
    session.LogUse = log ? SessionLogUse::PassedOn : SessionLogUse::Unused;
    session.Derived = derivedChannels.get();
    ResetForLoad(session, port);
    FrameRouter router(session, port);
    if (dedupe) router.UseDedupe(&*dedupe);
    RunFeed feed(port, outputs, live, report);
    Failure failure = source.Feed(router, feed);
    if (live) {
        if (!failure) failure = port.Error();
        const int status = FinishLiveRun(outputs, failure, dedupe ? &*dedupe : nullptr,
                                         alarms ? &*alarms : nullptr, run, report);
        const bool lost = finishForwards(StopSignal() != 0);
        return {status == 0 && lost ? 1 : status, port.Records()};
    }
    if (!failure) failure = port.Error();
    if (failure || StopSignal() != 0) {
        finishForwards(true);
        return {ReportFailedRun(outputs, failure, StopSignal(), port.Records(), report),
                port.Records()};
    }

    if (session.Store.FramesNotStored() > 0) {
        report(StoreFullCountText(session.Store));
    }
    const long records = port.Records();
    if (run.record && (*run.record < 1 || *run.record > records)) {
        AbandonOutputs(outputs);
        return {2, records, true};
    }

    failure = FinishOutputs(outputs, session, out);
    // A stop signal may cut off the last post: the run was stopped, not failed.
    if (failure) {
        finishForwards(true);
        return {ReportFailedRun(outputs, failure, StopSignal(), records, report), records};
    }
    const bool forwardsLost = finishForwards(false);
    // A stop signal while the servers were still taking frames: the outputs are written.
    if (StopSignal() != 0) {
        report(std::string("stopped by ") + StopSignalName(StopSignal()) +
               " while forwarding; the outputs were written");
        return {StoppedStatus(StopSignal()), records};
    }

    const SatnogsDbRouted routed = networkSource ? networkSource->Routed() : SatnogsDbRouted{};
    if (network) {
        report(SatnogsDbFetchedText(network->fetch) + ": " + std::to_string(routed.distinct) +
               " distinct frames, " + std::to_string(routed.observerCopies) +
               " copies from further observers");
        if (const Failure error = RememberSatnogsDbInput(*network, run.satnogsDb->norad))
            report(error.Text());
    }
    if (run.dedupeMillis) report(HeardAgainText(dedupe->HeardAgain() - routed.observerCopies));
    if (port.Skipped() > 0) {
        report(std::to_string(port.Skipped()) +
               " frames skipped: neither telemetry (101 or 105 frame bytes) nor a relayed "
               "message");
    }
    for (const ArchivePort::TornEnd& torn : port.TornEnds()) {
        report(ShownPath(torn.file) + " ends inside a frame: its last " +
               std::to_string(torn.bytes) + " bytes were skipped");
    }
    for (const Output& output : outputs) {
        const RecordSink* sink = output.sink.get();
        if (const auto* threaded = dynamic_cast<const ThreadedSink*>(sink))
            sink = &threaded->Inner();
        if (const auto* db = dynamic_cast<const DatabaseSink*>(sink)) {
            report(std::to_string(db->Added()) + " of " + std::to_string(records) +
                   " records added to " + ShownName(output));
            for (const std::string& note : db->Notes()) report(note);
            if (alarms) {
                report(std::to_string(db->AlarmsAdded()) + " alarms added to " + ShownName(output));
            }
        }
        if (const auto* passes = dynamic_cast<const PassReportSink*>(sink);
            passes && passes->WithoutTime() > 0) {
            report(std::to_string(passes->WithoutTime()) +
                   " records have no reception time; they are in no pass of " + ShownName(output));
        }
        if (const auto* influx = dynamic_cast<const InfluxSink*>(sink);
            influx && influx->WithoutTime() > 0) {
            report(std::to_string(influx->WithoutTime()) +
                   " records have neither a reception nor an on-board time; not in " +
                   ShownName(output));
        }
    }
    if (network && network->fetch.failure) {
        report(network->fetch.failure.Text());
        report(SatnogsDbStoppedText(network->fetch));
        return {1, records};
    }
    if (forwardsLost) return {1, records};
    if (alarms && run.failOn && alarms->HighestReached() >= *run.failOn) {
        report("a channel reached " + std::string(AlarmLevelText(alarms->HighestReached())));
        return {kAlarmExitStatus, records};
    }
    return {0, records};
}

}  // namespace kx
