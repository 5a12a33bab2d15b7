/*
 * Finds where the settings and the live log go. A conf.ini beside the program keeps both in the
 * program's folder. Otherwise the XDG variables, read through the given lookup, or their defaults
 * under the home folder decide. CreateFolder gets a folder ready and reports why it could not.
 */
#include "config/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "kestralix";

std::string HomeFolder(const EnvironmentLookup& environment) {
    if (const auto home = environment("HOME"); home && !home->empty()) return *home;
    const passwd* user = ::getpwuid(::getuid());
    // Without a usable HOME, the home directory of the real user's password entry is taken, and
    // "/" when there is none.
    return user != nullptr && user->pw_dir != nullptr ? user->pw_dir : "/";
}

// $variable when it is an absolute path, else `fallback` under the home folder.
std::string BaseFolder(const EnvironmentLookup& environment, const char* variable,
                       const char* fallback) {
    // A relative value is ignored: with XDG_CONFIG_HOME="cfg" and HOME=/home/u, the result is
    // /home/u/.config.
    if (const auto value = environment(variable);
        value && !value->empty() && value->front() == '/') {
        return *value;
    }
    return (fs::path(HomeFolder(environment)) / fallback).string();
}

}  // namespace

std::optional<std::string> SystemEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::string ProgramFolder() {
    std::error_code ec;
    // Reads the Linux /proc link to the running executable; any error gives ".".
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

ProgramFolders FindProgramFolders(const std::string& programFolder,
                                  const EnvironmentLookup& environment) {
    ProgramFolders folders;
    const fs::path besideProgram = fs::path(programFolder) / "conf.ini";
    std::error_code ec;
    // A failed existence check counts as no conf.ini beside the program, so the per-user folders
    // are used.
    if (fs::exists(besideProgram, ec)) {
        folders.portable = true;
        folders.configFile = besideProgram.string();
        folders.liveLogFolder = programFolder;
        return folders;
    }
    folders.configFile =
        (fs::path(BaseFolder(environment, "XDG_CONFIG_HOME", ".config")) / kFolderName / "conf.ini")
            .string();
    folders.liveLogFolder =
        (fs::path(BaseFolder(environment, "XDG_DATA_HOME", ".local/share")) / kFolderName).string();
    return folders;
}

Failure CreateFolder(const std::string& folder) {
    constexpr const char* kCannotCreate = "cannot create the folder";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return {kCannotCreate, folder, ec.message()};
    // A file of that name may stand in the way.
    if (!fs::is_directory(folder, ec)) return {kCannotCreate, folder, "not a folder"};
    // An empty Failure is success, since callers test the result as a condition.
    return {};
}

}  // namespace kx
