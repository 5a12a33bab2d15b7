#include "ui/screenshot.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>

#include "config/folders.h"
#include "export/export_file.h"
#include "ui/export_commands.h"
#include "ui/form1.h"

namespace kx {
namespace {

std::string BitmapBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes.toStdString();
}

}  // namespace

void ShowConverterNotFound(QWidget* parent) {
    QMessageBox::warning(parent, QStringLiteral("Error"), QStringLiteral("nconvert.exe not found"),
                         QMessageBox::Ok);
}

std::string ScreenshotName(std::string_view imagePath, std::string_view inputPath) {
    const auto slash = inputPath.rfind('/');
    const std::string_view fileName =
        slash == std::string_view::npos ? inputPath : inputPath.substr(slash + 1);
    return std::string(imagePath) + ExportPath(fileName, ".bmp");
}

QStringList ConverterArguments(const QString& bitmapName) {
    return {QStringLiteral("-out"),
            QStringLiteral("png"),
            QStringLiteral("-colors"),
            QStringLiteral("256"),
            QStringLiteral("-quiet"),
            QStringLiteral("-D"),
            bitmapName};
}

void SaveScreenshot(Form1& form) {
    const std::optional<QImage> picture = form.ScreenshotPicture();
    if (!picture) return;

    const Session& session = form.session();
    const std::string& imagePath = form.config().ImagePath;
    const std::string name = ScreenshotName(
        imagePath, session.CurrentInputPath.empty() ? kDefaultScreenshotInputPath
                                                    : std::string_view(session.CurrentInputPath));
    // The default folder (the user's pictures folder) may not exist yet; a folder that
    // conf.ini names is used as it is.
    if (!form.config().ImagePathGiven) CreateFolder(imagePath);
    const ExportOutcome saved = WriteExportBesideInput(session, name, BitmapBytes(*picture));
    if (!saved.Written()) {
        form.ShowStatus(saved.StatusText());
        return;
    }
    form.ShowStatus(name + " saved");

    StartConverter(form, name);
}

std::string ConverterOutcomeText(const std::string& bitmapName, const std::string& program,
                                 ConverterOutcome outcome, int exitCode) {
    switch (outcome) {
        case ConverterOutcome::Converted:
            return ExportPath(bitmapName, ".png") + " converted and saved";
        case ConverterOutcome::Failed:
            return bitmapName + " saved; converting it failed: " + program +
                   " ended with exit code " + std::to_string(exitCode);
        case ConverterOutcome::Crashed:
            return bitmapName + " saved; converting it failed: " + program + " crashed";
        case ConverterOutcome::NotStarted:
            return bitmapName + " saved; converting it failed: " + program +
                   " was not found or could not be started";
    }
    return {};
}

void StartConverter(Form1& form, const std::string& bitmapName) {
    // Runs beside the window, which stays usable; the outcome reaches the status line when the
    // converter has ended.
    auto* converter = new QProcess(&form);
    const std::string program =
        QFileInfo(form.screenshotConverter().program).fileName().toLocal8Bit().toStdString();
    // A converter may end while the window is closing (the window's end ends the converter):
    // nothing is reported to a window that is going.
    const QPointer<Form1> window(&form);
    const auto report = [window, converter, bitmapName, program](ConverterOutcome outcome,
                                                                 int exitCode) {
        converter->deleteLater();
        if (window.isNull() || window->isEnding()) return;
        window->ShowStatus(ConverterOutcomeText(bitmapName, program, outcome, exitCode));
    };
    QObject::connect(
        converter, &QProcess::finished, &form, [report](int exitCode, QProcess::ExitStatus status) {
            if (status == QProcess::CrashExit) {
                report(ConverterOutcome::Crashed, exitCode);
            } else {
                report(exitCode == 0 ? ConverterOutcome::Converted : ConverterOutcome::Failed,
                       exitCode);
            }
        });
    // A converter that started always ends with `finished`; only a failed start needs this.
    QObject::connect(converter, &QProcess::errorOccurred, &form,
                     [window, report](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         report(ConverterOutcome::NotStarted, 0);
                         if (!window.isNull() && !window->isEnding())
                             window->screenshotConverter().reportNotFound(window);
                     });
    // An argument list, never a shell: the name comes from a file the user loaded.
    converter->start(form.screenshotConverter().program,
                     ConverterArguments(QFile::decodeName(QByteArray::fromStdString(bitmapName))));
}

}  // namespace kx
