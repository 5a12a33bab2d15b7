/*
 * Computes WCAG contrast ratios, darkens a colour until it reaches the readable ratio, and builds
 * the window's fonts. ReadableOn calls ContrastRatio after each small darkening step. The font
 * functions list families in order of preference and add a style hint for when none of them is
 * installed.
 */
#include "ui/window_look.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kx {

namespace {

double RelativeLuminance(const QColor& colour) {
    // Converts an sRGB channel to linear light, the step WCAG takes before weighting the channels.
    const auto linear = [](float channel) {
        const double c = channel;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    // The 0.05 added to both keeps the ratio finite: white on black gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background) {
    QColor shown = text;
    // Darker in small steps of value: few steps for the colours in use, black at the latest.
    for (int step = 0; ContrastRatio(shown, background) < kReadableContrast && step < 100; ++step) {
        shown = QColor::fromHsvF(text.hsvHueF(), text.hsvSaturationF(),
                                 std::max(0.0F, text.valueF() * (1.0F - 0.01F * float(step + 1))));
    }
    return shown;
}

QFont SansFont(double points, bool bold) {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")});
    // With the style hint, font matching picks some sans-serif font when none of the listed
    // families is installed.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont MonoFont(double points) {
    QFont font;
    font.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Liberation Mono"),
                      QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(points);
    return font;
}

}  // namespace kx
