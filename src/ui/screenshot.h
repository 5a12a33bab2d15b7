#pragma once
// The "S" button: a bitmap of the window's inner area in the screenshot folder, then the
// outside converter that turns it into a PNG of at most 256 colours.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <string_view>

class QWidget;

namespace kx {

class Form1;

// The input path the screenshot's name is made from when nothing was loaded.
inline constexpr const char* kDefaultScreenshotInputPath = "kestralix_screenshot.bmp";

// The message box "nconvert.exe not found".
void ShowConverterNotFound(QWidget* parent);

// The converter program, and how the window tells the user it could not be started.
struct ScreenshotConverter {
    QString program = QStringLiteral("nconvert");
    std::function<void(QWidget* parent)> reportNotFound = ShowConverterNotFound;
};

// `imagePath` followed directly by the file name of `inputPath` with its extension replaced
// by ".bmp": "/pics/" and "/data/pass.kss" give "/pics/pass.bmp". Only the extension changes:
// a "csv" or "kss" elsewhere in the folder or the name stays as it is.
std::string ScreenshotName(std::string_view imagePath, std::string_view inputPath);

// The converter's argument list for the bitmap `bitmapName`.
QStringList ConverterArguments(const QString& bitmapName);

// How the converter ended.
enum class ConverterOutcome { Converted, Failed, Crashed, NotStarted };

// The status line after the converter of `bitmapName` ended: "<png> converted and saved" only
// for exit code 0; otherwise the bitmap stays saved and the text says how converting failed.
std::string ConverterOutcomeText(const std::string& bitmapName, const std::string& program,
                                 ConverterOutcome outcome, int exitCode);

// Starts the converter on the saved bitmap and returns at once; when it has ended, its outcome
// goes to the status line. A converter that cannot be started also gets the message box.
void StartConverter(Form1& form, const std::string& bitmapName);

// Hides "B" and "S", captures the inner area, saves the bitmap, shows the two again and starts
// the converter. Each outcome goes to the status line.
void SaveScreenshot(Form1& form);

}  // namespace kx
