#pragma once
// The window's alarms: the limits file of the settings folder, the alarm levels of the loaded
// and live records (the evaluation kestralix-decode uses), and the "Alarms" tab that lists
// each change; a click on a change shows its record and charts its channel. The value boxes'
// colours and the chart's limit lines ask it for the levels and the limits.

#include <QColor>
#include <QObject>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decode/record_store.h"
#include "limits/alarm_evaluator.h"
#include "util/failure.h"

class QTabWidget;
class QTableWidget;

namespace kx {

// Background colours of a value or an event at warning and at critical; dark text stays
// readable on both.
inline const QColor kWarningColour(255, 221, 51);
inline const QColor kCriticalColour(255, 120, 110);

class AlarmPanel : public QObject {
    Q_OBJECT

public:
    // Reads the limits file at `limitsPath`; the "Alarms" tab is a tab of `tabs` while limits
    // are in use, so that without a limits file the window stays as it was.
    // Its sections may name the derived channels `derived`.
    AlarmPanel(QTabWidget& tabs, std::string limitsPath,
               const std::vector<DerivedChannel>& derived = {});

    // The settings folder's limits file: limits.ini beside the conf.ini in use.
    static std::string LimitsFileBeside(const std::string& configFile);

    // Reads the limits file again, whose sections may name the derived channels `derived`; the
    // records must then be evaluated again.
    void Reload(const std::vector<DerivedChannel>& derived = {});
    const std::string& LimitsPath() const { return path_; }
    // "read", "not found" or "refused"; the faults of a refused file, in line order.
    const std::string& LimitsState() const { return state_; }
    const std::vector<Failure>& LimitsFaults() const { return faults_; }

    // Evaluates records 1 to RecordCount of `store` anew and lists their changes.
    void EvaluateStore(const RecordStore& store);
    // Evaluates record `n`, the newest, after those evaluated before (live reception), and
    // keeps its rises to warning or critical for TakeNewAlarms. Evaluates the whole store again
    // when `n` does not follow them.
    void AddRecord(const RecordStore& store, int n);
    // "Battery Volt 6412 critical (low)" for each rise since the last call, joined by "; ".
    std::string TakeNewAlarms();

    // The level of `value` on `channel`; normal without limits.
    ChannelLevel LevelOf(int channel, double value) const;
    // The limits of `channel`, or nullptr.
    const ChannelLimits* LimitsOf(int channel) const;

    // "Battery Volt 6412 critical (low)": a change as the status line shows it.
    static std::string EventText(const AlarmEvent& event);

signals:
    // A listed change was clicked: record `record` (from 1) and its channel.
    void EventChosen(int record, int channel);

private:
    void AppendRows(std::span<const AlarmEvent> events, const TelemetryRecord& record);
    void ShowTitle();

    QTabWidget& tabs_;
    QWidget* page_;
    QTableWidget* list_;
    std::string path_;
    std::string state_;
    std::vector<Failure> faults_;
    std::string newAlarms_;
    std::optional<AlarmEvaluator> evaluator_;
};

}  // namespace kx
