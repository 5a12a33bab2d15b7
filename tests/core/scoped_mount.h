#pragma once
// Mounts made for one test and undone at its end: a small tmpfs that fills up like a full
// disk, and a read-only bind mount. Mounting needs privileges; Make* returns nothing and sets
// `whyNot` where the kernel refuses, so the test can skip with that reason.

#include <memory>
#include <string>

namespace kx::test {

class ScopedMount {
public:
    // A tmpfs of `bytes` on the existing folder `folder`.
    static std::unique_ptr<ScopedMount> MakeSmallTmpfs(const std::string& folder, std::size_t bytes,
                                                       std::string& whyNot);
    // `folder` mounted over itself, read-only.
    static std::unique_ptr<ScopedMount> MakeReadOnly(const std::string& folder,
                                                     std::string& whyNot);

    explicit ScopedMount(std::string folder) : folder_(std::move(folder)) {}
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

private:
    std::string folder_;
};

}  // namespace kx::test
