// The KISS log reader over any bytes: it must never crash, read outside its input or store
// more records than there are frames.

#include <algorithm>

#include "fuzz_support.h"
#include "sources/kiss.h"
#include "sources/kiss_log_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content = kx::fuzz::AsText(data, size);
    kx::Session& session = kx::fuzz::EmptySession();
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    kx::LoadKissLogBytes(router, content);

    const auto fends = std::count(content.begin(), content.end(), kx::kFend);
    if (session.Store.RecordCount() > std::max<std::ptrdiff_t>(fends - 1, 0)) __builtin_trap();
    return 0;
}
