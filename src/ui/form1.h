#pragma once
// The main window: menu bar, the tab panel with the 52-channel grid, the digipeater lists and
// the session log, the timestamp line, the chart frame, the progress bar and the bottom strip.
// Controls carry their layout names as member names and object names. The operations live in
// files of their own: record_view.cpp, channel_selection.cpp, chart_drawing.cpp,
// open_commands.cpp; the controls are built in form1_layout.cpp.

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <vector>

#include "config/app_config.h"
#include "decode/channel_table.h"
#include "decode/session.h"
#include "sources/frame_router.h"
#include "ui/about_box.h"
#include "ui/form1_open_commands.h"
#include "ui/option_button.h"
#include "ui/screenshot.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QTabWidget;
class QTimer;

namespace kx {

class ChannelChart;
class FormEvents;
class KeyStateFilter;
class LivePanel;

class Form1 : public QMainWindow {
    Q_OBJECT

public:
    // Runs the start-up: channel catalogue, settings of `config`.
    Form1(Session& session, const AppConfig& config, QWidget* parent = nullptr);
    ~Form1() override;

    static constexpr int kInnerWidth = 735;   // 11025 twips
    static constexpr int kInnerHeight = 775;  // 11625 twips
    // The scroll bar's maximum before anything sets it.
    static constexpr int kInitialScrollMaximum = 32767;
    // Records moved by Page Up / Page Down.
    static constexpr int kRecordPageStep = 10;

    // Menu bar.
    QMenu* MnuFile = nullptr;
    QAction* MnuOpenKISSFile = nullptr;
    QAction* MnuOpenServerLog = nullptr;
    QAction* MenuFileExit = nullptr;
    QMenu* MnuTLMFile = nullptr;
    QAction* WriteCSVFile = nullptr;  // the export commands connect these
    QAction* WriteTLMFile = nullptr;
    QAction* MnuWriteMagFile = nullptr;
    QAction* MnuInfo = nullptr;

    // Top strip.
    QCheckBox* Check5 = nullptr;  // "TCP client"
    QFrame* Shape10 = nullptr;    // connection lamp
    QLabel* Label2 = nullptr;     // server or connection state
    QLabel* Label5 = nullptr;

    // Tab panel.
    QTabWidget* SSTab1 = nullptr;
    std::array<OptionButton*, kChannelCount> Option1{};
    std::array<QLineEdit*, kChannelCount> Text1{};
    std::array<QLabel*, kChannelCount> Label1{};
    QGroupBox* Frame3 = nullptr;
    QListWidget* List2 = nullptr;  // digipeater messages
    QListWidget* List4 = nullptr;  // unique calls
    QLabel* Label6 = nullptr;
    QLabel* Label8 = nullptr;
    QPlainTextEdit* Text5 = nullptr;  // session log

    // Timestamp line.
    QLabel* Label7 = nullptr;
    QLabel* Label3 = nullptr;  // on-board timestamp of the record on screen
    QLabel* Label4 = nullptr;  // reception timestamp of the record on screen

    // Chart frame.
    QGroupBox* Frame1 = nullptr;
    ChannelChart* MSChart1 = nullptr;
    QCheckBox* Check1 = nullptr;  // "B": bars or line

    QProgressBar* ProgressBar1 = nullptr;

    // Bottom strip.
    QPushButton* Command1 = nullptr;  // "S": screenshot
    QLineEdit* Text4 = nullptr;       // status line
    QLineEdit* Text2 = nullptr;       // record counter
    QScrollBar* HScroll1 = nullptr;

    QTimer* Timer1 = nullptr;  // connection-state refresh, 1000 ms, running from start-up

    // The settings of start-up: the folders in use among them.
    const AppConfig& config() const { return config_; }

    // The KISS server from conf.ini, for the live client.
    QString RemoteHost;
    int RemotePort = 0;
    bool TcpReconnect = false;

    // Picks the files of an open command; the default shows the file dialog.
    FileChooser Chooser;
    // The converter the screenshot starts, and its "not found" message box.
    ScreenshotConverter Converter;

    Session& session() { return session_; }
    FrameEvents& events();
    // Every frame a file or the live client delivers goes through it.
    FrameRouter& router() { return router_; }
    KeyStateFilter& keyState() { return *keyState_; }
    LivePanel& livePanel() { return *livePanel_; }  // the "TCP client" and its state display
    // The inner area below the menu bar.
    QWidget* innerArea() const { return centralWidget(); }

