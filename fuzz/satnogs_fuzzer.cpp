// The SatNOGS reader as the program runs it: the file's line ends are normalised in place,
// then the file is read. Neither may crash, and the rewrite must turn exactly the LF of an
// LF-only file into CR LF.

#include <fstream>

#include "fuzz_support.h"
#include "sources/file_io.h"
#include "sources/satnogs_reader.h"

namespace {

std::string WithCrLf(std::string_view content) {
    std::string normalised;
    for (char c : content) {
        if (c == '\n') normalised += '\r';
        normalised += c;
    }
    return normalised;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kx::fuzz::ScratchFolder folder;
    const std::string path = folder.File("export.csv");
    const std::string_view content = kx::fuzz::AsText(data, size);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), content.size());

    if (!kx::NormaliseLineEnds(path).empty()) __builtin_trap();
    const bool lfOnly = content.find("\r\n") == std::string_view::npos &&
                        content.find('\n') != std::string_view::npos;
    const std::string expected = lfOnly ? WithCrLf(content) : std::string(content);
    if (kx::ReadWholeFile(path) != expected) __builtin_trap();

    kx::Session& session = kx::fuzz::EmptySession();
    kx::WindowPort port;
    kx::LoadSatnogsCsv(session, port, path);
    return 0;
}
