// Drives the real main window and prints what the user waits for: loading a 10000-frame KISS
// log through "Open KISS File" until the chart is drawn, a click on a channel until its chart
// is on screen, a group chart, the peak memory with 10000 records, and loading a log of
// 200000 frames. Runs offscreen unless QT_QPA_PLATFORM names another platform (xcb under
// Xvfb: "on screen" then includes handing the picture to the X server).
//
// In the same run, kestralix-decode's default run on the 10000-frame log (a fresh process,
// timed from before it is started until it has ended): the window's load against it as a ratio,
// which carries over to other machines where milliseconds do not. The first load of a fresh
// window (the best of five fresh processes, as the headless run is the best of five) and the
// best of the loads after it are both given.
//
//   window_bench [LOG.kss [BIG.kss]]    (logs not given are generated first)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "decode/session.h"
#include "ui/channel_chart.h"
#include "ui/control_names.h"
#include "ui/form1.h"

extern char** environ;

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

// Lets the window paint what changed and waits until the display has it.
void ShowOnScreen() {
    QCoreApplication::processEvents();
    QGuiApplication::sync();
}

// A log of `frames` frames from the sample generator, or an empty path.
QString GeneratedLog(const QTemporaryDir& temp, int frames) {
    const QString log = temp.filePath(QStringLiteral("bench_%1.kss").arg(frames));
    const int status =
        QProcess::execute(QStringLiteral(KX_MAKE_SAMPLES),
                          {QStringLiteral("--frames"), QString::number(frames), log});
    if (status != 0) {
        std::fprintf(stderr, "cannot generate a log with %s\n", KX_MAKE_SAMPLES);
        return {};
    }
    return log;
}

