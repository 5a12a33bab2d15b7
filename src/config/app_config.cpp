/*
 * Turns the bytes of a conf.ini into an AppConfig and keeps a message for each line or value it
 * cannot use. It also writes single values back into such a file. ReadAppConfig reads the file,
 * passes its bytes to ParseAppConfig, chooses which read failure is worth a message and sets the
 * file's own folders. IgnoredSettingsText joins the messages for the status line. WriteConfigValue
 * finds a key's line by the parser's rule: first column not "#", key before the first "=" trimmed
 * and upper-cased, and the last such line counts.
 */
#include "config/app_config.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "util/file_io.h"
#include "util/number_parse.h"

namespace kx {
namespace {

// Only spaces and tabs are trimmed; a line with nothing else gives an empty view.
std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

std::string UpperCase(std::string_view text) {
    std::string upper(text);
    // The cast to unsigned char keeps bytes above 127 a valid argument to toupper.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// CR LF counts as one line end and a lone CR or LF as one each, so "a\r\n\r\nb" gives "a", "" and
// "b". Empty lines are kept so that line numbers in messages match the file; a final line end adds
// no empty line.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
        if (bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
    return lines;
}

}  // namespace

AppConfig ParseAppConfig(std::string_view bytes, const std::string& programFolder) {
    AppConfig config;
    config.ImagePath = programFolder + "/";
    config.ConfigFile = programFolder + "/conf.ini";
    config.LiveLogFolder = programFolder;
    if (bytes.empty()) {
        config.Ignored.push_back("conf.ini is empty, defaults used");
        return config;
    }
    std::string serverText;
    std::string portText;
    const auto lines = SplitLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        // A "#" after leading spaces does not start a comment, so such a line is read as a
        // setting.
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            config.Ignored.push_back("line " + std::to_string(i + 1) + " has no \"=\"");
            continue;
        }
        const std::string key = UpperCase(TrimSpaces(line.substr(0, equals)));
        const std::string value(TrimSpaces(line.substr(equals + 1)));
        // A key that no branch matches is dropped without a message.
        if (key == "IMAGE_PATH") {
            config.ImagePath = value;
            config.ImagePathGiven = true;
        } else if (key == "TCP_SERVER") {
            serverText = value;
            config.TcpServer = value;
            // The label uses the port read so far: TCP_SERVER=host before any port gives
            // "[host:]", and a later valid TCP_PORT=7000 rebuilds it as "[host:7000]".
            config.ServerLabelText = "[" + serverText + ":" + portText + "]";
        } else if (key == "TCP_PORT") {
            if (const auto port = ParsePort(value)) {
                config.TcpPort = *port;
                portText = value;
            } else {
                // The last TCP_PORT counts: a bad one sets the port back to 0, no stale
                // port from an earlier line stays in force or in the label.
                config.Ignored.push_back("TCP_PORT \"" + value + "\" is not a port number");
                config.TcpPort = 0;
                portText.clear();
                // With no label yet, a bad port leaves it empty rather than making "[:]"; an
                // existing label becomes "[server:]".
                if (config.ServerLabelText.empty()) continue;
            }
            config.ServerLabelText = "[" + serverText + ":" + portText + "]";
        } else if (key == "SCREENSHOT") {
            // Anything but YES, in any letter case, turns it off: "no" and "true" both give false.
            config.ScreenshotVisible = UpperCase(value) == "YES";
        } else if (key == "TCP_RECONNECT") {
            config.TcpReconnect = UpperCase(value) == "YES";
        } else if (key == "TAB_PANEL_SHARE") {
            if (const auto share = ParseWholeNumber(value); share && *share >= 0 && *share <= 100) {
                config.TabPanelShare = static_cast<int>(*share);
            } else {
                // Unlike a bad NORAD, a bad share keeps the value it had: the default 50 or an
                // earlier line's.
                config.Ignored.push_back("TAB_PANEL_SHARE \"" + value +
                                         "\" is not a percentage from 0 to 100");
            }
        } else if (key == "SATNOGS_DB_URL") {
            config.SatnogsDbUrl = value;
        } else if (key == "SATNOGS_DB_TOKEN") {
            config.SatnogsDbToken = value;
        } else if (key == "FORWARD_URL") {
            config.ForwardUrl = value;
        } else if (key == "NORAD") {
            if (const auto norad = ParseWholeNumber(value);
                norad && *norad >= 1 && *norad <= 999999999) {
                config.Norad = *norad;
            } else {
                config.Norad = 0;
                config.Ignored.push_back("NORAD \"" + value + "\" is not a NORAD catalogue number");
            }
        } else if (key == "CALLSIGN") {
            config.Callsign = value;
        } else if (key == "LAT" || key == "LON") {
            const bool latitude = key == "LAT";
            const double limit = latitude ? 90 : 180;
            std::optional<double>& degrees = latitude ? config.Latitude : config.Longitude;
            degrees = ParseFiniteNumber(value);
            // LAT=91 is out of range: Latitude is cleared and the message reads LAT "91" is not
            // degrees from -90 to 90, with the key upper-cased whatever the file wrote.
            if (!degrees || *degrees < -limit || *degrees > limit) {
                degrees.reset();
                config.Ignored.push_back(key + " \"" + value + "\" is not degrees from " +
                                         std::to_string(-static_cast<int>(limit)) + " to " +
                                         std::to_string(static_cast<int>(limit)));
            }
        }
    }
    return config;
}

