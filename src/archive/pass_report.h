#pragma once
// Passes: the records with a reception time, in reception-time order, split wherever a
// record comes more than the pass gap after the one before it. The report (--passes) has one
// line per pass and nothing else; the records without a reception time are counted apart
// (WithoutTime), for standard error.
//
// Only a compact time per reception is kept (8 bytes), not the records: the inputs may come
// in any order of time (a second station's log after the first), so the passes are known
// only at the end.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "archive/record_sink.h"
#include "decode/clock.h"
#include "track/pass_splitter.h"

namespace kx {

// One reception of a record: when, in which text form its source wrote the time, and whether
// it brings a record (a copy of a record of this run heard again by another station only
// widens the pass and adds its station).
struct PassReception {
    PassReception(std::int64_t millis, ReceptionTextForm form, bool isRecord)
        : rxMillis(millis),
          withMillis(form.millis),
          utcSuffix(form.utcSuffix),
          tSeparator(form.tSeparator),
          record(isRecord) {}

    ReceptionTextForm Form() const { return {withMillis, utcSuffix, tSeparator}; }

    std::int64_t rxMillis : 60;  // years 0 to 9999 need 49 bits
    bool withMillis : 1;
    bool utcSuffix : 1;
    bool tSeparator : 1;
    bool record : 1;
};
static_assert(sizeof(PassReception) == 8);

// The reception at `rxTimestamp`, in that text's form; nothing when the text is no time.
std::optional<PassReception> PassReceptionOf(std::string_view rxTimestamp, bool isRecord);

struct Pass {
    PassReception first, last;
    long records = 0;
    std::int64_t maxGapMillis = 0;
};

// Sorts `receptions` by time and splits them into passes: a new pass begins when a reception
// is more than `gapMillis` after the one before it.
std::vector<Pass> SplitIntoPasses(std::vector<PassReception>& receptions, std::int64_t gapMillis);
// One step of that split, for receptions that come in time order (live reception): `reception`,
// no earlier than those before it, extends the last pass or begins a new one.
void AddToPasses(std::vector<Pass>& passes, const PassReception& reception, std::int64_t gapMillis);

// "551.586": milliseconds as seconds with three decimals, as the report writes durations and
// gaps.
std::string PassSecondsText(std::int64_t millis);

// "pass;start;end;duration_s;records;max_gap_s;stations" with its CR LF.
std::string PassHeaderLine();
// "1;2022-11-09 07:53:16.560 UTC;2022-11-09 08:02:28.146 UTC;551.586;58;19.744;1" and CR LF.
std::string PassLine(long number, const Pass& pass, int stations);

// Collects the receptions as the records come and writes the report at the end.
class PassReportSink : public RecordSink {
public:
    // The stations that received records from one time to another (both included).
    using StationCount = std::function<int(std::int64_t fromMillis, std::int64_t toMillis)>;

    // `path` "-" is `standardOutput`. Without `stations` a pass counts the stations its
    // records name (SatNOGS DB's observers), else one.
    // `expectedRecords`: about how many records the run will bring (room is made for them at
    // once; more are taken as well).
    PassReportSink(std::string path, std::ostream* standardOutput, std::int64_t gapMillis,
                   StationCount stations = {}, std::size_t expectedRecords = 0);

    bool Write(const ArchivedRecord& archived) override;
    bool WriteHeardAgain(const HeardAgainCopy& copy) override;
    bool Finish() override;
    bool UsesFrame() const override { return false; }

    // The records without a reception time, which are in no pass.
    long WithoutTime() const { return withoutTime_; }

private:
    void Add(std::string_view rxTimestamp, bool record, std::string_view station);
    // `station`, named by the record's source, received a frame at `rxMillis`.
    void NameStation(std::int64_t rxMillis, std::string_view station);
    // The distinct named stations with a reception from one time to another.
    int NamedStations(std::int64_t fromMillis, std::int64_t toMillis);

    std::string path_;
    std::ostream* standardOutput_;
    std::int64_t gapMillis_;
    StationCount stations_;
    std::vector<PassReception> receptions_;
    // The receptions whose source named their station: the time and the station's number.
    std::vector<std::pair<std::int64_t, std::uint32_t>> namedReceptions_;
    std::map<std::string, std::uint32_t, std::less<>> stationNumbers_;
    bool namedSorted_ = true;
    long withoutTime_ = 0;
};

}  // namespace kx
