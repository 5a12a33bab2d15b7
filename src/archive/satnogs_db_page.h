#pragma once
// One page of SatNOGS DB's answer to a telemetry query: either an object {"next": URL|null,
// "previous": ..., "results": [...]} or a bare list of results with the next page in the Link
// header. Of each result only `frame`, `timestamp` and `observer` are kept.

#include <string>
#include <string_view>
#include <vector>

#include "sources/satnogs_db_frames.h"

namespace kx {

// The next page named by a Link header ("<URL>; rel=\"next\", <URL>; rel=\"prev\""), or empty.
std::string NextPageFromLink(std::string_view link);

// Reads one page: its frames are appended to `frames`, the next page's URL (from the body,
// else from `link`) goes to `next` (empty at the last page). Returns why the page cannot be
// read, or empty; then `frames` is as it was.
std::string ReadSatnogsDbPage(std::string_view body, std::string_view link,
                              std::vector<SatnogsDbFrame>& frames, std::string& next);

}  // namespace kx
