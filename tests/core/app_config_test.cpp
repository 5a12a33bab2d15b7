// conf.ini: line ends, comments, keys in any case, values as written, what is ignored.

#include "config/app_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "test_support.h"

namespace kx {
namespace {

// One row of the table below: the raw bytes of a conf.ini and the value each parsed field must
// have afterwards; ignoredCount is the number of entries the parser put in Ignored instead of
// applying.
struct ConfigCase {
    const char* name;
    std::string bytes;
    std::string imagePath;
    std::string server;
    int port;
    bool screenshot;
    std::string label;
    std::size_t ignoredCount;
};

TEST(AppConfig, ReadsSettingsLineByLine) {
    const std::string folder = "/opt/kestralix";
    // ImagePath defaults to the folder with a slash appended. ServerLabelText is "[server:port]",
    // with a port of 0 shown as nothing: "[tnc:]" for a server without a port, "[:2]" for a port
    // without a server, and "" only when both are unset.
    const ConfigCase cases[] = {
        {"empty file", "", "/opt/kestralix/", "", 0, true, "", 1},
        {"all keys, CR LF",
         "IMAGE_PATH=/Pics/\r\nTCP_SERVER=Host.Example\r\nTCP_PORT=8001\r\n"
         "SCREENSHOT=YES\r\n",
         "/Pics/", "Host.Example", 8001, true, "[Host.Example:8001]", 0},
        {"LF line ends", "TCP_SERVER=tnc\nTCP_PORT=8100\n", "/opt/kestralix/", "tnc", 8100, true,
         "[tnc:8100]", 0},
        {"CR line ends", "TCP_PORT=8100\rTCP_SERVER=tnc", "/opt/kestralix/", "tnc", 8100, true,
         "[tnc:8100]", 0},
        {"key in lower case, blanks round =", "image_path = d:/pics/ \r\n", "d:/pics/", "", 0, true,
         "", 0},
        {"further = belongs to the value", "TCP_SERVER=a=b\r\n", "/opt/kestralix/", "a=b", 0, true,
         "[a=b:]", 0},
        {"comments and unknown keys", "#TCP_PORT=1\r\n #TCP_PORT=2\r\nCOLOUR=red\r\n\r\n",
         "/opt/kestralix/", "", 0, true, "", 0},
        {"screenshot no", "SCREENSHOT=no", "/opt/kestralix/", "", 0, false, "", 0},
        {"screenshot in mixed case", "SCREENSHOT = yEs", "/opt/kestralix/", "", 0, true, "", 0},
        {"line without =", "TCP_SERVER=tnc\r\nnonsense\r\n", "/opt/kestralix/", "tnc", 0, true,
         "[tnc:]", 1},
        {"port not a number", "TCP_PORT=abc\r\nTCP_SERVER=tnc", "/opt/kestralix/", "tnc", 0, true,
         "[tnc:]", 1},
        {"port out of range", "TCP_PORT=70000", "/opt/kestralix/", "", 0, true, "", 1},
        {"key twice takes the last", "TCP_PORT=1\r\nTCP_PORT=2", "/opt/kestralix/", "", 2, true,
         "[:2]", 0},
        {"a bad last port sets it back to 0", "TCP_SERVER=tnc\r\nTCP_PORT=8001\r\nTCP_PORT=x",
         "/opt/kestralix/", "tnc", 0, true, "[tnc:]", 1},
    };
    // Every row runs in the same loop, so SCOPED_TRACE puts the row's name on each failure it
    // reports.
    for (const ConfigCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AppConfig config = ParseAppConfig(c.bytes, folder);
        EXPECT_EQ(config.ImagePath, c.imagePath);
        EXPECT_EQ(config.TcpServer, c.server);
        EXPECT_EQ(config.TcpPort, c.port);
        EXPECT_EQ(config.ScreenshotVisible, c.screenshot);
        EXPECT_EQ(config.ServerLabelText, c.label);
        EXPECT_EQ(config.Ignored.size(), c.ignoredCount);
        // IgnoredSettingsText must be empty exactly when Ignored is, so the count and the message
        // never disagree.
        EXPECT_EQ(IgnoredSettingsText(config).empty(), c.ignoredCount == 0);
    }
}

// TcpReconnect is true only when the last TCP_RECONNECT line reads yes, in any case. Any other
// value, including "1", leaves it false, even after an earlier YES.
TEST(AppConfig, ReconnectOnlyWithYes) {
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"TCP_RECONNECT=YES\r\n", true},
        {"tcp_reconnect = yes\r\n", true},
        {"TCP_RECONNECT=NO\r\n", false},
        {"TCP_RECONNECT=YES\r\nTCP_RECONNECT=1\r\n", false},  // the last line counts
    };
    for (const auto& [text, reconnect] : cases) {
        EXPECT_EQ(ParseAppConfig(text, "/p").TcpReconnect, reconnect) << text;
    }
}

