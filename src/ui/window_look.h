#pragma once
// Colours and fonts shared by the main window and the About box.

#include <QColor>
#include <QFont>
#include <QRect>

namespace kx {

inline const QColor kWindowColour(240, 240, 240);
// The value box of the selected channel, and the others (when within their limits).
inline const QColor kSelectedValueColour(255, 255, 192);
inline const QColor kPlainValueColour(255, 255, 255);
inline const QColor kGreyText(128, 128, 128);
inline const QColor kLampSilver(192, 192, 192);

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
