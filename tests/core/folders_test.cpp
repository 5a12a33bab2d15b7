// Where the programs keep their files: a conf.ini beside the program keeps everything in that
// folder; otherwise the per-user XDG folders, made when first needed.

#include "config/folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "test_support.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// The environment is passed in as a lookup, so each case sets exactly the variables it needs
// without touching the real process environment.
TEST(FindProgramFolders, PortableBesideConfIniElsePerUserFolders) {
    test::TempDir dir;
    const std::string portable = dir.File("portable");
    const std::string installed = dir.File("installed");
    fs::create_directories(portable);
    fs::create_directories(installed);
    // An empty conf.ini is enough, since only its presence beside the program is checked.
    test::WriteBytes(portable + "/conf.ini", "");

    struct Case {
        const char* name;
        std::string programFolder;
        std::map<std::string, std::string> environment;
        bool portable;
        std::string configFile;
        std::string liveLogFolder;
    };
    // HOME and both XDG variables are set here, so the portable case also proves that a conf.ini
    // beside the program overrides them.
    const std::map<std::string, std::string> xdg = {
        {"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"}};
    const Case cases[] = {
        {"conf.ini beside: the XDG folders do not count", portable, xdg, true,
         portable + "/conf.ini", portable},
        {"XDG folders set", installed, xdg, false, "/cfg/kestralix/conf.ini", "/data/kestralix"},
        {"XDG folders unset: under HOME",
         installed,
         {{"HOME", "/home/op"}},
         false,
         "/home/op/.config/kestralix/conf.ini",
         "/home/op/.local/share/kestralix"},
        {"XDG folders empty or relative: under HOME",
         installed,
         {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", "data"}},
         false,
         "/home/op/.config/kestralix/conf.ini",
         "/home/op/.local/share/kestralix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Returns nullopt for a variable the case leaves out, which keeps "unset" apart from "set
        // to empty", as in the last case.
        const auto lookup = [&c](const char* name) -> std::optional<std::string> {
            const auto found = c.environment.find(name);
            if (found == c.environment.end()) return std::nullopt;
            return found->second;
        };
        const ProgramFolders folders = FindProgramFolders(c.programFolder, lookup);
        EXPECT_EQ(folders.portable, c.portable);
        EXPECT_EQ(folders.configFile, c.configFile);
        EXPECT_EQ(folders.liveLogFolder, c.liveLogFolder);
    }
}

// CreateFolder reports success as empty Text() and failure as a non-empty reason.
TEST(CreateFolder, MakesParentsAndSaysWhyItCannot) {
    test::TempDir dir;
    // A trailing slash is accepted and the missing parents a and b are made along the way.
    EXPECT_EQ(CreateFolder(dir.File("a/b/c/")).Text(), "");
    EXPECT_TRUE(fs::is_directory(dir.File("a/b/c")));
    // An existing folder counts as success and is not an error.
    EXPECT_EQ(CreateFolder(dir.File("a/b/c")).Text(), "");  // already there
    test::WriteBytes(dir.File("file"), "x");
    // A regular file in the way fails, whether it sits at the path itself or where a parent folder
    // should be.
    EXPECT_NE(CreateFolder(dir.File("file")).Text(), "");
    EXPECT_NE(CreateFolder(dir.File("file/below")).Text(), "");
}

}  // namespace
}  // namespace kx
