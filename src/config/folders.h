#pragma once
// Where the programs keep their files. A conf.ini beside the program makes its folder a
// portable one: settings, the day's live log and screenshots all stay there. Otherwise the
// per-user folders of the XDG base directory rules are used: the settings in
// $XDG_CONFIG_HOME/kestralix/conf.ini, the live log in $XDG_DATA_HOME/kestralix/ (and the
// window's screenshots in the user's pictures folder). Plain C++: kestralix-decode uses it too.

#include <functional>
#include <optional>
#include <string>

#include "util/failure.h"

namespace kx {

struct ProgramFolders {
    bool portable = false;      // conf.ini lies beside the program
    std::string configFile;     // the conf.ini read at start
    std::string liveLogFolder;  // the day's live log goes here; may not exist yet
};

// The value of an environment variable, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> SystemEnvironment(const char* name);

// The folder that holds the running program (no trailing "/"); "." when it cannot be found.
std::string ProgramFolder();

// The folders for a program in `programFolder`. An XDG variable that is unset, empty or not an
// absolute path counts as unset: its default under $HOME is used.
ProgramFolders FindProgramFolders(const std::string& programFolder,
                                  const EnvironmentLookup& environment = SystemEnvironment);

// Creates `folder` and its parents when missing; fails as "cannot create the folder <folder>".
Failure CreateFolder(const std::string& folder);

}  // namespace kx
