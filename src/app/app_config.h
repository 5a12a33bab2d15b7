#pragma once
// conf.ini beside the program: screenshot folder, KISS server, screenshot button.

#include <string>
#include <string_view>
#include <vector>

namespace kx {

struct AppConfig {
    std::string ImagePath;  // folder prefix of screenshot files, ends with "/" by default
    std::string TcpServer;  // host of the KISS server, as written
    int TcpPort = 0;
    bool ScreenshotVisible = true;
    bool TcpReconnect = false;         // the live client tries again by itself (TCP_RECONNECT=YES)
    std::string ServerLabelText;       // "[server:port]" once either key was read, else empty
    std::vector<std::string> Ignored;  // what could not be used, one entry per finding
};

// Reads the settings from the bytes of a conf.ini. Lines end at CR LF, CR or LF; "#" in the
// first column starts a comment; keys are matched ignoring case; values keep their case. A key
// given twice takes its last value. `programFolder` has no trailing "/".
AppConfig ParseAppConfig(std::string_view bytes, const std::string& programFolder);

// Reads `programFolder`/conf.ini; a missing or unreadable file gives the defaults.
AppConfig ReadAppConfig(const std::string& programFolder);

// The status line text that names what was ignored; empty when nothing was.
std::string IgnoredSettingsText(const AppConfig& config);

}  // namespace kx
