#pragma once
// The file choice of the two open commands.

#include <QStringList>
#include <functional>
#include <optional>

#include "decode/session.h"

class QWidget;

namespace kx {

// Full paths of the files chosen for `reader`; nothing when the choice was cancelled.
using FileChooser = std::function<std::optional<QStringList>(ReaderKind reader)>;

// The open dialog's file-name buffer, in characters.
inline constexpr int kDialogBufferCharacters = 2048;

// The dialog's result as one text: for one file its full path; for several the folder, then
// each bare file name, the parts separated by NUL characters.
QString DialogResultText(const QStringList& paths);

// Whether that text and its closing NUL fit the buffer; a selection that does not is "too
// many files".
bool FitsDialogBuffer(const QStringList& paths);

// The open dialog, with the filters of `reader` and multiple selection.
FileChooser DialogFileChooser(QWidget* parent);

// Chooses `paths` without asking.
FileChooser FixedFileChooser(const QStringList& paths);

// The reader for files named on the command line: SatNOGS when every path ends in ".csv"
// (case ignored), the KISS reader otherwise.
ReaderKind ReaderForPaths(const QStringList& paths);

QString TooManyFilesText();

}  // namespace kx