// kestralix-decode LOG (the CSV export beside the log), output to /dev/null: the wall and
// processor time of the process, or nothing when it failed.
std::optional<Timing> HeadlessRun(const QString& log) {
    const QByteArray path = QFile::encodeName(log);
    char program[] = KX_DECODE_PROGRAM;
    char* args[] = {program, const_cast<char*>(path.constData()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    const double wall = MillisecondsSince(start);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return Timing{wall, ms(usage.ru_utime) + ms(usage.ru_stime)};
}

// The best wall and the best processor time of `runs`.
Timing Best(const std::vector<Timing>& runs) {
    Timing best = runs.front();
    for (const Timing& t : runs) {
        best.wall = std::min(best.wall, t.wall);
        best.processor = std::min(best.processor, t.processor);
    }
    return best;
}

// Set in the environment of a window_bench that only times its first load and prints it.
constexpr char kFirstLoadOnly[] = "KX_WINDOW_BENCH_FIRST_LOAD_ONLY";

// The first load of a fresh window in `runs` fresh processes of this program: the best wall
// and the best processor time, or nothing when one of them failed.
std::optional<Timing> BestFirstLoad(const QString& log, const QString& big, int runs) {
    std::vector<Timing> loads;
    for (int i = 0; i < runs; ++i) {
        QProcess fresh;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kFirstLoadOnly), QStringLiteral("1"));
        fresh.setProcessEnvironment(environment);
        fresh.setProcessChannelMode(QProcess::SeparateChannels);
        fresh.start(QCoreApplication::applicationFilePath(), {log, big});
        if (!fresh.waitForFinished(60000) || fresh.exitCode() != 0) return std::nullopt;
        Timing t{};
        if (std::sscanf(fresh.readAllStandardOutput().constData(), "%lf %lf", &t.wall,
                        &t.processor) != 2) {
            return std::nullopt;
        }
        loads.push_back(t);
    }
    return Best(loads);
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
    const QString log = argc > 1 ? QString::fromLocal8Bit(argv[1]) : GeneratedLog(temp, 10000);
    const QString big = argc > 2 ? QString::fromLocal8Bit(argv[2]) : GeneratedLog(temp, 200000);
    if (log.isEmpty() || big.isEmpty()) return 1;

    auto session = std::make_unique<kx::Session>();
    kx::Form1 form(*session, kx::ParseAppConfig("", temp.path().toStdString()));
    form.show();
    ShowOnScreen();
    form.SetFileChooser(kx::FixedFileChooser({log}));
    // The controls a user clicks, found as outside tools find them: by their object names.
    auto* openKissFile = form.findChild<QAction*>(kx::control_names::kOpenKissFile);
    auto* chart = form.findChild<kx::ChannelChart*>(kx::control_names::kChart);
    std::vector<QRadioButton*> channelButtons;
    for (int i = 0; i < kx::kChannelCount; ++i) {
        channelButtons.push_back(form.findChild<QRadioButton*>(
            kx::control_names::ChannelControl(kx::control_names::kChannelButtonPrefix, i)));
    }

    // The load runs on a thread of its own; the window takes its end through its events.
    const auto openAndShow = [&] {
        openKissFile->trigger();
        while (form.LoadRunning()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ShowOnScreen();
    };
    const Timing firstLoad = Measure(1, [&](int) { openAndShow(); });
    if (qEnvironmentVariableIsSet(kFirstLoadOnly)) {
        std::printf("%f %f\n", firstLoad.wall, firstLoad.processor);
        return 0;
    }
    const int records = session->Store.RecordCount();
    // The same log loaded again, and the headless run of it, in turns.
    constexpr int kLoadRepeats = 5;
    std::vector<Timing> loadsAgain;
    std::vector<Timing> headless;
    for (int i = 0; i < kLoadRepeats; ++i) {
        loadsAgain.push_back(Measure(1, [&](int) { openAndShow(); }));
        if (const std::optional<Timing> run = HeadlessRun(log)) headless.push_back(*run);
    }
    if (headless.empty()) {
        std::fprintf(stderr, "%s failed on %s\n", KX_DECODE_PROGRAM, qPrintable(log));
        return 1;
    }
    const std::optional<Timing> load = BestFirstLoad(log, big, kLoadRepeats);
    if (!load) {
        std::fprintf(stderr, "a fresh window_bench did not report its first load\n");
        return 1;
    }
    const Timing loadAgain = Best(loadsAgain);
    const Timing decode = Best(headless);

    constexpr int kRepeats = 50;
    const Timing select = Measure(kRepeats, [&](int i) {
        channelButtons[static_cast<std::size_t>(1 + i % 50)]->click();
        ShowOnScreen();
    });
    const Timing group = Measure(kRepeats, [&](int) {
        SendShift(QEvent::KeyPress);
        channelButtons[29]->click();
        SendShift(QEvent::KeyRelease);
        ShowOnScreen();
    });
    const bool groupShown = chart->SeriesCount() == 3;
    const double peak = PeakMegabytes();

    form.SetFileChooser(kx::FixedFileChooser({big}));
    const Timing bigLoad = Measure(1, [&](int) { openAndShow(); });

    std::printf("platform: %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("records loaded: %d                            wall        processor   target\n",
                records);
    const auto row = [](const char* what, const Timing& t, const char* target) {
        std::printf("%-42s %8.2f ms  %8.2f ms   %s\n", what, t.wall, t.processor, target);
    };
    row("Open KISS File, 10000 frames, chart shown", firstLoad, "< 60 ms");
    row("  first load of a fresh window, best of 5", *load, "");
    row("  the same again, best of 5", loadAgain, "");
    row("kestralix-decode on that log, best of 5", decode, "");
    const auto ratio = [](const char* what, const Timing& window, const Timing& command) {
        std::printf("%-42s %8.2fx    %8.2fx    <= 1.5x\n", what, window.wall / command.wall,
                    window.processor / command.processor);
    };
    ratio("  ratio: first Open KISS File / decode", *load, decode);
    ratio("  ratio: Open KISS File again / decode", loadAgain, decode);
    row("click on a channel, new chart shown", select, "< 16 ms");
    row("Shift + click, group chart shown", group, "< 16 ms");
    std::printf("%-42s %8.1f MB                 < 150 MB\n", "peak memory, 10000 records", peak);
    row("Open KISS File, 200000 frames, chart shown", bigLoad, "< 1000 ms");
    return records == 10000 && groupShown && session->Store.RecordCount() == 10000 ? 0 : 1;
}
