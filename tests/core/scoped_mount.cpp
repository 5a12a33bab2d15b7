/*
 * Mounts a size-limited tmpfs or a read-only bind mount on a folder for one test, reporting a
 * kernel refusal through `whyNot` and an empty pointer instead of throwing. Each successful
 * factory returns a ScopedMount holding the folder's path, and its destructor detaches whatever is
 * mounted there, so the mount lasts as long as the pointer.
 */
#include "scoped_mount.h"

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace kx::test {

namespace {

// Reads errno directly, so it must be called right after the mount call that failed.
std::string Refused(const char* what) {
    return std::string("the kernel refused ") + what + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<ScopedMount> ScopedMount::MakeSmallTmpfs(const std::string& folder,
                                                         std::size_t bytes, std::string& whyNot) {
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
        whyNot = Refused("a tmpfs mount");
        return nullptr;
    }
    return std::make_unique<ScopedMount>(folder);
}

std::unique_ptr<ScopedMount> ScopedMount::MakeReadOnly(const std::string& folder,
                                                       std::string& whyNot) {
    if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        whyNot = Refused("a bind mount");
        return nullptr;
    }
    // Created before the remount so that, if the remount fails, destroying this pointer on return
    // detaches the bind mount again.
    auto mounted = std::make_unique<ScopedMount>(folder);
    if (::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        whyNot = Refused("a read-only remount");
        return nullptr;
    }
    return mounted;
}

// MNT_DETACH takes the mount out of the tree at once, even while something inside is still busy.
ScopedMount::~ScopedMount() {
    ::umount2(folder_.c_str(), MNT_DETACH);
}

}  // namespace kx::test