TEST(AppConfig, SaysWhatWasIgnored) {
    // Two ignored lines are joined with "; " in file order after one "conf.ini: " prefix. A line
    // without = is named by its number counted from 1, and a bad port by its key and quoted value.
    const AppConfig config = ParseAppConfig("x\r\nTCP_PORT=abc\r\n", "/p");
    EXPECT_EQ(IgnoredSettingsText(config),
              "conf.ini: line 1 has no \"=\"; TCP_PORT \"abc\" is not a port number");
}

// ReadAppConfig on a folder that does not exist. The flag that opens ProgramFolders decides
// whether the unread file is reported or silently left at the defaults. In both rows configFile
// and liveLogFolder are copied unchanged into the config.
TEST(AppConfig, MissingFileGivesTheDefaults) {
    const std::string folder =
        (std::filesystem::temp_directory_path() / "kestralix-no-such-folder").string();
    // A portable conf.ini that went missing is reported; a per-user one that was never
    // written is the normal case.
    const struct {
        ProgramFolders folders;
        std::string ignored;
    } cases[] = {
        {{true, folder + "/conf.ini", folder},
         "conf.ini: cannot read " + folder + "/conf.ini, defaults used"},
        {{false, folder + "/config/kestralix/conf.ini", folder + "/data/kestralix"}, ""},
    };
    for (const auto& c : cases) {
        // "/pics" comes back as "/pics/": the default image path gets the same trailing slash as
        // in ParseAppConfig.
        const AppConfig config = ReadAppConfig(c.folders, "/pics");
        EXPECT_EQ(config.ImagePath, "/pics/");
        EXPECT_EQ(config.TcpPort, 0);
        EXPECT_TRUE(config.ScreenshotVisible);
        EXPECT_EQ(config.ConfigFile, c.folders.configFile);
        EXPECT_EQ(config.LiveLogFolder, c.folders.liveLogFolder);
        EXPECT_EQ(IgnoredSettingsText(config), c.ignored);
    }
}

// A conf.ini that is a FIFO or a folder is not read: the window starts with the defaults at
// once instead of waiting for a writer.
TEST(AppConfig, AConfIniThatIsNoFileGivesTheDefaults) {
    // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds the path of the new
    // folder.
    char pattern[] = "/tmp/kx-config-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern, path = folder + "/conf.ini";
    // The same path is made a FIFO in the first round and a folder in the second; it is removed at
    // the end of each round so that mkfifo and mkdir find it free.
    for (bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "FIFO" : "folder");
        ASSERT_EQ(fifo ? ::mkfifo(path.c_str(), 0600) : ::mkdir(path.c_str(), 0700), 0);
        // Set by the test thread once ReadAppConfig has returned; the helper thread polls it.
        std::atomic<bool> read{false};
        // Releases a reader that waits for a writer, so that the test fails instead of hanging.
        std::thread release([&] {
            // The helper waits at most 100 rounds of 50 ms, about 5 seconds, and stops as soon as
            // the read has returned.
            for (int i = 0; i < 100 && !read; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            // Opening the FIFO for writing and closing it at once lets a reader blocked in open or
            // read go on to end of file. A folder needs no such release.
            if (!read && fifo) ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));
        });
        // read is set only after the call returns. join then waits at most one more 50 ms sleep
        // for the helper to notice it.
        const AppConfig config = ReadAppConfig({true, path, folder}, folder);
        read = true;
        release.join();
        EXPECT_EQ(IgnoredSettingsText(config), "conf.ini: cannot read " + path + ", defaults used");
        std::filesystem::remove(path);
    }
    std::filesystem::remove(folder);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A lower-case key is accepted. 101, -1 and a non-number each keep kDefaultTabPanelShare and add
// exactly one ignored entry.
TEST(AppConfig, TabPanelShareIsAPercentage) {
    EXPECT_EQ(ParseAppConfig("# nothing\n", "/p").TabPanelShare, AppConfig::kDefaultTabPanelShare);
    EXPECT_EQ(ParseAppConfig("tab_panel_share=70\n", "/p").TabPanelShare, 70);
    for (const char* bad :
         {"TAB_PANEL_SHARE=101\n", "TAB_PANEL_SHARE=-1\n", "TAB_PANEL_SHARE=x\n"}) {
        const AppConfig config = ParseAppConfig(bad, "/p");
        EXPECT_EQ(config.TabPanelShare, AppConfig::kDefaultTabPanelShare) << bad;
        EXPECT_EQ(config.Ignored.size(), 1U) << bad;
    }
}

