#pragma once
// Records as InfluxDB points: posted to a server (--influx) or written as line protocol to a
// file or standard output (--influx-out). A record with neither a reception nor an on-board
// time cannot be a point; such records are counted, not sent.

#include <memory>
#include <string>
#include <vector>

#include "archive/influx_sender.h"
#include "archive/record_sink.h"
#include "archive/streamed_output.h"

namespace kx {

class InfluxSink : public RecordSink {
public:
    bool Write(const ArchivedRecord& archived) override;

    // Records left out for want of a time.
    long WithoutTime() const { return withoutTime_; }

    // The keys of the derived channels in use, the fields of the records' derived values.
    void UseDerivedKeys(std::vector<std::string> keys) { derivedKeys_ = std::move(keys); }

protected:
    explicit InfluxSink(const std::string& station);
    // Takes one finished line.
    virtual bool Take(std::string& line) = 0;

private:
    std::string escapedStation_;
    std::vector<std::string> derivedKeys_;
    std::string recordStation_;
    std::string line_;
    long withoutTime_ = 0;
};

class InfluxHttpSink : public InfluxSink {
public:
    // `writeUrl` as InfluxWriteUrl made it.
    InfluxHttpSink(const std::string& writeUrl, const std::string& station,
                   InfluxSender::Mode mode);

    bool Finish() override;
    // Sends nothing more: what is queued stays unsent.
    void Abandon() override { sender_.Finish(InfluxSender::Clock::now()); }
    InfluxSender& Sender() { return sender_; }
    const InfluxSender& Sender() const { return sender_; }

private:
    bool Take(std::string& line) override;

    InfluxSender sender_;
};

class InfluxFileSink : public InfluxSink {
public:
    InfluxFileSink(const std::string& path, std::ostream* standardOutput,
                   const std::string& station);

    bool Finish() override;
    void Abandon() override { output_.Discard(); }

private:
    bool Take(std::string& line) override;

    StreamedOutput output_;
};

}  // namespace kx
