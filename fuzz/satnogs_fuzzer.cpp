// The SatNOGS reader as the program runs it, over a file: it must not crash, must never
// write the file, and must read it the same way however its line ends are written.

#include <fstream>

#include "fuzz_support.h"
#include "sources/satnogs_reader.h"
#include "util/file_io.h"

namespace {

// The content with every CR LF, CR and LF written as LF.
std::string WithLf(std::string_view content) {
    std::string lf;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r') {
            lf += '\n';
            if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            lf += content[i];
        }
    }
    return lf;
}

void Write(const std::string& path, std::string_view content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(content.data(), content.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const kx::fuzz::ScratchFolder folder;
    const std::string path = folder.File("export.csv");
    const std::string_view content = kx::fuzz::AsText(data, size);
    Write(path, content);

    kx::Session& session = kx::fuzz::EmptySession();
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    if (!kx::LoadSatnogsCsv(router, path).empty()) __builtin_trap();
    if (kx::ReadWholeFile(path) != std::string(content)) __builtin_trap();
    const std::string log = session.SessionLog;

    Write(path, WithLf(content));
    kx::Session& again = kx::fuzz::EmptySession();
    kx::FrameRouter againRouter{again, port};
    kx::LoadSatnogsCsv(againRouter, path);
    if (again.SessionLog != log) __builtin_trap();
    return 0;
}
