#pragma once
// The loading half of the two open commands: the window asks for the files, this loads them.

#include <string>
#include <vector>

#include "sources/frame_router.h"
#include "sources/kiss_log_reader.h"

namespace kx {

// Forgets the loaded records and empties the session log, as every open command does first.
void ResetForLoad(Session& session, FrameEvents& port);

// Replaces the selection list with `paths`, sorted ascending ignoring case.
void SetSelection(Session& session, std::vector<std::string> paths, ReaderKind chosenWith);

// Loads every path of the selection list with the reader of `reader`, in list order. No file
// is ever written. Fails with the file that could not be read ("cannot read <path>"); loading
// stops there, and where the events' ContinueLoad says so. When the store was full, the
// session log ends with how many telemetry frames were not decoded. `pass` is how KISS logs are
// read.
Failure LoadSelection(FrameRouter& router, ReaderKind reader,
                      KissLogPass pass = KissLogPass::CountFirst);

}  // namespace kx
