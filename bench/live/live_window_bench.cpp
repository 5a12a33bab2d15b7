// Handling one live frame in the main window at 10000 records (offscreen): decode, the day's
// log append, the record view, the chart with the new record and the window painted; and, in
// the same run, the same frames handled without the chart update (the view moves to the new
// record, nothing is handed to the chart). Prints both and their ratio.
//
//   live_window_bench [ROUNDS]    (100 frames per round, from record 9901 to 10000)

#include <sys/resource.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "live_bench_support.h"
#include "sources/live_frame_handler.h"
#include "ui/alarm_panel.h"
#include "ui/channel_chart.h"
#include "ui/control_names.h"
#include "ui/form1.h"
#include "ui/form1_events.h"

namespace {

constexpr int kFramesPerRound = 100;
constexpr int kHeld = kx::RecordStore::kCapacity - kFramesPerRound;

struct Timing {
    double wall;
    double processor;
};

double ProcessorMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The window's events for a live frame, except that a decoded frame moves the view to the new
// record as ShowLiveFrame does before it charts, and the chart is left as it is.
class WithoutChart : public kx::FrameEvents {
public:
    explicit WithoutChart(kx::Form1& form)
        : form_(form), port_(static_cast<kx::FormEvents&>(form.events())) {}

    void OnSessionLogAppended(std::string_view text) override { port_.OnSessionLogAppended(text); }
    void OnRecordDecoded(const kx::ReceivedFrame& frame, int count) override {
        port_.OnRecordDecoded(frame, count);
    }
    void OnStoreFull() override { port_.OnStoreFull(); }
    void OnMessageListed() override { port_.OnMessageListed(); }
    void OnStatus(const std::string& text) override { port_.OnStatus(text); }
    void OnLiveFrameDecoded() override {
        port_.Flush();
        const int newest = form_.session().Store.RecordCount();
        form_.alarmPanel().AddRecord(form_.session().Store, newest);
        form_.SetScrollMaximum(newest);
        form_.MoveToRecord(newest);  // the counter and the record view
    }

private:
    kx::Form1& form_;
    kx::FormEvents& port_;
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    kx::Session session;
    kx::Form1 form(session, kx::AppConfig{});
    form.show();
    kx::FrameEvents quiet;
    kx::FrameRouter quietRouter{session, quiet};
    kx::LoadKissLogBytes(quietRouter, kx::bench::MakeLiveLog(kHeld));
    auto& port = static_cast<kx::FormEvents&>(form.events());
    WithoutChart withoutChart(form);
    kx::FrameRouter routerWithoutChart{session, withoutChart};
    const auto* chart = form.findChild<kx::ChannelChart*>(kx::control_names::kChart);

    const auto folder = std::filesystem::temp_directory_path() / "kx-live-window-bench";
    std::filesystem::create_directories(folder);
    const kx::LiveLogSettings log{folder.string()};
    std::mt19937 random(7);
    std::vector<std::string> frames;
    for (int i = 0; i < kFramesPerRound; ++i) {
        std::string received = kx::test::KissDataFrame(kx::bench::RandomTelemetry(random));
        frames.push_back(received.substr(1, received.size() - 2));
    }

    // One round: the store back at kHeld records and charted whole, then 100 frames, each
    // until the window has painted it. The time of one frame.
    const auto round = [&](bool charted) -> Timing {
        session.Store.Truncate(kHeld);
        form.SetScrollMaximum(kHeld);
        form.MoveToRecord(kHeld);
        form.SelectChannel(1);
        QApplication::processEvents();
        const double processorStart = ProcessorMilliseconds();
        const auto wallStart = std::chrono::steady_clock::now();
        for (const std::string& frame : frames) {
            kx::LiveFrameOutcome outcome;
            if (charted) {
                port.BeginLiveFrame();
                outcome = kx::HandleLiveFrame(form.router(), log, frame);
            } else {
                outcome = kx::HandleLiveFrame(routerWithoutChart, log, frame);
            }
            QApplication::processEvents();  // the window is painted
            if (!outcome.recordAdded) {
                std::fprintf(stderr, "a frame was not decoded\n");
                std::exit(1);
            }
        }
        const std::chrono::duration<double, std::milli> wall =
            std::chrono::steady_clock::now() - wallStart;
        return {wall.count() / kFramesPerRound,
                (ProcessorMilliseconds() - processorStart) / kFramesPerRound};
    };

    std::vector<double> wall[2];
    std::vector<double> processor[2];
    for (int r = 0; r < rounds; ++r) {
        for (const bool charted : {true, false}) {
            const Timing t = round(charted);
            wall[charted].push_back(t.wall);
            processor[charted].push_back(t.processor);
        }
    }
    const bool chartFollowed = chart->RowCount() == kHeld;  // the last round left it alone
    round(true);
    const bool chartGrew = chart->RowCount() == kx::RecordStore::kCapacity;
    std::filesystem::remove_all(folder);

    std::printf("one live frame at %d to %d records, median of %d rounds of %d frames\n", kHeld + 1,
                kx::RecordStore::kCapacity, rounds, kFramesPerRound);
    std::printf("%-44s %8s  %10s\n", "", "wall", "processor");
    std::printf("%-44s %6.3f ms  %7.3f ms\n", "with the chart (record added to it, painted)",
                Median(wall[1]), Median(processor[1]));
    std::printf("%-44s %6.3f ms  %7.3f ms\n", "without a chart update", Median(wall[0]),
                Median(processor[0]));
    std::printf("%-44s %7.2fx  %9.2fx   target <= 2x\n", "ratio", Median(wall[1]) / Median(wall[0]),
                Median(processor[1]) / Median(processor[0]));
    return chartFollowed && chartGrew ? 0 : 1;
}
