// Fitting the window to the font in use and to the screen. The layout's places hold where the
// font's captions and values fit them; where they do not, the channel grid's columns widen
// (and with them the tab panel and the window). On a screen smaller than the layout the chart
// gives up height first, then the inner area scrolls.

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "decode/telemetry_decoder.h"
#include "decode/value_text.h"
#include "ui/channel_chart.h"
#include "ui/form1.h"
#include "ui/option_button.h"
#include "ui/window_look.h"

namespace kx {
namespace {

// The grid's layout in pixels: each column holds a button, a value box and a unit label with
// these gaps; the columns follow each other with kColumnGap between them.
constexpr int kGridLeft = 120 / kTwipsPerPixel;
constexpr int kButtonToBox = 105 / kTwipsPerPixel;
constexpr int kBoxToUnit = 105 / kTwipsPerPixel;
constexpr int kColumnGap = 225 / kTwipsPerPixel;
constexpr int kGridColumns = 3;

// The raw values whose texts are the widest a channel can show: its field's extremes, or
// every state of the transponder rule.
std::vector<double> ExtremeRawValues(FieldReader reader) {
    switch (reader) {
        case FieldReader::U8: return {0, 255};
        case FieldReader::S8: return {-128, 127};
        case FieldReader::U16BE: return {0, 65535};
        case FieldReader::S16BE: return {-32768, 32767};
        case FieldReader::U32BE: return {0, 4294967295.0};
        case FieldReader::S32BE: return {-2147483648.0, 2147483647};
        case FieldReader::TransponderRule: break;
    }
    return {0, 1, 2};
}

// The width of the widest text `box` can be asked to show for channel `channel`.
int WidestValueWidth(const QLineEdit& box, int channel) {
    const ChannelDef& def = kChannelTable[static_cast<std::size_t>(channel)];
    int widest = 0;
    for (double raw : ExtremeRawValues(def.reader)) {
        if (const auto text = ShownValueText(channel, ScaleRaw(raw, def))) {
            widest = std::max(widest, box.fontMetrics().horizontalAdvance(QString::fromLatin1(
                                          text->data(), static_cast<qsizetype>(text->size()))));
        }
    }
    return widest;
}

// The width a line edit needs to show a text `textWidth` wide without scrolling: its frame,
// the edit's own margins on both sides and the cursor.
int BoxWidthFor(const QLineEdit& box, int textWidth) {
    constexpr int kEditMargin = 2;  // QLineEdit's horizontal margin inside its contents
    constexpr int kCursor = 1;
    const int frame = box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box);
    const QMargins text = box.textMargins();
    return textWidth + 2 * frame + 2 * kEditMargin + kCursor + text.left() + text.right();
}

int NeededWidth(const QWidget& control) {
    return control.sizeHint().width();
}

}  // namespace

int Form1::FitChannelGridToFont() {
    struct Column {
        int button = 0;
        int box = 0;
        int unit = 0;
    };
    // Each column takes the layout's widths, or more where a caption, value or unit needs it.
    std::array<Column, kGridColumns> columns;
    for (Column& column : columns) {
        column = {channelButtons_[0]->width(), valueBoxes_[0]->width(), unitLabels_[0]->width()};
    }
    const auto needs = [this](int channel) {
        const auto i = static_cast<std::size_t>(channel);
        return Column{NeededWidth(*channelButtons_[i]),
                      BoxWidthFor(*valueBoxes_[i], WidestValueWidth(*valueBoxes_[i], channel)),
                      NeededWidth(*unitLabels_[i])};
    };
    for (int i = 0; i < kChannelCount; ++i) {
        if (i == kTransponderChannel) continue;  // alone on its line, placed below
        const Column need = needs(i);
        Column& column = columns[static_cast<std::size_t>(i % kGridColumns)];
        column = {std::max(column.button, need.button), std::max(column.box, need.box),
                  std::max(column.unit, need.unit)};
    }
    const auto place = [this](int channel, int left, const Column& widths) {
        const auto i = static_cast<std::size_t>(channel);
        const auto moveTo = [](QWidget& control, int x, int width) {
            control.setGeometry(x, control.y(), width, control.height());
        };
        moveTo(*channelButtons_[i], left, widths.button);
        const int boxLeft = left + widths.button + kButtonToBox;
        moveTo(*valueBoxes_[i], boxLeft, widths.box);
        const int unitLeft = boxLeft + widths.box + kBoxToUnit;
        moveTo(*unitLabels_[i], unitLeft, widths.unit);
        return unitLeft + widths.unit;
    };
    const int pageLeft = channelButtons_[0]->x() - kGridLeft;  // the page's offset in the panel
    std::array<int, kGridColumns> lefts{};
    int left = pageLeft + kGridLeft;
    for (int c = 0; c < kGridColumns; ++c) {
        lefts[static_cast<std::size_t>(c)] = left;
        const Column& widths = columns[static_cast<std::size_t>(c)];
        left += widths.button + kButtonToBox + widths.box + kBoxToUnit + widths.unit + kColumnGap;
    }
    int right = 0;
    for (int i = 0; i < kChannelCount; ++i) {
        if (i == kTransponderChannel) continue;
        const auto c = static_cast<std::size_t>(i % kGridColumns);
        right = std::max(right, place(i, lefts[c], columns[c]));
    }
    // The transponder's line has the width of the grid to itself.
    const Column need = needs(kTransponderChannel);
    const Column own = {std::max(columns[0].button, need.button),
                        std::max(columns[0].box, need.box), std::max(columns[0].unit, need.unit)};
    right = std::max(right, place(kTransponderChannel, lefts[0], own));

    const int layoutRight = pageLeft + Twips(0, 0, 10335, 0).width();
    return std::max(0, right - layoutRight);
}

