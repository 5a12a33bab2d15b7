#pragma once
// Colours and fonts shared by the main window and the About box.

#include <QColor>
#include <QFont>
#include <QRect>

namespace kx {

inline const QColor kWindowColour(240, 240, 240);
// The value box and the option button of the charted channel: a light blue that reads as
// "selected", not as a warning; and the other boxes (when within their limits).
inline const QColor kSelectedValueColour(206, 228, 255);
inline const QColor kPlainValueColour(255, 255, 255);
// Grey text that still reads at 4.5:1 on white and on the window's grey.
inline const QColor kGreyText(100, 100, 100);
inline const QColor kLampSilver(192, 192, 192);

// The contrast ratio of two colours as WCAG 2 defines it: 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// The least contrast of any text on its background (WCAG AA for normal text).
inline constexpr double kReadableContrast = 4.5;
// `text`, darkened as little as needed to read at kReadableContrast on `background`; its hue
// stays, so a red state word stays red.
QColor ReadableOn(const QColor& text, const QColor& background);

// Layout positions are given in twips, 15 to the pixel at 96 dpi.
inline constexpr int kTwipsPerPixel = 15;
inline QRect Twips(int left, int top, int width, int height) {
    return {left / kTwipsPerPixel, top / kTwipsPerPixel, width / kTwipsPerPixel,
            height / kTwipsPerPixel};
}

// The dialog font of the layout, or the nearest narrow sans-serif font installed.
QFont SansFont(double points, bool bold = false);
// A fixed-pitch font for logs and lists.
QFont MonoFont(double points);

}  // namespace kx
