// kestralix: the telemetry decoder's window. Files named on the command line are opened at
// start as "Open KISS File" (or "Open SatNOGS CSV" for .csv files) would open them.

#include <QApplication>
#include <QTimer>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

#include "app/command_line.h"
#include "app/window_options.h"
#include "config/folders.h"
#include "config/version.h"
#include "config/window_config.h"
#include "decode/session.h"
#include "ui/form1.h"

namespace {

// What --help or --version (before any "--") print: answered without a window, so no display
// is needed. Nothing for a normal start.
std::optional<std::string> AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (kx::IsHelpOption(arg)) {
            return kx::UsageText(kx::WindowProgramOptions(), 1);
        }
        if (kx::IsVersionOption(arg)) return kx::VersionText("kestralix");
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto answer = AnswerWithoutWindow(argc, argv)) {
        std::cout << *answer;
        return 0;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestralix"));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kx::kAppId));

    const kx::AppConfig config = kx::ReadWindowConfig(kx::ProgramFolder());
    auto session = std::make_unique<kx::Session>();
    kx::Form1 form(*session, config);
    form.CentreOnScreen();
    form.show();

    const QStringList files = QCoreApplication::arguments().mid(1);
    QTimer::singleShot(0, &form, [&form, files] { form.OpenStartupFiles(files); });
    return QApplication::exec();
}
