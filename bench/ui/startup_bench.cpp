// How long the user waits for the window: from starting the program until the window is shown,
// and, with a log on the command line, until the chart of its records is on screen. Run it on
// the platform to measure (QT_QPA_PLATFORM=xcb under Xvfb, or offscreen).
//
//   startup_bench [LOG.kss] [RUNS]
//
// Each run starts this program again as a fresh process that does what the window's main()
// does; the clock starts before the process is started, so loading the libraries counts.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/folders.h"
#include "config/version.h"
#include "config/window_config.h"
#include "decode/session.h"
#include "ui/channel_chart.h"
#include "ui/control_names.h"
#include "ui/form1.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long long NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Prints the milliseconds since `startNs` when `widget` has painted and the display has it.
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* widget, long long startNs, const char* what, std::function<bool()> ready)
        : startNs_(startNs), what_(what), ready_(std::move(ready)) {
        widget->installEventFilter(this);
    }
    bool done() const { return reported_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (seen_ || event->type() != QEvent::Paint || !ready_()) return false;
        seen_ = true;
        // After this paint the frame is handed to the display; wait for that, then stop.
        QTimer::singleShot(0, this, [this] {
            QGuiApplication::sync();
            std::printf("%s %.1f\n", what_, (NowNanoseconds() - startNs_) / 1e6);
            std::fflush(stdout);
            reported_ = true;
        });
        return QObject::eventFilter(watched, event);
    }

private:
    long long startNs_;
    const char* what_;
    std::function<bool()> ready_;
    bool seen_ = false;
    bool reported_ = false;
};

// The child: the window's main() with watches on the first paint and on the chart.
int RunChild(long long startNs, int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestralix"));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kx::kAppId));
    const kx::AppConfig config = kx::ReadWindowConfig(kx::ProgramFolder());
    auto session = std::make_unique<kx::Session>();
    kx::Form1 form(*session, config);
    const QStringList files = QCoreApplication::arguments().mid(3);
    PaintWatch shown(&form, startNs, "shown", [] { return true; });
    auto* channelChart = form.findChild<kx::ChannelChart*>(kx::control_names::kChart);
    PaintWatch chart(channelChart, startNs, "chart",
                     [&] { return !files.isEmpty() && channelChart->RowCount() > 0; });
    form.PlaceOnScreen();
    form.show();
    QTimer::singleShot(0, &form, [&form, files] { form.OpenStartupFiles(files); });
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
        if (shown.done() && (files.isEmpty() || chart.done())) QCoreApplication::quit();
    });
    quit.start(50);
    return QApplication::exec();
}

struct Figures {
    std::vector<double> shown;
    std::vector<double> chart;
};

void RunOnce(const char* self, const char* log, Figures& figures) {
    const std::string start = std::to_string(NowNanoseconds());
    std::vector<const char*> args = {self, "--child", start.c_str()};
    if (log != nullptr) args.push_back(log);
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t child = 0;
    if (posix_spawn(&child, self, &actions, nullptr, const_cast<char**>(args.data()), environ) !=
        0) {
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    double value = 0;
    char what[16] = {};
    for (const char* line = output.c_str(); std::sscanf(line, "%15s %lf", what, &value) == 2;) {
        (std::string(what) == "shown" ? figures.shown : figures.chart).push_back(value);
        line = std::strchr(line, '\n');
        if (line == nullptr) break;
        ++line;
    }
}

void PrintRow(const char* what, std::vector<double> values, const char* target) {
    if (values.empty()) return;
    std::sort(values.begin(), values.end());
    std::printf("%-44s best %7.1f ms  median %7.1f ms   %s\n", what, values.front(),
                values[values.size() / 2], target);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "--child") {
        return RunChild(std::atoll(argv[2]), argc, argv);
    }
    const char* log = argc > 1 ? argv[1] : nullptr;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    Figures empty;
    Figures withLog;
    for (int i = 0; i < runs; ++i) {
        RunOnce("/proc/self/exe", nullptr, empty);
        if (log != nullptr) RunOnce("/proc/self/exe", log, withLog);
    }
    std::printf("platform: %s, %d runs\n",
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                    ? "default"
                    : qgetenv("QT_QPA_PLATFORM").constData(),
                runs);
    PrintRow("start -> window shown", empty.shown, "< 300 ms");
    PrintRow("start with the log -> chart drawn", withLog.chart, "< 400 ms");
    return 0;
}
