#pragma once
// conf.ini: screenshot folder, KISS server, screenshot button; and the folders the window uses.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/folders.h"

namespace kx {

struct AppConfig {
    std::string ImagePath;  // folder prefix of screenshot files, ends with "/" by default
    std::string TcpServer;  // host of the KISS server, as written
    int TcpPort = 0;
    bool ScreenshotVisible = true;
    bool TcpReconnect = false;         // the live client tries again by itself (TCP_RECONNECT=YES)
    std::string ServerLabelText;       // "[server:port]" once either key was read, else empty
    std::vector<std::string> Ignored;  // what could not be used, one entry per finding
    bool ImagePathGiven = false;       // IMAGE_PATH was read: its folder is never created
    // TAB_PANEL_SHARE: the part of the window's extra height (beyond its layout) that the tab
    // panel takes, in percent; the chart takes the rest. The window writes it back when the
    // user moves the divider between them.
    int TabPanelShare = kDefaultTabPanelShare;
    static constexpr int kDefaultTabPanelShare = 50;

    // SatNOGS DB for "Open SatNOGS DB…": its API (empty: the public one) and the token
    // (empty: the environment's SATNOGS_DB_TOKEN). The token is never shown or written back.
    std::string SatnogsDbUrl;
    std::string SatnogsDbToken;
    // The live client's frames go to this SiDS server (empty: nowhere), with the station's
    // callsign and position and the satellite's NORAD number, which also heads the dialog.
    std::string ForwardUrl;
    long Norad = 0;  // 0: none given
    std::string Callsign;
    std::optional<double> Latitude;   // degrees, north positive
    std::optional<double> Longitude;  // degrees, east positive

    // Where the settings came from and where the day's live log goes.
    std::string ConfigFile;
    std::string LiveLogFolder;
};

// Reads the settings from the bytes of a conf.ini. Lines end at CR LF, CR or LF; "#" in the
// first column starts a comment; keys are matched ignoring case; values keep their case. A key
// given twice takes its last value. The folders are those of a portable `programFolder` (no
// trailing "/"): the default screenshot folder, the live log folder and conf.ini's own.
AppConfig ParseAppConfig(std::string_view bytes, const std::string& programFolder);

// Reads `folders.configFile`; a missing or unreadable file gives the defaults. `imageFolder`
// (no trailing "/") is the default screenshot folder. A per-user conf.ini that does not exist
// is the normal case and goes unmentioned; a portable one that cannot be read is reported.
AppConfig ReadAppConfig(const ProgramFolders& folders, const std::string& imageFolder);

// The status line text that names what was ignored; empty when nothing was.
std::string IgnoredSettingsText(const AppConfig& config);

// Sets `key` to `value` in the conf.ini at `path`: the last line of that key (matched ignoring
// case) is replaced, or a line is added at the end; every other byte stays. A missing file is
// made, with its folder. Fails as "cannot write <path>" or "cannot read <path>".
Failure WriteConfigValue(const std::string& path, std::string_view key, std::string_view value);

}  // namespace kx
