/*
 * Reads the derived-channel definitions from a fixed path, keeps the compiled channels with a
 * state text and any faults, and lists them in a three-column table on a page of the given tab
 * widget. The constructor runs Reload. Reload makes the page the first time the list is non-empty,
 * refills one row per channel and then has ShowTab add or remove the tab. ShowRecord fills the
 * value column and relies on the row count Reload set matching List(). A click on a row emits
 * ChannelChosen with that row, which is the channel's index in List().
 */
#include "ui/derived_panel.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <filesystem>

#include "export/tlm_report.h"
#include "ui/alarm_panel.h"
#include "ui/control_names.h"

namespace kx {

namespace {

QString Latin1(const std::string& text) {
    // Maps each byte to one character, so any name or unit converts without a decoding failure.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Column indices in the same order as the header labels set in MakePage.
enum Column { kName, kValue, kUnit };

}  // namespace

DerivedPanel::DerivedPanel(QTabWidget& tabs, std::string channelsPath)
    : QObject(&tabs), tabs_(tabs), path_(std::move(channelsPath)) {
    // Reading at once lets the tab appear only when the file yields channels.
    Reload();
}

void DerivedPanel::MakePage() {
    // Made when derived channels are first in use: without them the window has no such table.
    page_ = new QWidget(&tabs_);
    page_->setObjectName(control_names::kDerivedPage);
    // The page is parented to the tab widget but stays hidden and off the tab bar until ShowTab
    // inserts it.
    page_->hide();
    table_ = new QTableWidget(0, 3, page_);
    table_->setObjectName(control_names::kDerivedList);
    table_->setHorizontalHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Unit")});
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setColumnWidth(kName, 220);
    table_->setColumnWidth(kValue, 160);
    auto* layout = new QVBoxLayout(page_);
    layout->addWidget(table_);
    // The row is the index into List() because Reload fills rows in list order.
    connect(table_, &QTableWidget::cellClicked, this,
            [this](int row, int /*column*/) { emit ChannelChosen(row); });
}

DerivedPanel::~DerivedPanel() = default;

std::string DerivedPanel::ChannelsFileBeside(const std::string& configFile) {
    // A config path of "/home/x/conf.ini" gives "/home/x/channels.ini"; a bare "conf.ini" has an
    // empty parent and gives the relative "channels.ini".
    return (std::filesystem::path(configFile).parent_path() / "channels.ini").string();
}

const std::vector<DerivedChannel>& DerivedPanel::List() const {
    // A static empty vector keeps the returned reference valid while no channels are loaded.
    static const std::vector<DerivedChannel> kNone;
    return channels_ ? channels_->List() : kNone;
}

void DerivedPanel::Reload() {
    // The error_code overload does not throw; an error makes exists return false, so the file
    // counts as not found.
    std::error_code ec;
    faults_.clear();
    if (!std::filesystem::exists(path_, ec)) {
        state_ = "not found";
        channels_.reset();
    } else if (faults_ = LoadChannelsFile(path_, channels_); !faults_.empty()) {
        state_ = "refused";
        channels_.reset();
    } else {
        state_ = "read";
    }
    const auto& list = List();
    // No page is made while no channels were ever in use; once made, it is refilled even with zero
    // rows so that ShowTab can remove the tab.
    if (list.empty() && !page_) return;
    if (!page_) MakePage();
    table_->setRowCount(static_cast<int>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        const int row = static_cast<int>(i);
        table_->setItem(row, kName, new QTableWidgetItem(Latin1(list[i].name)));
        // Blank until ShowRecord writes a value.
        table_->setItem(row, kValue, new QTableWidgetItem());
        table_->setItem(row, kUnit, new QTableWidgetItem(Latin1(list[i].unit)));
    }
    ShowTab();
}

void DerivedPanel::ShowRecord(const TelemetryRecord& record,
                              const std::function<AlarmLevel(int channel, double value)>& level) {
    const auto& list = List();
    // The table is null only while no channels were ever in use.
    if (!table_) return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // A NaN value is never coloured; other values are graded under channel numbers after the
        // plain channels, so derived channel 2 is asked about as kChannelCount + 2.
        const double value = record.DerivedValue(i);
        QTableWidgetItem* item = table_->item(static_cast<int>(i), kValue);
        item->setText(Latin1(DerivedValueShown(value)));
        const AlarmLevel now = std::isnan(value)
                                   ? AlarmLevel::Normal
                                   : level(kChannelCount + static_cast<int>(i), value);
        // Levels other than Critical and Warning get the default brush, which clears the colour of
        // a previous record.
        item->setBackground(now == AlarmLevel::Critical  ? QBrush(kCriticalColour)
                            : now == AlarmLevel::Warning ? QBrush(kWarningColour)
                                                         : QBrush());
    }
}

void DerivedPanel::ShowTab() {
    const int index = tabs_.indexOf(page_);
    if (!channels_ || channels_->List().empty()) {
        if (index >= 0) tabs_.removeTab(index);
        return;
    }
    // Already a tab: its place is kept.
    if (index >= 0) return;
    // Before the "Alarms" tab, which stays the last one.
    const int alarms = tabs_.indexOf(tabs_.findChild<QWidget*>(QStringLiteral("AlarmsPage")));
    if (alarms >= 0) {
        tabs_.insertTab(alarms, page_, QStringLiteral("Derived"));
    } else {
        tabs_.addTab(page_, QStringLiteral("Derived"));
    }
}

}  // namespace kx
