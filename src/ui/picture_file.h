#pragma once
// Saving a widget's drawing as a picture file, for the chart and the map.

#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace kx {

struct SavedPicture {
    bool written = false;
    QString statusText;  // "<name> saved", "<name> could not be written", or why not
};

// Writes what `draw` paints on a picture of `size` as PNG or SVG, chosen by the name's
// extension (none: ".png" is added). A PNG named "…@2x.png" (up to @8x) is drawn that many
// times larger; any other PNG at `screenRatio` (the screen's device pixels per pixel of
// `size`), so that it holds the pixels shown. `what` names the picture in the refusal of other
// extensions ("chart").
SavedPicture SavePicture(const QString& path, QSize size, const QString& title, const QString& what,
                         const std::function<void(QPainter&)>& draw, double screenRatio = 1);

}  // namespace kx