void Form1::FitTimestampLineToFont() {
    // Both labels are right-aligned: each keeps its right edge and grows to the left, the
    // on-board time ending where the reception time begins.
    const auto widthFor = [](const QLabel& label, const char* longest) {
        return std::max(label.width(),
                        label.fontMetrics().horizontalAdvance(QString::fromLatin1(longest)) +
                            2 * label.margin() + 2 * label.frameWidth());
    };
    const int gap = receptionTime_->x() - onBoardTime_->geometry().right() - 1;
    const int receptionRight = receptionTime_->geometry().right();
    const int receptionWidth =
        widthFor(*receptionTime_, "RX Timestamp: 0000-00-00 00:00:00.000 UTC");
    receptionTime_->setGeometry(receptionRight + 1 - receptionWidth, receptionTime_->y(),
                                receptionWidth, receptionTime_->height());
    const int onBoardRight = receptionTime_->x() - 1 - gap;
    const int onBoardWidth = widthFor(*onBoardTime_, "OBC Timestamp: 0000-00-00 00:00:00");
    onBoardTime_->setGeometry(onBoardRight + 1 - onBoardWidth, onBoardTime_->y(), onBoardWidth,
                              onBoardTime_->height());
}

void Form1::FitChartInsideItsFrame() {
    // The frame's border runs through the middle of its bold title: the chart starts below
    // the border instead of over it.
    QStyleOptionGroupBox option;
    option.initFrom(chartFrame_);
    option.text = QStringLiteral("Xg");
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.lineWidth = 1;
    option.textAlignment = Qt::AlignLeft;
    const QRect contents = chartFrame_->style()->subControlRect(
        QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, chartFrame_);
    const int below = contents.top() - chart_->y();
    if (below <= 0) return;
    chart_->setGeometry(chart_->x(), chart_->y() + below, chart_->width(),
                        chart_->height() - below);
}

QSize Form1::NaturalSize() const {
    return innerLayoutSize_ + QSize(0, menuBar()->sizeHint().height());
}

void Form1::PlaceOnScreen() {
    // The frame a window manager adds is known only once the window is shown: the window is
    // placed once more then.
    placeAgainWhenShown_ = !isVisible();
    const QRect available = screen()->availableGeometry();
    // What the window manager adds around the window, known once it has been shown.
    const QSize decoration = frameGeometry().size() - size();
    resize(NaturalSize().boundedTo(available.size() - decoration));
    const QSize outer = size() + decoration;
    const QPoint centred = available.center() - QPoint(outer.width() / 2, outer.height() / 2);
    move(std::max(available.left(), centred.x()), std::max(available.top(), centred.y()));
}

void Form1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!std::exchange(placeAgainWhenShown_, false)) return;
    QTimer::singleShot(0, this, [this] { PlaceOnScreen(); });
}

}  // namespace kx
