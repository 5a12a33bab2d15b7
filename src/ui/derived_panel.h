#pragma once
// The window's derived channels: the channels file of the settings folder (channels.ini beside
// conf.ini), compiled once and handed to the session so that every record loaded or received
// is evaluated as it is decoded, and the "Derived" tab that lists name, value and unit of the
// record shown. A click on a derived channel charts it. Without a channels file the tab is
// not there and the window looks as it always did.

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decode/derived_channels.h"
#include "limits/limits.h"

class QTabWidget;
class QTableWidget;

namespace kx {

class DerivedPanel : public QObject {
    Q_OBJECT

public:
    // Reads the channels file at `channelsPath`; the "Derived" tab is a tab of `tabs` while
    // derived channels are in use, before the "Alarms" tab.
    DerivedPanel(QTabWidget& tabs, std::string channelsPath);
    ~DerivedPanel() override;

    // The settings folder's channels file: channels.ini beside the conf.ini in use.
    static std::string ChannelsFileBeside(const std::string& configFile);

    // Reads the channels file again. A refused file leaves no derived channels in use; the
    // records must then be evaluated again.
    void Reload();
    // The derived channels in use, or null.
    DerivedChannels* Channels() const { return channels_.get(); }
    // Their definitions, empty without.
    const std::vector<DerivedChannel>& List() const;

    const std::string& ChannelsPath() const { return path_; }
    // "read", "not found" or "refused"; the faults of a refused file.
    const std::string& ChannelsState() const { return state_; }
    const std::vector<Failure>& ChannelsFaults() const { return faults_; }

    // Shows the derived values of `record`, each value on its alarm level's colour (`level`
    // takes a channel number from kChannelCount on and a value).
    void ShowRecord(const TelemetryRecord& record,
                    const std::function<AlarmLevel(int channel, double value)>& level);

signals:
    // Derived channel `derived` (an index of List()) was clicked.
    void ChannelChosen(int derived);

private:
    void MakePage();
    void ShowTab();

    QTabWidget& tabs_;
    QWidget* page_ = nullptr;  // with the table, once derived channels were in use
    QTableWidget* table_ = nullptr;
    std::string path_;
    std::string state_;
    std::vector<Failure> faults_;
    std::unique_ptr<DerivedChannels> channels_;
};

}  // namespace kx