    // Channel captions into Option1, units into Label1; hides the progress bar.
    void ApplyChannelCatalogue();

    // Record n (1 to 10000) into the value boxes and the timestamp lines; 0 shows nothing.
    void ShowRecord(int n);
    // Empties the value boxes and the timestamp lines.
    void ClearRecordView();
    // The loaded record under the scroll bar, the one the counter names; 0 when there is none.
    int RecordOnScreen() const;
    // Shows that record, or an empty view when there is none.
    void ShowRecordOnScreen();
    // Counter text, then the record under the scroll bar.
    void OnHScroll1Change();
    // Moves the scroll bar to record n, kept within the bar's range.
    void MoveToRecord(int n);
    // The maximum of HScroll1 as the counter and the record view use it; it may be 0, while
    // the control keeps its range 1 to at least 1. `Deferred` leaves the control to
    // SyncScrollControl: the decoder raises the maximum after every record, and repainting
    // the bar once per frame would cost more than the decoding.
    enum class ControlUpdate { Now, Deferred };
    void SetScrollMaximum(int maximum, ControlUpdate update = ControlUpdate::Now);
    int ScrollMaximum() const { return scrollMaximum_; }
    void SyncScrollControl();

    void SelectChannel(int channel);
    void OnCheck1Click();

    // Both end by showing the record under the scroll bar; with no records they show an
    // empty chart and empty boxes.
    void DrawChannelChart(int channel);
    void DrawGroupChart(const std::vector<int>& channels);  // two or three channels

    // After a live frame was decoded: a new record moves the bar to it when `followNewest`
    // (the bar was on the last record, or nothing was loaded), then the selected channel is
    // selected again; a frame the full store did not take refreshes the counter only.
    void ShowLiveFrame(bool followNewest, bool recordAdded);
    // Whether the scroll bar is on the last loaded record, or nothing is loaded.
    bool ShowsNewestRecord() const;

    // The closing steps of every file read.
    void FinishLoad();

    // "Open KISS File" / "Open SatNOGS CSV" with the files `chooser` picks.
    void OpenFiles(ReaderKind reader, const FileChooser& chooser);
    // Opens files named on the command line as the matching open command would.
    void OpenStartupFiles(const QStringList& paths);

    // Brings List2, List4 and Label8 up to date with the session's digipeater lists.
    void ShowDigipeaterLists();
    // Puts `text` (a byte string in the file system's encoding) in the status line.
    void ShowStatus(const std::string& text);

    void ShowAboutBox();
    Info* aboutBox() const { return aboutBox_; }

    void SetLampColour(const QColor& colour);
    void CentreOnScreen();

    // Set once Exit or the window's close began: window updates stop and the load in
    // progress, if any, runs to its end without yielding.
    bool isEnding() const { return ending_; }
    void EndProgram();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Hands the chart one row per record and one series per channel, named by its caption.
    void HandChartData(const std::vector<int>& channels);
    // The settings conf.ini could not use head the session log of the first load, so that a
    // file opened at start does not hide them.
    void ListConfigWarningsOnce();
    void BuildMenus();
    void BuildTopStrip(QWidget* inner);
    void BuildTabPanel(QWidget* inner);
    void BuildChannelGrid(QWidget* page);
    void BuildDigipeaterTab(QWidget* page);
    void BuildInfoTab(QWidget* page);
    void BuildTimestampLine(QWidget* inner);
    void BuildChartFrame(QWidget* inner);
    void BuildBottomStrip(QWidget* inner);
    // When the window grows, the chart frame takes the extra room and the controls below it
    // move down; the channel grid stays as laid out.
    void StretchChartWithWindow(QWidget* inner);
    void ConnectControls();
    void ApplyConfig(const AppConfig& config);

    Session& session_;
    AppConfig config_;
    std::unique_ptr<FormEvents> port_;
    FrameRouter router_;
    KeyStateFilter* keyState_ = nullptr;
    LivePanel* livePanel_ = nullptr;
    QPointer<Info> aboutBox_;
    int scrollMaximum_ = kInitialScrollMaximum;
    int selectedChannel_ = 0;     // the channel charted alone, 0 before the first load
    std::string configWarnings_;  // listed by the first load, then empty
    bool ending_ = false;
};

}  // namespace kx
