/*
 * Loads a limits file into an optional AlarmEvaluator and lists the level changes it reports in a
 * four-column table. The table sits on a tab page that is part of the tab widget only while limits
 * are in use. Reload sets the state text and the evaluator, EvaluateStore replays every record
 * from a reset evaluator, and AddRecord evaluates one new record on top of that state. Their paths
 * that change the list end in ShowTitle, which adds, removes or retitles the tab. A click on a row
 * comes back out as EventChosen, with the record and channel stored in the row's items.
 */
#include "ui/alarm_panel.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <utility>

#include "decode/number_text.h"
#include "decode/value_text.h"
#include "ui/table_columns.h"

namespace kx {
namespace {

QString Latin1(std::string_view bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The value as the record view shows it: a date, a state word or the number.
std::string ValueText(int channel, double value) {
    // Channels at or beyond kChannelCount are never passed to ChannelValueText; they, and any
    // value it has no text for, show as the default number text.
    const auto text = channel < kChannelCount ? ChannelValueText(channel, value) : std::nullopt;
    return text.value_or(DefaultNumberText(value));
}

}  // namespace

AlarmPanel::AlarmPanel(QTabWidget& tabs, std::string limitsPath,
                       const std::vector<DerivedChannel>& derived)
    : QObject(&tabs), tabs_(tabs), path_(std::move(limitsPath)) {
    page_ = new QWidget(&tabs_);
    page_->setObjectName(QStringLiteral("AlarmsPage"));
    // The page stays hidden and out of the tabs until ShowTitle finds an evaluator.
    page_->hide();
    list_ = new QTableWidget(0, 4, page_);
    list_->setObjectName(QStringLiteral("AlarmList"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Time"), QStringLiteral("Channel"),
                                      QStringLiteral("Value"), QStringLiteral("Level")});
    list_->verticalHeader()->hide();
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->horizontalHeader()->setStretchLastSection(true);
    QStringList captions;
    for (const ChannelDef& channel : kChannelTable) captions << Latin1(channel.caption);
    // Each column is sized to its widest sample: a full reception time, every channel caption, a
    // date, and a level with its bound.
    FitColumnsToFont(*list_, {{QStringLiteral("2022-11-09 07:53:16.560 UTC")},
                              captions,
                              {QStringLiteral("2106-02-07 06:28:15")},
                              {QStringLiteral("critical (high)")}});
    auto* layout = new QVBoxLayout(page_);
    layout->addWidget(list_);
    connect(list_, &QTableWidget::cellClicked, this, [this](int row, int /*column*/) {
        // The item in column 0 holds the record number and the item in column 1 holds the channel,
        // both set in AppendRows.
        emit EventChosen(list_->item(row, 0)->data(Qt::UserRole).toInt(),
                         list_->item(row, 1)->data(Qt::UserRole).toInt());
    });
    Reload(derived);
}

std::string AlarmPanel::LimitsFileBeside(const std::string& configFile) {
    // A config path with no folder part gives just "limits.ini", relative to the working
    // directory.
    return (std::filesystem::path(configFile).parent_path() / "limits.ini").string();
}

void AlarmPanel::Reload(const std::vector<DerivedChannel>& derived) {
    Limits limits;
    std::error_code ec;
    faults_.clear();
    // The error_code form does not throw; a file whose existence cannot be checked is reported as
    // "not found".
    if (!std::filesystem::exists(path_, ec)) {
        state_ = "not found";
        evaluator_.reset();
    } else if (faults_ = LoadLimitsFile(path_, limits, derived); !faults_.empty()) {
        state_ = "refused";
        evaluator_.reset();
    } else {
        state_ = "read";
        evaluator_.emplace(std::move(limits));
    }
    // Rows made under the old limits are dropped, and the records have to be evaluated again to
    // fill the list.
    list_->setRowCount(0);
    ShowTitle();
}

void AlarmPanel::EvaluateStore(const RecordStore& store) {
    list_->setRowCount(0);
    if (!evaluator_) return ShowTitle();
    // The evaluator is reset before the replay, so state from earlier evaluations does not carry
    // into this pass.
    evaluator_->Reset();
    list_->setUpdatesEnabled(false);
    for (int n = 1; n <= store.RecordCount(); ++n) {
        const TelemetryRecord& record = store.At(n);
        AppendRows(evaluator_->Evaluate(record), record);
    }
    list_->setUpdatesEnabled(true);
    ShowTitle();
}

void AlarmPanel::AddRecord(const RecordStore& store, int n) {
    if (!evaluator_) return;
    // When n does not follow the evaluated records, the whole store is replayed through
    // EvaluateStore, and that path adds nothing to newAlarms_.
    if (evaluator_->Records() != n - 1) return EvaluateStore(store);
    const TelemetryRecord& record = store.At(n);
    const auto events = evaluator_->Evaluate(record);
    AppendRows(events, record);
    ShowTitle();
    for (const AlarmEvent& event : events) {
        // Only rises to warning or critical are kept; returns to normal are listed in the table
        // but are not announced.
        if (event.level == AlarmLevel::Normal) continue;
        newAlarms_ += (newAlarms_.empty() ? "" : "; ") + EventText(event);
    }
}

std::string AlarmPanel::TakeNewAlarms() {
    // Returns the collected text and leaves it empty, so each rise is handed out once.
    return std::exchange(newAlarms_, {});
}

ChannelLevel AlarmPanel::LevelOf(int channel, double value) const {
    const ChannelLimits* limits = LimitsOf(channel);
    return limits ? LevelOfValue(*limits, value) : ChannelLevel{};
}

const ChannelLimits* AlarmPanel::LimitsOf(int channel) const {
    if (!evaluator_) return nullptr;
    const Limits& inUse = evaluator_->LimitsInUse();
    const auto index = static_cast<std::size_t>(channel);
    // The cast turns a negative channel into a huge index, so it fails the same bound as a channel
    // past the standard and derived ones.
    if (index >= kChannelCount + inUse.derived.size()) return nullptr;
    const auto& limits = inUse.Of(channel);
    return limits ? &*limits : nullptr;
}

std::string AlarmPanel::EventText(const AlarmEvent& event) {
    std::string text = event.Caption();
    text += " " + ValueText(event.channel, event.value) + " ";
    text += AlarmLevelText(event.level);
    if (event.bound != AlarmBound::None)
        text += " (" + std::string(AlarmBoundText(event.bound)) + ")";
    return text;
}

void AlarmPanel::AppendRows(std::span<const AlarmEvent> events, const TelemetryRecord& record) {
    for (const AlarmEvent& event : events) {
        const int row = list_->rowCount();
        list_->insertRow(row);
        const QString texts[] = {
            Latin1(record.RxTimestamp),
            Latin1(event.Caption()),
            Latin1(ValueText(event.channel, event.value)),
            Latin1(AlarmLevelText(event.level)) +
                (event.bound == AlarmBound::None
                     ? QString()
                     : QStringLiteral(" (%1)").arg(Latin1(AlarmBoundText(event.bound)))),
        };
        for (int column = 0; column < 4; ++column) {
            auto* item = new QTableWidgetItem(texts[column]);
            if (event.level == AlarmLevel::Warning) item->setBackground(kWarningColour);
            if (event.level == AlarmLevel::Critical) item->setBackground(kCriticalColour);
            if (column == 0) item->setData(Qt::UserRole, static_cast<int>(event.record));
            if (column == 1) item->setData(Qt::UserRole, event.channel);
            list_->setItem(row, column, item);
        }
    }
}

void AlarmPanel::ShowTitle() {
    int index = tabs_.indexOf(page_);
    if (!evaluator_) {
        if (index >= 0) tabs_.removeTab(index);
        return;
    }
    // The page goes back at the end of the tabs, not where it stood before it was removed.
    if (index < 0) index = tabs_.addTab(page_, QString());
    const int inAlarm = evaluator_->ChannelsInAlarm();
    tabs_.setTabText(index, inAlarm > 0 ? QStringLiteral("&Alarms (%1)").arg(inAlarm)
                                        : QStringLiteral("&Alarms"));
}

}  // namespace kx
