#include "ui/picture_file.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>

namespace kx {

namespace {

constexpr int kLargestScale = 8;

// The magnification asked for by a name ending in "@<n>x" before its extension.
int ScaleInName(const QString& path) {
    static const QRegularExpression kScale(QStringLiteral("@([1-9])x$"));
    const QRegularExpressionMatch match = kScale.match(QFileInfo(path).completeBaseName());
    return match.hasMatch() ? std::min(match.captured(1).toInt(), kLargestScale) : 1;
}

// SVG renderers that lack the window's font pick any font; after it the SVG names common
// metric twins and the generic family. Returns whether the file holds a drawing.
bool NameFallbackFonts(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QString text = QString::fromUtf8(file.readAll());
    file.close();
    static const QRegularExpression kFamily(QStringLiteral("font-family=\"([^\",]*)\""));
    text.replace(kFamily, QStringLiteral("font-family=\"\\1, Arial, Liberation Sans, DejaVu Sans, "
                                         "sans-serif\""));
    const QByteArray bytes = text.toUtf8();
    return !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

}  // namespace

SavedPicture SavePicture(const QString& path, QSize size, const QString& title, const QString& what,
                         const std::function<void(QPainter&)>& draw, double screenRatio) {
    QString name = path;
    const QString suffix = QFileInfo(name).suffix().toLower();
    bool written = false;
    if (suffix == QLatin1String("svg")) {
        QSvgGenerator svg;
        svg.setFileName(name);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter painter;
        if (painter.begin(&svg)) {
            draw(painter);
            written = painter.end() && NameFallbackFonts(name);
        }
    } else if (suffix.isEmpty() || suffix == QLatin1String("png")) {
        if (suffix.isEmpty()) name += QStringLiteral(".png");
        const int named = ScaleInName(name);
        const double scale = named > 1 ? named : std::max(1.0, screenRatio);
        QImage image(size * scale, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        {
            QPainter painter(&image);
            draw(painter);
        }
        written = image.save(name, "PNG");
    } else {
        return {false, name + QStringLiteral(": the ") + what +
                           QStringLiteral(" is saved as .png or .svg")};
    }
    return {written,
            name + (written ? QStringLiteral(" saved") : QStringLiteral(" could not be written"))};
}

}  // namespace kx
