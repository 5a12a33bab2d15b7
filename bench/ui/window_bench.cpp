// Drives the real main window offscreen and prints what the user waits for: loading a
// 10000-frame KISS log through "Open KISS File" until the chart is drawn, one channel
// selection at 10000 records, a group chart at 10000 records, and the peak memory.
//
//   window_bench [LOG.kss]    (without a log, one of 10000 frames is generated first)

#include <sys/resource.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_config.h"
#include "decode/session.h"
#include "ui/channel_chart.h"
#include "ui/form1.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of the process so far, in ms: on a busy machine it shows what wall time hides.
double ProcessorMilliseconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

struct Timing {
    double wall;
    double processor;
};

// Runs `work` `repeats` times; the time of one run.
template <typename Work>
Timing Measure(int repeats, Work work) {
    const double processorStart = ProcessorMilliseconds();
    const auto wallStart = Clock::now();
    for (int i = 0; i < repeats; ++i) work(i);
    return {MillisecondsSince(wallStart) / repeats,
            (ProcessorMilliseconds() - processorStart) / repeats};
}

// Peak resident memory of the process, in MB (VmHWM).
double PeakMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void SendShift(QEvent::Type type) {
    QKeyEvent event(type, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(QApplication::instance(), &event);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir temp;
    QString log = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (log.isEmpty()) {
        log = temp.filePath(QStringLiteral("bench.kss"));
        const int status =
            QProcess::execute(QStringLiteral(KX_MAKE_SAMPLES),
                              {QStringLiteral("--frames"), QStringLiteral("10000"), log});
        if (status != 0) {
            std::fprintf(stderr, "cannot generate the log with %s\n", KX_MAKE_SAMPLES);
            return 1;
        }
    }

    auto session = std::make_unique<kx::Session>();
    kx::Form1 form(*session, kx::ParseAppConfig("", temp.path().toStdString()));
    form.show();
    QCoreApplication::processEvents();
    form.Chooser = kx::FixedFileChooser({log});

    const Timing load = Measure(1, [&](int) {
        form.MnuOpenKISSFile->trigger();
        form.MSChart1->repaint();
    });
    const int records = session->Store.RecordCount;

    constexpr int kRepeats = 50;
    const Timing select = Measure(kRepeats, [&](int i) {
        form.SelectChannel(1 + i % 50);
        form.MSChart1->repaint();
    });
    const Timing group = Measure(kRepeats, [&](int) {
        SendShift(QEvent::KeyPress);
        form.SelectChannel(29);
        SendShift(QEvent::KeyRelease);
        form.MSChart1->repaint();
    });

    std::printf("records loaded: %d                            wall        processor   target\n",
                records);
    const auto row = [](const char* what, const Timing& t, const char* target) {
        std::printf("%-42s %8.2f ms  %8.2f ms   %s\n", what, t.wall, t.processor, target);
    };
    row("load through Open KISS File, chart drawn", load, "< 500 ms");
    row("SelectChannel, chart repainted", select, "< 5 ms");
    row("group chart (Shift + SelectChannel)", group, "< 10 ms");
    std::printf("%-42s %8.1f MB                 < 150 MB\n", "peak memory", PeakMegabytes());
    return records == 10000 && form.MSChart1->SeriesCount() == 3 ? 0 : 1;
}
