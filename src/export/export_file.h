#pragma once
// Names and writes the export files that sit beside the input file.

#include <string>
#include <string_view>

#include "decode/session.h"
#include "util/failure.h"
#include "util/file_io.h"

namespace kx {

// `inputPath` with the extension of its file name (from the name's last ".") replaced by
// `suffix`; the folder is kept, and a name without "." gets the suffix appended.
// "/data/2022-11-09_.kss" + "_mag.csv" -> "/data/2022-11-09__mag.csv".
std::string ExportPath(std::string_view inputPath, std::string_view suffix);

// What an export command did: the file it wrote, or why it could not.
struct ExportOutcome {
    std::string path;  // the file meant; empty without an input file
    Failure failure;   // empty: written

    bool Written() const { return !failure; }
    // What the status line shows: "<path> has been written", or the failure's text.
    std::string StatusText() const;
};

// The outcome of an export without an input file: "no input file".
ExportOutcome NoInputFile();

// Writes `bytes` atomically to `path`; fails as "cannot write <path>: <reason>".
ExportOutcome WriteExport(const std::string& path, const std::string& bytes);
// The same for content written piece by piece.
ExportOutcome WriteExport(const std::string& path, const ContentWriter& content);

// Whether `path` is one of the files the records were loaded from (the selection list). The
// exports and the screenshot never replace those: the CSV export of a SatNOGS file "pass.csv"
// would otherwise be written over the file itself.
bool IsLoadedFile(const Session& session, const std::string& path);

// The refusal to replace a loaded file: "cannot write <path>: it is a loaded input file".
Failure KeepLoadedFile(const std::string& path);

// WriteExport to `path`, unless `path` is a loaded file.
ExportOutcome WriteExportBesideInput(const Session& session, const std::string& path,
                                     const std::string& bytes);
ExportOutcome WriteExportBesideInput(const Session& session, const std::string& path,
                                     const ContentWriter& content);

}  // namespace kx
