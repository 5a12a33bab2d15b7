// The SatNOGS reader as the program runs it, over an input of the fuzzer's bytes: it must not
// crash, and must read them the same way however their line ends are written. The input is
// read from memory, so that each run costs no system call.

#include "fuzz_support.h"
#include "sources/satnogs_reader.h"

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

// Reads `content` as LoadSatnogsCsv reads a file of that content; the session log it leaves.
std::string Load(std::string_view content, std::string& error) {
    kx::Session& session = kx::fuzz::EmptySession();
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    kx::InputFile input = kx::InputFile::OverBytes(content, "export.csv");
    error = kx::LoadSatnogsCsv(router, input).Text();
    return session.SessionLog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content = kx::fuzz::AsText(data, size);
    std::string error;
    const std::string log = Load(content, error);
    if (!error.empty()) __builtin_trap();
    if (Load(WithLf(content), error) != log) __builtin_trap();
    return 0;
}
