#pragma once
// The "Passes" tab: the loaded records split into passes as `kestralix-decode --passes` splits
// them (one mechanism: SplitIntoPasses, with the default pass gap), one row per pass with its
// start, duration, records and largest gap in the report's texts (the start without the
// " UTC" that its column's title names), and below them the records without a reception time. A
// click on a pass, or Enter on it, zooms the chart's time axis (switched on) and the map to that
// pass.
//
// A load splits the store anew; a live record extends or begins the last pass without
// splitting the records again. Both wait while the list is not on screen (another tab is), so
// that a live frame costs nothing here then; showing the list brings it up to date.

#include <QWidget>
#include <vector>

#include "archive/pass_report.h"
#include "decode/record_store.h"

class QLabel;
class QTableWidget;

namespace kx {

class ChannelChart;
class MapView;

class PassList : public QWidget {
    Q_OBJECT

public:
    explicit PassList(QWidget* parent = nullptr);

    // The chart and the map that a chosen pass zooms.
    void ZoomsIn(ChannelChart& chart, MapView& map);

    // Empties the list at once and splits records 1 to RecordCount of `store` anew: after a
    // load, or before one.
    void ShowStore(const RecordStore& store);
    // The records after those listed (live reception) extend or begin the last pass. The store
    // is split anew when one of them was received before the last pass's end (the clock
    // stepped back, or a live record came during a load), or when records went away.
    void ShowNewRecords(const RecordStore& store);

    // The passes and the records without a reception time as listed.
    const std::vector<Pass>& Passes() const { return passes_; }
    long RecordsWithoutTime() const { return withoutTime_; }

    // Zooms the chart's time axis, switched on, and the map to pass `index` (from 0).
    void ShowPass(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Brings the list up to date with the store, while it is on screen.
    void Refresh();
    void SplitStore();
    // Row `index` from passes_[index], added when it is new.
    void ShowRow(int index);
    void ShowSummary();

    QTableWidget* list_;
    QLabel* summary_;
    ChannelChart* chart_ = nullptr;
    MapView* map_ = nullptr;
    const RecordStore* store_ = nullptr;
    std::vector<Pass> passes_;
    long withoutTime_ = 0;
    int recordsListed_ = 0;  // records 1 to this are in passes_ or withoutTime_
};

}  // namespace kx
