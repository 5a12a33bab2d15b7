// Drives the real main window offscreen and prints what the user waits for: loading a
// 10000-frame KISS log through "Open KISS File" until the chart is drawn, one channel
// selection at 10000 records, a group chart at 10000 records, and the peak memory.
//
//   window_bench [LOG.kss]    (without a log, one of 10000 frames is generated first)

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

    const auto loadStart = Clock::now();
    form.MnuOpenKISSFile->trigger();
    form.MSChart1->repaint();
    const double loadMs = MillisecondsSince(loadStart);
    const int records = session->Store.RecordCount;

    constexpr int kRepeats = 50;
    const auto selectStart = Clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        form.SelectChannel(1 + i % 50);
        form.MSChart1->repaint();
    }
    const double selectMs = MillisecondsSince(selectStart) / kRepeats;

    const auto groupStart = Clock::now();
    for (int i = 0; i < kRepeats; ++i) {
        SendShift(QEvent::KeyPress);
        form.SelectChannel(29);
        SendShift(QEvent::KeyRelease);
        form.MSChart1->repaint();
    }
    const double groupMs = MillisecondsSince(groupStart) / kRepeats;

    std::printf("records loaded:                          %d\n", records);
    std::printf("load through Open KISS File, chart drawn: %8.1f ms   (target < 500 ms)\n", loadMs);
    std::printf("SelectChannel redraw:                     %8.2f ms   (target < 5 ms)\n", selectMs);
    std::printf("group chart (Shift + SelectChannel):      %8.2f ms   (target < 10 ms)\n", groupMs);
    std::printf("peak memory:                              %8.1f MB   (target < 150 MB)\n",
                PeakMegabytes());
    return records == 10000 && form.MSChart1->SeriesCount() == 3 ? 0 : 1;
}
