// The record view: one record of the store in the 52 value boxes and the timestamp lines, and
// the record scroll bar that picks it.

#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

#include "decode/value_text.h"
#include "ui/form1.h"

namespace kx {
namespace {

// Colours of the transponder state words "OFF", "ON", "UNDEF".
const QColor kStateWordColours[] = {QColor(255, 0, 0), QColor(0, 100, 0), QColor(0, 0, 0)};

void SetTextColour(QLineEdit& box, const QColor& colour) {
    QPalette palette = box.palette();
    palette.setColor(QPalette::Text, colour);
    box.setPalette(palette);
}

}  // namespace

void Form1::ShowRecord(int n) {
    if (!session_.Store.HasSlot(n)) return;
    const TelemetryRecord& record = session_.Store.At(n);
    for (int i = 0; i < kChannelCount; ++i) {
        const double value = record.ChannelValues[static_cast<std::size_t>(i)];
        const std::optional<std::string> text = ChannelValueText(i, value);
        if (!text) continue;  // a state value outside 0 to 2 leaves the box as it was
        QLineEdit& box = *Text1[static_cast<std::size_t>(i)];
        if (i == kTransponderChannel) {
            SetTextColour(box, kStateWordColours[static_cast<int>(value)]);
        }
        box.setText(QString::fromLatin1(text->data(), static_cast<qsizetype>(text->size())));
        box.setCursorPosition(0);  // a text wider than the box shows its beginning
    }
    Label3->setText(QStringLiteral("OBC Timestamp: ") +
                    QString::fromLatin1(record.ObcTimestamp.data(),
                                        static_cast<qsizetype>(record.ObcTimestamp.size())));
    Label4->setText(QStringLiteral("RX Timestamp: ") +
                    QString::fromLatin1(record.RxTimestamp.data(),
                                        static_cast<qsizetype>(record.RxTimestamp.size())));
}

void Form1::OnHScroll1Change() {
    Text2->setText(QStringLiteral("#%1 / %2").arg(HScroll1->value()).arg(scrollMaximum_));
    if (scrollMaximum_ > 0) ShowRecord(HScroll1->value());
}

void Form1::SetScrollMaximum(int maximum, ControlUpdate update) {
    scrollMaximum_ = maximum;
    // A maximum below the bar's value pulls the bar back at once, as the control itself would;
    // only a growing range may wait for the next refresh.
    if (update == ControlUpdate::Now || maximum < HScroll1->value()) SyncScrollControl();
}

void Form1::SyncScrollControl() {
    // The control keeps its minimum of 1; with no records it stays at 1 and the counter and
    // the record view go by the logical maximum.
    HScroll1->setMaximum(std::max(scrollMaximum_, 1));
}

}  // namespace kx
