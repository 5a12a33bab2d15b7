// kestralix: the telemetry decoder's window. Files named on the command line are opened at
// start as "Open KISS File" (or "Open SatNOGS CSV" for .csv files) would open them.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/window_options.h"
#include "config/folders.h"
#include "config/version.h"
#include "config/window_config.h"
#include "decode/session.h"
#include "ui/form1.h"

namespace {

// What --help or --version (before any "--") print, --help first as in the other programs:
// answered without a window, so no display is needed. Nothing for a normal start.
std::optional<std::string> AnswerWithoutWindow(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const auto options = std::ranges::find(args, "--");
    const auto given = [&](bool (*option)(std::string_view)) {
        return std::any_of(args.begin(), options, option);
    };
    if (given(kx::IsHelpOption)) return kx::UsageText(kx::WindowProgramOptions(), 1);
    if (given(kx::IsVersionOption)) return kx::VersionText("kestralix");
    return std::nullopt;
}

// Started from a console without a session, there is no XDG_RUNTIME_DIR and Qt says so three
// times at every start. A private folder of this user's (made with mode 0700, or one that
// already is) is named instead; anything else is left to Qt and its warning.
void NameRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    const std::string folder = "/tmp/kestralix-runtime-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 0777) != 0700) {
        return;
    }
    ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answer = AnswerWithoutWindow(argc, argv)) {
        std::cout << *answer;
        return 0;
    }
    NameRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestralix"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kx::kAppId));

    const kx::AppConfig config = kx::ReadWindowConfig(kx::ProgramFolder());
    auto session = std::make_unique<kx::Session>();
    kx::Form1 form(*session, config);
    form.PlaceOnScreen();
    form.show();

    const QStringList files = QCoreApplication::arguments().mid(1);
    QTimer::singleShot(0, &form, [&form, files] { form.OpenStartupFiles(files); });
    return QApplication::exec();
}
