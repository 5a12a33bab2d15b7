#pragma once
// Saving a widget's drawing as a picture file, for the chart and the map.

#include <QSize>
#include <QString>
#include <functional>

#include "util/failure.h"

class QPainter;

namespace kx {

// What saving a picture did: the file it wrote, or why it could not.
struct SavedPicture {
    QString name;     // the file meant: the path, with ".png" added when it had no extension
    Failure failure;  // empty: saved

    bool Saved() const { return !failure; }
    // What the status line shows: "<name> saved", or the failure's text.
    QString StatusText() const;
};

// Writes what `draw` paints on a picture of `size` as PNG or SVG, chosen by the name's
// extension (none: ".png" is added). A PNG named "…@2x.png" (up to @8x) is drawn that many
// times larger, any other PNG at `screenRatio` (the screen's device pixels per pixel of
// `size`), so that it holds the pixels shown. The picture replaces an existing file only once
// it is written whole; fails as "cannot write <name>: <reason>", or for another extension as
// "<name>: the <what> is saved as .png or .svg" (`what`: "chart").
SavedPicture SavePicture(const QString& path, QSize size, const QString& title, const QString& what,
                         const std::function<void(QPainter&)>& draw, double screenRatio = 1);

}  // namespace kx
