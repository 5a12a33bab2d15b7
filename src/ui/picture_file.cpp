#include "ui/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>
#include <algorithm>
#include <optional>
#include <string_view>

#include "util/file_io.h"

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
// metric twins and the generic family.
QByteArray WithFallbackFonts(const QByteArray& svg) {
    QString text = QString::fromUtf8(svg);
    static const QRegularExpression kFamily(QStringLiteral("font-family=\"([^\",]*)\""));
    text.replace(kFamily, QStringLiteral("font-family=\"\\1, Arial, Liberation Sans, DejaVu Sans, "
                                         "sans-serif\""));
    return text.toUtf8();
}

// The SVG drawing of `draw`, or nothing when the painter could not draw it.
std::optional<QByteArray> SvgBytes(QSize size, const QString& title,
                                   const std::function<void(QPainter&)>& draw) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg)) return std::nullopt;
    draw(painter);
    if (!painter.end() || bytes.isEmpty()) return std::nullopt;
    return WithFallbackFonts(bytes);
}

// The PNG of `draw` at `scale` times `size`, or nothing when it could not be encoded.
std::optional<QByteArray> PngBytes(QSize size, double scale,
                                   const std::function<void(QPainter&)>& draw) {
    QImage image(size * scale, QImage::Format_RGB32);
    image.setDevicePixelRatio(scale);
    {
        QPainter painter(&image);
        draw(painter);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return bytes;
}

}  // namespace

QString SavedPicture::StatusText() const {
    return failure ? QFile::decodeName(QByteArray::fromStdString(failure.Text()))
                   : name + QStringLiteral(" saved");
}

SavedPicture SavePicture(const QString& path, QSize size, const QString& title, const QString& what,
                         const std::function<void(QPainter&)>& draw, double screenRatio) {
    QString name = path;
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix.isEmpty()) name += QStringLiteral(".png");
    const std::string file = QFile::encodeName(name).toStdString();
    std::optional<QByteArray> bytes;
    if (suffix == QLatin1String("svg")) {
        bytes = SvgBytes(size, title, draw);
    } else if (suffix.isEmpty() || suffix == QLatin1String("png")) {
        const int named = ScaleInName(name);
        bytes = PngBytes(size, named > 1 ? named : std::max(1.0, screenRatio), draw);
    } else {
        return {name, {"", file, "the " + what.toStdString() + " is saved as .png or .svg"}};
    }
    if (!bytes) return {name, {"cannot write", file, "the picture could not be drawn"}};
    return {name, WriteFileAtomically(file, [&bytes](const WriteBytes& write) {
                return write(
                    std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
            })};
}

}  // namespace kx