AppConfig ReadAppConfig(const ProgramFolders& folders, const std::string& imageFolder) {
    const std::string& path = folders.configFile;
    const auto bytes = ReadWholeFile(path);
    // imageFolder goes in as the program folder, so ImagePath defaults to it plus "/". The two
    // other folders the parser derives from it are replaced below.
    AppConfig config = ParseAppConfig(bytes.value_or(std::string()), imageFolder);
    if (!bytes) {
        std::error_code ec;
        // A failed existence check also counts as missing here, so such a per-user file goes
        // unreported.
        const bool quiet = !folders.portable && !std::filesystem::exists(path, ec);
        // Parsing no bytes adds the "conf.ini is empty" message, which does not fit a file that
        // could not be read.
        config.Ignored.clear();
        if (!quiet) config.Ignored.push_back("cannot read " + path + ", defaults used");
    }
    config.ConfigFile = path;
    config.LiveLogFolder = folders.liveLogFolder;
    return config;
}

std::string IgnoredSettingsText(const AppConfig& config) {
    if (config.Ignored.empty()) return {};
    std::string text = "conf.ini: ";
    // Two findings read "conf.ini: A; B".
    for (std::size_t i = 0; i < config.Ignored.size(); ++i) {
        if (i > 0) text += "; ";
        text += config.Ignored[i];
    }
    return text;
}

}  // namespace kx

namespace kx {

Failure WriteConfigValue(const std::string& path, std::string_view key, std::string_view value) {
    std::error_code ec;
    std::string bytes;
    // A missing file starts from no bytes once its folder exists. An existing file that cannot be
    // read fails without anything being written.
    if (std::filesystem::exists(path, ec)) {
        auto read = ReadWholeFile(path);
        if (!read) return Failure::FromErrno("cannot read", path);
        bytes = std::move(*read);
    } else if (Failure failure = CreateFolder(std::filesystem::path(path).parent_path().string())) {
        return failure;
    }
    // The line of the key that counts is the last one; its line end stays.
    const std::string wanted = UpperCase(key);
    std::size_t lineStart = std::string::npos, lineEnd = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line(bytes.data() + start, end - start);
        const auto equals = line.find('=');
        if (!line.empty() && line.front() != '#' && equals != std::string_view::npos &&
            UpperCase(TrimSpaces(line.substr(0, equals))) == wanted) {
            lineStart = start;
            lineEnd = end;
        }
        // CR LF is stepped over as one end. At the last line, start passes bytes.size() and the
        // loop stops.
        start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    const std::string line = std::string(key) + "=" + std::string(value);
    if (lineStart != std::string::npos) {
        // Only the line's text is replaced, so its line end and every other byte stay. The key is
        // written as the caller gave it, not upper-cased.
        bytes.replace(lineStart, lineEnd - lineStart, line);
    } else {
        // In the file's own line ends; CR LF in a new file, as the documented examples have.
        const bool lf =
            bytes.find('\n') != std::string::npos && bytes.find("\r\n") == std::string::npos;
        const std::string newline = lf ? "\n" : "\r\n";
        if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') bytes += newline;
        bytes += line + newline;
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace kx
