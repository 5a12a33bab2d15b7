#pragma once
// The object names of the main window's controls and menu commands. Scripts, screenshot
// tools, the tests and the benchmarks find the controls by these names, so they are part of
// the window's outside interface: the window, the tests and the benchmarks all take them from
// here.

#include <QString>

namespace kx::control_names {

// Menu bar.
inline constexpr char kFileMenu[] = "MnuFile";
inline constexpr char kOpenKissFile[] = "MnuOpenKISSFile";
inline constexpr char kOpenSatnogsCsv[] = "MnuOpenServerLog";
inline constexpr char kOpenArchive[] = "MnuOpenArchive";
inline constexpr char kOpenSatnogsDb[] = "MnuOpenSatnogsDb";
inline constexpr char kCancelLoad[] = "MnuCancelLoad";
inline constexpr char kExit[] = "MenuFileExit";
inline constexpr char kTlmFileMenu[] = "MnuTLMFile";
inline constexpr char kWriteCsv[] = "WriteCSVFile";
inline constexpr char kWriteTlm[] = "WriteTLMFile";
inline constexpr char kWriteMag[] = "MnuWriteMagFile";
inline constexpr char kViewMenu[] = "MnuView";
inline constexpr char kNextTab[] = "MnuNextTab";
inline constexpr char kPreviousTab[] = "MnuPreviousTab";
inline constexpr char kMessages[] = "MnuMessages";
inline constexpr char kInfo[] = "MnuInfo";

// The "Open Archive…" dialog.
inline constexpr char kOpenArchiveDialog[] = "OpenArchiveDialog";
inline constexpr char kArchiveSource[] = "ArchiveSource";
inline constexpr char kArchiveSinceOn[] = "ArchiveSinceOn";
inline constexpr char kArchiveSince[] = "ArchiveSince";
inline constexpr char kArchiveUntilOn[] = "ArchiveUntilOn";
inline constexpr char kArchiveUntil[] = "ArchiveUntil";
inline constexpr char kArchiveStation[] = "ArchiveStation";

// The "Open SatNOGS DB…" dialog.
inline constexpr char kOpenSatnogsDbDialog[] = "OpenSatnogsDbDialog";
inline constexpr char kSatnogsDbNorad[] = "SatnogsDbNorad";
inline constexpr char kSatnogsDbSinceOn[] = "SatnogsDbSinceOn";
inline constexpr char kSatnogsDbSince[] = "SatnogsDbSince";
inline constexpr char kSatnogsDbUntilOn[] = "SatnogsDbUntilOn";
inline constexpr char kSatnogsDbUntil[] = "SatnogsDbUntil";
inline constexpr char kSatnogsDbToken[] = "SatnogsDbToken";
inline constexpr char kSatnogsDbServer[] = "SatnogsDbServer";

// The window and its inner area below the menu bar.
inline constexpr char kWindow[] = "Form1";
inline constexpr char kInnerArea[] = "InnerArea";

// Top strip.
inline constexpr char kTcpClient[] = "Check5";
inline constexpr char kConnectionLamp[] = "Shape10";
inline constexpr char kConnectionText[] = "Label2";
inline constexpr char kTopRightLabel[] = "Label5";

// Tab panel and its pages.
inline constexpr char kTabPanel[] = "SSTab1";
inline constexpr char kTabPagePrefix[] = "SSTab1_Page";  // + page index
// The "Derived" tab (while derived channels are in use), its list, and its menu command.
inline constexpr char kDerivedPage[] = "DerivedPage";
inline constexpr char kDerivedList[] = "DerivedList";
inline constexpr char kReloadChannels[] = "MnuReloadChannels";
inline constexpr char kChannelButtonPrefix[] = "Option1";
inline constexpr char kValueBoxPrefix[] = "Text1";
inline constexpr char kUnitLabelPrefix[] = "Label1";
inline constexpr char kDigipeaterFrame[] = "Frame3";
inline constexpr char kDigipeaterMessages[] = "List2";
inline constexpr char kUniqueCallsCaption[] = "Label6";
inline constexpr char kUniqueCalls[] = "List4";
inline constexpr char kUniqueCallCount[] = "Label8";
inline constexpr char kSessionLog[] = "Text5";

// Timestamp line.
inline constexpr char kTimestampCaption[] = "Label7";
inline constexpr char kOnBoardTime[] = "Label3";
inline constexpr char kReceptionTime[] = "Label4";

// Chart frame.
inline constexpr char kChartFrame[] = "Frame1";
inline constexpr char kChart[] = "MSChart1";
inline constexpr char kBarsBox[] = "Check1";

inline constexpr char kProgressBar[] = "ProgressBar1";

// Bottom strip.
inline constexpr char kScreenshotButton[] = "Command1";
inline constexpr char kStatusLine[] = "Text4";
inline constexpr char kRecordCounter[] = "Text2";
inline constexpr char kRecordScrollBar[] = "HScroll1";

inline constexpr char kConnectionTimer[] = "Timer1";

// The name of the grid control `prefix` of channel `channel`: "Text1_7", "Option1_51" ...
inline QString ChannelControl(const char* prefix, int channel) {
    return QStringLiteral("%1_%2").arg(QLatin1String(prefix)).arg(channel);
}

}  // namespace kx::control_names
