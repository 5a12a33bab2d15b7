#include "util/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "util/shown_path.h"

namespace kx {

namespace {

constexpr const char* kCannotWrite = "cannot write";

// The path's components from the last to the first, so that the next one is at the back.
void PushComponents(const std::string& path, std::vector<std::string>& components) {
    std::vector<std::string> forward;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) forward.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    components.insert(components.end(), forward.rbegin(), forward.rend());
}

// Whether the link `link` (its lstat in `info`) in `folder` may be followed.
bool MayFollow(const std::string& folder, const struct stat& info) {
    struct stat folderInfo {};
    if (::stat(folder.empty() ? "/" : folder.c_str(), &folderInfo) != 0) return true;
    const bool stickyAndOpen = (folderInfo.st_mode & S_ISVTX) && (folderInfo.st_mode & S_IWOTH);
    return !stickyAndOpen || info.st_uid == folderInfo.st_uid || info.st_uid == ::geteuid();
}

// Opens a file in `folder` (ending in "/") that the content goes into: unnamed where the file
// system can (it vanishes when the process dies while writing), otherwise named at once.
int OpenTemporary(const std::string& folder, std::string& name) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    name = folder + kTempPrefix + "XXXXXX";
    const int named = ::mkostemp(name.data(), O_CLOEXEC);
    if (named < 0) name.clear();
    return named;
}

// Gives the unnamed file open as `fd` a fresh name in `folder`. False, with errno set, when it
// cannot.
bool NameOpenFile(int fd, const std::string& folder, std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        name = folder + kTempPrefix + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            return true;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    return false;
}

}  // namespace

Failure ResolveOutputPath(const std::string& path, std::string& resolved) {
    // Walks the path component by component as the kernel does, so that each link is checked in the
    // folder that holds it. `current` is the resolved folder so far ("" for the root).
    std::string current;
    if (path.empty() || path[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd)) return Failure::FromErrno(kCannotWrite, path);
        current = cwd;
        if (current == "/") current.clear();
    }
    std::vector<std::string> components;
    PushComponents(path, components);
    int links = 0;
    while (!components.empty()) {
        const std::string part = components.back();
        components.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            current.erase(std::min(current.size(), current.rfind('/')));
            continue;
        }
        const std::string candidate = current + "/" + part;
        struct stat info {};
        const bool found = ::lstat(candidate.c_str(), &info) == 0;
        if (!found || !S_ISLNK(info.st_mode)) {
            current = candidate;
            // A missing part is left to open() to report; the rest is taken as it is.
            if (!found) {
                while (!components.empty()) {
                    current += "/" + components.back();
                    components.pop_back();
                }
            }
            continue;
        }
        if (++links > 40) return {kCannotWrite, path, std::strerror(ELOOP)};
        if (!MayFollow(current, info)) {
            return {kCannotWrite, path,
                    "the symbolic link " + ShownPath(candidate) +
                        " belongs to another user in a folder anyone can write to (sticky); it "
                        "is not followed"};
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(candidate.c_str(), target.data(), target.size());
        if (n < 0) return Failure::FromErrno(kCannotWrite, path);
        target.resize(static_cast<std::size_t>(n));
        if (!target.empty() && target[0] == '/') current.clear();
        PushComponents(target, components);
    }
    resolved = current.empty() ? "/" : current;
    return {};
}

Failure FileReplacement::Open(const std::string& path) {
    Discard();
    path_ = path;
    std::string resolved;
    if (Failure refused = ResolveOutputPath(path, resolved)) return refused;
    struct stat existing {};
    const bool exists = ::stat(resolved.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        fd_ = ::open(resolved.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        return fd_ < 0 ? Failed() : Failure{};
    }
    folder_ = resolved.substr(0, resolved.rfind('/') + 1);
    fd_ = OpenTemporary(folder_, temp_);
    if (fd_ < 0) return Failed();
    target_ = resolved;
    // Keep the permissions of a file being replaced; new files get 0666 less the umask.
    if (exists) {
        ::fchmod(fd_, existing.st_mode & 07777);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd_, 0666 & ~mask);
    }
    return {};
}

Failure FileReplacement::Commit() {
    if (fd_ < 0) return {kCannotWrite, path_, "not open"};
    // The rename makes the replacement all-or-nothing for every reader; the content on the
    // disk before it, and the folder's new entry after it, make it so after a power loss too:
    // the old file or the new one, whole.
    Failure failed;
    if (!target_.empty() && ::fsync(fd_) != 0) failed = Failed();
    if (!failed && !target_.empty() && temp_.empty() && !NameOpenFile(fd_, folder_, temp_)) {
        failed = Failed();
    }
    if (::close(fd_) != 0 && !failed) failed = Failed();
    fd_ = -1;
    if (!failed && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) {
        failed = Failed();
    }
    if (!failed) temp_.clear();
    if (!failed && !target_.empty()) failed = SyncFolder();
    Discard();
    return failed;
}

Failure FileReplacement::SyncFolder() const {
    const int folder = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return Failed();
    // A file system that cannot sync a folder (EINVAL) keeps its entries by its own rules.
    const bool synced = ::fsync(folder) == 0 || errno == EINVAL;
    const Failure failed = synced ? Failure{} : Failed();
    ::close(folder);
    return failed;
}

void FileReplacement::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
    target_.clear();
    folder_.clear();
}

}  // namespace kx
