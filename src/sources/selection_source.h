#pragma once
// The files a run reads, KISS logs or SatNOGS exports, as the window's open commands read
// them: sorted as the window sorts them, one after the other.

#include <string>
#include <vector>

#include "sources/frame_source.h"
#include "sources/open_files.h"

namespace kx {

class SelectionSource : public FrameSource {
public:
    SelectionSource(std::vector<std::string> files, ReaderKind reader)
        : files_(std::move(files)), reader_(reader) {}

    // The files become the session's selection.
    Failure Prepare(Session& session) override;
    // From the files' sizes: a telemetry frame takes more than 100 bytes of a KISS log or
    // SatNOGS export. Standard input counts none.
    std::size_t ExpectedFrames() const override;
    // "a.kss, b.kss".
    std::string Names() const override;
    // Reads every file to its end; a file that cannot be read ends the run.
    Failure Feed(FrameRouter& router, SourceRun& run) override;

private:
    std::vector<std::string> files_;
    ReaderKind reader_;
};

}  // namespace kx
