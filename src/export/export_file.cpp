#include "export/export_file.h"

#include "sources/file_io.h"

namespace kx {

std::string ExportPath(std::string_view inputPath, std::string_view suffix) {
    const auto slash = inputPath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = inputPath.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
    return std::string(inputPath.substr(0, hasExtension ? dot : inputPath.size())) +
           std::string(suffix);
}

ExportOutcome WriteExport(const std::string& path, const std::string& bytes) {
    const std::string error = WriteFileAtomically(path, bytes);
    if (!error.empty()) return {false, path, "cannot write " + path + ": " + error};
    return {true, path, path + " has been written"};
}

}  // namespace kx