// The network's settings: values as written; numbers that are none are ignored and said.
TEST(AppConfig, NetworkSettings) {
    // The URLs contain ':' and '/', and are kept as written. A key in lower case is read like the
    // upper-case ones.
    const AppConfig config = ParseAppConfig(
        "satnogs_db_url=http://127.0.0.1:8000/api/\r\nSATNOGS_DB_TOKEN=abc123\r\n"
        "FORWARD_URL=http://127.0.0.1:5000/\r\nNORAD=43880\r\nCALLSIGN=N0CALL\r\n"
        "LAT=-33.5\r\nLON=151.25\r\n",
        "/p");
    EXPECT_EQ(config.SatnogsDbUrl, "http://127.0.0.1:8000/api/");
    EXPECT_EQ(config.SatnogsDbToken, "abc123");
    EXPECT_EQ(config.ForwardUrl, "http://127.0.0.1:5000/");
    EXPECT_EQ(config.Norad, 43880);
    EXPECT_EQ(config.Callsign, "N0CALL");
    EXPECT_EQ(config.Latitude, -33.5);
    EXPECT_EQ(config.Longitude, 151.25);
    EXPECT_TRUE(config.Ignored.empty());
    const AppConfig none = ParseAppConfig("# nothing\n", "/p");
    EXPECT_TRUE(none.SatnogsDbUrl.empty() && none.SatnogsDbToken.empty() &&
                none.ForwardUrl.empty());
    EXPECT_EQ(none.Norad, 0);
    // With no LAT or LON line, both coordinates stay 0.
    EXPECT_FALSE(none.Latitude || none.Longitude);
    // Each input must leave Norad and both coordinates at 0 with one ignored entry. NORAD 0 and -5
    // are refused, and so are LAT 90.5 and LON -181. In the two-line inputs a refused later value
    // also drops the earlier good one, so the last line decides.
    for (const char* bad : {"NORAD=0\n", "NORAD=x\n", "LAT=90.5\n", "LAT=north\n", "LON=-181\n",
                            "NORAD=5\nNORAD=-5\n", "LAT=1\nLAT=\n"}) {
        const AppConfig ignored = ParseAppConfig(bad, "/p");
        EXPECT_EQ(ignored.Norad, 0) << bad;  // the last one counts
        EXPECT_FALSE(ignored.Latitude || ignored.Longitude) << bad;
        EXPECT_EQ(ignored.Ignored.size(), 1U) << bad;
    }
}

// The window writes one setting back: its line is replaced, or added in the file's own line
// ends; comments, other keys and their order stay byte for byte; a missing file is made.
TEST(AppConfig, WriteConfigValueChangesOnlyItsLine) {
    test::TempDir folder;
    const struct {
        const char* name;
        std::string before;
        std::string after;
    } cases[] = {
        {"missing", "", "TAB_PANEL_SHARE=30\r\n"},
        {"added, LF", "# mine\nTCP_PORT=8001\n", "# mine\nTCP_PORT=8001\nTAB_PANEL_SHARE=30\n"},
        {"added, no last line end", "TCP_PORT=8001", "TCP_PORT=8001\r\nTAB_PANEL_SHARE=30\r\n"},
        {"replaced, the last of two",
         "tab_panel_share = 10\r\n# c\r\nTab_Panel_Share=20\r\nSCREENSHOT=YES\r\n",
         "tab_panel_share = 10\r\n# c\r\nTAB_PANEL_SHARE=30\r\nSCREENSHOT=YES\r\n"},
        {"a comment is no setting", "#TAB_PANEL_SHARE=5\n",
         "#TAB_PANEL_SHARE=5\nTAB_PANEL_SHARE=30\n"},
    };
    // Each case writes to its own subfolder named after it, so no case sees another's file. In
    // "missing" nothing exists at the path beforehand.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string("settings/") + c.name + "/conf.ini");
        if (!c.before.empty()) {
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            test::WriteBytes(path, c.before);
        }
        // Every case expects false, so a false return goes with a write that took place.
        EXPECT_FALSE(WriteConfigValue(path, "TAB_PANEL_SHARE", "30"));
        // Where the file has no line end to copy, as in "missing" and "TCP_PORT=8001", CR LF is
        // used. That covers both the end added to the old last line and the new setting's own line
        // end.
        EXPECT_EQ(test::ReadBytes(path), c.after);
        // Reading back the written bytes must give the new value, which makes sure that the
        // replaced line is the one the parser takes.
        EXPECT_EQ(ParseAppConfig(c.after, "/p").TabPanelShare, 30);
    }
}

}  // namespace
}  // namespace kx
