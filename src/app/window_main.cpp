// kestralix: the telemetry decoder's window. Files named on the command line are opened at
// start as "Open KISS File" (or "Open SatNOGS CSV" for .csv files) would open them.

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <memory>

#include "app/app_config.h"
#include "decode/session.h"
#include "ui/form1.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestralix"));

    const std::string programFolder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const kx::AppConfig config = kx::ReadAppConfig(programFolder);
    auto session = std::make_unique<kx::Session>();
    kx::Form1 form(*session, config);
    form.CentreOnScreen();
    form.show();

    const QStringList files = QCoreApplication::arguments().mid(1);
    QTimer::singleShot(0, &form, [&form, files] { form.OpenStartupFiles(files); });
    return QApplication::exec();
}
