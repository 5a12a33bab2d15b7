/*
 * Decides whether two paths name one file, and uses that to find output paths that clash with an
 * input or with another output. SameFile compares device and inode when both paths exist. When
 * neither exists it compares weakly canonical paths, falling back to plain string equality if
 * making either one canonical fails. OutputPathConflict skips "-" on both sides and returns the
 * first clash it finds.
 */
#include "util/same_file.h"

#include <sys/stat.h>

#include <filesystem>

#include "util/shown_path.h"

namespace kx {

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    const bool firstExists = ::stat(a.c_str(), &first) == 0;
    const bool secondExists = ::stat(b.c_str(), &second) == 0;
    if (firstExists && secondExists) {
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
    }
    // If one path exists and the other does not, they cannot be the same file.
    if (firstExists != secondExists) return false;
    std::error_code ec;
    const auto firstPath = std::filesystem::weakly_canonical(a, ec);
    if (ec) return a == b;
    const auto secondPath = std::filesystem::weakly_canonical(b, ec);
    return ec ? a == b : firstPath == secondPath;
}

std::string OutputPathConflict(const std::vector<std::string>& outputs,
                               const std::vector<std::string>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const std::string& output = outputs[i];
        if (output == "-") continue;
        for (const std::string& input : inputs) {
            if (input != "-" && SameFile(output, input)) {
                return ShownPath(output) + " is also an input";
            }
        }
        // Each output is compared only with the outputs before it, so each pair is checked once
        // and the message names the later of the two.
        for (std::size_t j = 0; j < i; ++j) {
            if (outputs[j] != "-" && SameFile(output, outputs[j])) {
                return ShownPath(output) + " is named by two outputs";
            }
        }
    }
    return {};
}

}  // namespace kx
