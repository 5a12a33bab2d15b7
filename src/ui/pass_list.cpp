/*
 * Lists the store's records as passes in a table and zooms a chart and a map to the pass the user
 * picks. ShowStore resets the state and ShowNewRecords passes on to Refresh, which either splits
 * the whole store through SplitStore or appends the records after recordsListed_ to the last pass;
 * Refresh does nothing while the widget is hidden, and showEvent calls it again. passes_,
 * withoutTime_ and recordsListed_ are kept in step, ShowRow rewrites one row from passes_ and
 * ShowSummary writes the count line. ShowPass reaches the chart and the map only after ZoomsIn.
 */
#include "ui/pass_list.h"

#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "decode/clock.h"
#include "track/track_fix.h"
#include "ui/channel_chart.h"
#include "ui/map_view.h"
#include "ui/table_columns.h"

namespace kx {
namespace {

enum Column { kNumber, kStart, kDuration, kRecords, kLargestGap, kColumns };

QString Latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The start in its source's form, without the " UTC" that the column's title names: a KISS
// log's passes and live ones then read alike.
ReceptionTextForm StartForm(const PassReception& first) {
    ReceptionTextForm form = first.Form();
    form.utcSuffix = false;
    return form;
}

double Seconds(std::int64_t millis) {
    // Milliseconds to the seconds that the chart's span takes: 1500 becomes 1.5.
    return static_cast<double>(millis) / 1000;
}

// The fixes (longitude, latitude) received from `from` to `to`.
std::vector<QPointF> FixesBetween(const RecordStore& store, std::int64_t from, std::int64_t to) {
    std::vector<QPointF> fixes;
    // Records are numbered from 1; one counts when its reception time parses, lies within from to
    // to inclusive, and it has a fix.
    for (int n = 1; n <= store.RecordCount(); ++n) {
        const TelemetryRecord& record = store.At(n);
        const auto millis = TimeTextUnixMillis(record.RxTimestamp);
        if (!millis || *millis < from || *millis > to || !HasFix(record)) continue;
        fixes.emplace_back(record.ChannelValues[kGpsLongitudeChannel],
                           record.ChannelValues[kGpsLatitudeChannel]);
    }
    return fixes;
}

}  // namespace

PassList::PassList(QWidget* parent) : QWidget(parent) {
    list_ = new QTableWidget(0, kColumns, this);
    list_->setObjectName(QStringLiteral("PassTable"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Pass"), QStringLiteral("Start (UTC)"),
                                      QStringLiteral("Duration (s)"), QStringLiteral("Records"),
                                      QStringLiteral("Largest gap (s)")});
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setHighlightSections(false);  // titles keep their width
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the next area; the arrows move between the passes.
    list_->setTabKeyNavigation(false);
    // Each sample is a wide expected text of its column, so the column is sized for it in the
    // current font.
    FitColumnsToFont(*list_, {{QStringLiteral("999")},
                              {QStringLiteral("2022-11-09 07:53:16.560")},
                              {QStringLiteral("999999.999")},
                              {QStringLiteral("10000")},
                              {QStringLiteral("999999.999")}});
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("PassSummary"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_);
    layout->addWidget(summary_);
    // A click, or Enter on the current pass (activated), zooms to it.
    connect(list_, &QTableWidget::cellClicked, this, [this](int row, int) { ShowPass(row); });
    connect(list_, &QTableWidget::activated, this,
            [this](const QModelIndex& index) { ShowPass(index.row()); });
    ShowSummary();
}

void PassList::ZoomsIn(ChannelChart& chart, MapView& map) {
    chart_ = &chart;
    map_ = &map;
}

void PassList::ShowStore(const RecordStore& store) {
    store_ = &store;
    // Emptied at once, even while hidden; recordsListed_ of 0 makes the next Refresh split the
    // store in full.
    passes_.clear();
    withoutTime_ = 0;
    recordsListed_ = 0;
    list_->setRowCount(0);
    ShowSummary();
    Refresh();
}

void PassList::ShowNewRecords(const RecordStore& store) {
    // A different store is treated as a new load.
    if (&store != store_) return ShowStore(store);
    Refresh();
}

void PassList::showEvent(QShowEvent* event) {
    Refresh();
    QWidget::showEvent(event);
}

void PassList::Refresh() {
    if (store_ == nullptr || !isVisible()) return;
    const int count = store_->RecordCount();
    // Nothing listed yet, or fewer records than listed (say 8 after 10), means the listed passes
    // no longer match the store, so it is split in full.
    if (recordsListed_ == 0 || count < recordsListed_) return SplitStore();
    if (count == recordsListed_) return;
    // The last pass may grow, so rewriting starts at its row: with 3 passes that is row 2, with
    // none row 0.
    const int firstChanged = std::max(static_cast<int>(passes_.size()) - 1, 0);
    for (int n = recordsListed_ + 1; n <= count; ++n) {
        const auto reception = PassReceptionOf(store_->At(n).RxTimestamp, true);
        if (!reception) {
            ++withoutTime_;
        } else if (!passes_.empty() && reception->rxMillis < passes_.back().last.rxMillis) {
            // A record older than the last pass's end cannot be appended; the full split also
            // resets withoutTime_, so counts added earlier in this loop are not doubled.
            return SplitStore();
        } else {
            AddToPasses(passes_, *reception, kDefaultPassGapMillis);
        }
    }
    recordsListed_ = count;
    // Rows from the last old pass to the newest are rewritten; ShowRow adds the rows past the
    // table's end.
    for (int i = firstChanged; i < static_cast<int>(passes_.size()); ++i) ShowRow(i);
    ShowSummary();
}

void PassList::SplitStore() {
    std::vector<PassReception> receptions;
    receptions.reserve(static_cast<std::size_t>(store_->RecordCount()));
    withoutTime_ = 0;
    for (int n = 1; n <= store_->RecordCount(); ++n) {
        if (const auto reception = PassReceptionOf(store_->At(n).RxTimestamp, true)) {
            receptions.push_back(*reception);
        } else {
            ++withoutTime_;
        }
    }
    passes_ = SplitIntoPasses(receptions, kDefaultPassGapMillis);
    recordsListed_ = store_->RecordCount();
    // Rows are dropped so that a split with fewer passes than before leaves no stale rows behind.
    list_->setRowCount(0);
    for (int i = 0; i < static_cast<int>(passes_.size()); ++i) ShowRow(i);
    ShowSummary();
}

void PassList::ShowRow(int index) {
    const Pass& pass = passes_[static_cast<std::size_t>(index)];
    if (index >= list_->rowCount()) list_->setRowCount(index + 1);
    const QString texts[kColumns] = {
        QString::number(index + 1),
        Latin1(ReceptionTextInForm(pass.first.rxMillis, StartForm(pass.first))),
        Latin1(PassSecondsText(pass.last.rxMillis - pass.first.rxMillis)),
        QString::number(pass.records),
        Latin1(PassSecondsText(pass.maxGapMillis)),
    };
    for (int column = 0; column < kColumns; ++column) {
        QTableWidgetItem* item = list_->item(index, column);
        if (item == nullptr) {
            item = new QTableWidgetItem;
            // Each cell's item is made once and later only its text changes; only the start is
            // left-aligned, the numbers are right-aligned.
            if (column != kStart) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            list_->setItem(index, column, item);
        }
        item->setText(texts[column]);
    }
}

void PassList::ShowSummary() {
    QString text = passes_.size() == 1 ? QStringLiteral("1 pass")
                                       : QStringLiteral("%1 passes").arg(passes_.size());
    text += QStringLiteral(" (more than %1 s between two records begins a new pass)")
                .arg(kDefaultPassGapMillis / 1000);
    // Records without a time get a note, such as "; 1 record without a reception time, in no
    // pass".
    if (withoutTime_ > 0) {
        text += QStringLiteral("; %1 without a reception time, in no pass")
                    .arg(withoutTime_ == 1 ? QStringLiteral("1 record")
                                           : QStringLiteral("%1 records").arg(withoutTime_));
    }
    summary_->setText(text);
}

void PassList::ShowPass(int index) {
    if (index < 0 || index >= static_cast<int>(passes_.size())) return;
    const Pass& pass = passes_[static_cast<std::size_t>(index)];
    if (chart_ != nullptr) {
        // The time axis is switched on before the span is set, since the span is given in seconds
        // of reception time.
        chart_->SetTimeAxis(true);
        chart_->ShowSpan(Seconds(pass.first.rxMillis), Seconds(pass.last.rxMillis));
    }
    if (map_ != nullptr && store_ != nullptr) {
        const std::vector<QPointF> fixes =
            FixesBetween(*store_, pass.first.rxMillis, pass.last.rxMillis);
        // A pass without any fix leaves the map as it was.
        if (!fixes.empty()) map_->ShowFixes(fixes);
    }
}

}  // namespace kx
