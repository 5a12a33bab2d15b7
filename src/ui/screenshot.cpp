#include "ui/screenshot.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <initializer_list>
#include <vector>

#include "app/folders.h"
#include "export/export_file.h"
#include "ui/export_commands.h"
#include "ui/form1.h"

namespace kx {
namespace {

// Hides widgets for its lifetime and then restores them as they were, whatever happens.
class HiddenWhileAlive {
public:
    explicit HiddenWhileAlive(std::initializer_list<QWidget*> widgets) {
        for (QWidget* widget : widgets) {
            if (widget->isHidden()) continue;  // a button the settings hide stays hidden
            widget->hide();
            hidden_.push_back(widget);
        }
    }
    ~HiddenWhileAlive() {
        for (QWidget* widget : hidden_) widget->show();
    }
    HiddenWhileAlive(const HiddenWhileAlive&) = delete;
    HiddenWhileAlive& operator=(const HiddenWhileAlive&) = delete;

private:
    std::vector<QWidget*> hidden_;
};

std::string BitmapBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "BMP");
    return bytes.toStdString();
}

}  // namespace

void ShowConverterNotFound(QWidget* parent) {
    QMessageBox::information(parent, QStringLiteral("Error"),
                             QStringLiteral("nconvert.exe not found"), QMessageBox::Ok);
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
    QImage picture;
    {
        const HiddenWhileAlive hidden{form.Check1, form.Command1};
        QCoreApplication::processEvents();  // let the window repaint without the two
        if (form.isEnding()) return;
        picture = form.innerArea()->grab().toImage();
    }

    Session& session = form.session();
    if (session.CurrentInputPath.empty()) session.CurrentInputPath = kDefaultScreenshotInputPath;
    const std::string name = ScreenshotName(session.ImagePath, session.CurrentInputPath);
    // The default folder (the user's pictures folder) may not exist yet; a folder that
    // conf.ini names is used as it is.
    if (!form.config().ImagePathGiven) CreateFolder(session.ImagePath);
    const ExportOutcome saved = WriteExportBesideInput(session, name, BitmapBytes(picture));
    if (!saved.written) {
        form.port().SetStatusText(saved.statusText);
        return;
    }
    form.port().SetStatusText(name + " saved");

    // An argument list, never a shell: the name comes from a file the user loaded.
    const QString bitmapName = QFile::decodeName(QByteArray::fromStdString(name));
    if (!QProcess::startDetached(form.Converter.program, ConverterArguments(bitmapName))) {
        form.Converter.reportNotFound(&form);
        return;
    }
    form.port().SetStatusText(ExportPath(name, ".png") + " converted and saved");
}

}  // namespace kx
