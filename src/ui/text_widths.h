#pragma once
// Widths of texts in a widget's fonts of a few pixel sizes, remembered: the chart measures the
// same category labels and tick texts every time it is drawn (each live frame), and measuring
// cost more than drawing the bars.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <utility>

namespace kx {

class TextWidths {
public:
    // The width of `text` in `font`, a pixel-sized variant of the widget's font.
    int Of(const QFont& font, const QString& text) const {
        const std::pair<int, QString> key(font.pixelSize(), text);
        if (const auto found = widths_.constFind(key); found != widths_.constEnd()) return *found;
        if (widths_.size() >= kMostTexts) widths_.clear();  // times of day: bounded all the same
        const int width = QFontMetrics(font).horizontalAdvance(text);
        widths_.insert(key, width);
        return width;
    }
    // The widget's font changed: every width may have.
    void Clear() { widths_.clear(); }

private:
    static constexpr qsizetype kMostTexts = 8192;
    mutable QHash<std::pair<int, QString>, int> widths_;
};

}  // namespace kx
