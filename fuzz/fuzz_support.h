#pragma once
// Shared by the fuzz targets: one session reused across inputs, and a scratch folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "decode/session.h"

namespace kx::fuzz {

// The session, emptied as for a new run. It is reused because building one allocates the
// whole record store, which would dominate each run; slots above RecordCount() may hold older
// records, as they may in the program.
inline Session& EmptySession() {
    static Session session;
    session.Store.Reset();
    session.SessionLog.clear();
    session.Digipeater = DigipeaterLists{};
    session.SelectionList.clear();
    session.CurrentInputPath.clear();
    return session;
}

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A folder of this process under the temporary folder, removed when the process ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

    // Removes everything in the folder, so files do not grow from one input to the next.
    void Empty() const {
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::filesystem::remove_all(entry.path());
        }
    }

private:
    std::filesystem::path path_;
};

}  // namespace kx::fuzz
