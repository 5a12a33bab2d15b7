// The SatNOGS reader as the program runs it, over an open file: it must not crash, must never
// write the file, and must read it the same way however its line ends are written. The file
// lives in memory (memfd), so that each input costs no file creation.

#include <sys/mman.h>
#include <unistd.h>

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

// One file in memory, rewritten for each input.
int MemoryFile() {
    static const int fd = ::memfd_create("export.csv", MFD_CLOEXEC);
    if (fd < 0) __builtin_trap();
    return fd;
}

void Write(std::string_view content) {
    if (::ftruncate(MemoryFile(), 0) != 0 || ::pwrite(MemoryFile(), content.data(), content.size(),
                                                      0) != static_cast<ssize_t>(content.size())) {
        __builtin_trap();
    }
}

std::string Content() {
    std::string content(static_cast<std::size_t>(::lseek(MemoryFile(), 0, SEEK_END)), '\0');
    if (::pread(MemoryFile(), content.data(), content.size(), 0) !=
        static_cast<ssize_t>(content.size())) {
        __builtin_trap();
    }
    return content;
}

// Reads the memory file as LoadSatnogsCsv reads a named one; the session log it leaves.
std::string Load(std::string& error) {
    kx::Session& session = kx::fuzz::EmptySession();
    kx::FrameEvents port;
    kx::FrameRouter router{session, port};
    kx::InputFile input = kx::InputFile::Adopt(::dup(MemoryFile()), "export.csv");
    error = kx::LoadSatnogsCsv(router, input).Text();
    return session.SessionLog;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view content = kx::fuzz::AsText(data, size);
    Write(content);
    std::string error;
    const std::string log = Load(error);
    if (!error.empty()) __builtin_trap();
    if (Content() != content) __builtin_trap();

    Write(WithLf(content));
    if (Load(error) != log) __builtin_trap();
    return 0;
}
