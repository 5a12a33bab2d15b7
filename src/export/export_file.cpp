/*
 * Builds export paths from the input path and writes export files, refusing any path that names a
 * file of the selection list. WriteExportBesideInput checks that first and only then hands the
 * content to WriteExport, which writes atomically and pairs the path with the outcome; the byte
 * overloads wrap their text in a writer that sends it in one call.
 */
#include "export/export_file.h"

#include <filesystem>

#include "util/file_io.h"

namespace kx {

std::string ExportPath(std::string_view inputPath, std::string_view suffix) {
    // Only "/" separates folders; a dot before the file name's start, as in "/data.v2/run", is not
    // an extension, so that path gives "/data.v2/run_mag.csv".
    const auto slash = inputPath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = inputPath.rfind('.');
    const bool hasExtension = dot != std::string_view::npos && dot >= nameStart;
    return std::string(inputPath.substr(0, hasExtension ? dot : inputPath.size())) +
           std::string(suffix);
}

ExportOutcome WriteExport(const std::string& path, const std::string& bytes) {
    return WriteExport(path, [&bytes](const WriteBytes& write) { return write(bytes); });
}

std::string ExportOutcome::StatusText() const {
    return failure ? failure.Text() : path + " has been written";
}

ExportOutcome NoInputFile() {
    return {{}, {"", "", "no input file"}};
}

ExportOutcome WriteExport(const std::string& path, const ContentWriter& content) {
    return {path, WriteFileAtomically(path, content)};
}

bool IsLoadedFile(const Session& session, const std::string& path) {
    for (const std::string& loaded : session.SelectionList) {
        std::error_code ec;
        // The error_code overload reports failure instead of throwing, so a path that does not
        // exist yet is compared by its text only.
        if (loaded == path || std::filesystem::equivalent(loaded, path, ec)) return true;
    }
    return false;
}

Failure KeepLoadedFile(const std::string& path) {
    return {"cannot write", path, "it is a loaded input file"};
}

ExportOutcome WriteExportBesideInput(const Session& session, const std::string& path,
                                     const std::string& bytes) {
    return WriteExportBesideInput(session, path,
                                  [&bytes](const WriteBytes& write) { return write(bytes); });
}

ExportOutcome WriteExportBesideInput(const Session& session, const std::string& path,
                                     const ContentWriter& content) {
    if (IsLoadedFile(session, path)) return {path, KeepLoadedFile(path)};
    return WriteExport(path, content);
}

}  // namespace kx
