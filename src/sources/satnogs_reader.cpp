#include "sources/satnogs_reader.h"

#include <cerrno>
#include <cstring>

#include "decode/field_readers.h"
#include "sources/file_io.h"
#include "sources/frame_classifier.h"

namespace kx {

namespace {

constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kHexStart = 20;  // character 21 of the line

// Pieces between CR LF pairs. A file's lines are all pieces, less the last one when it is
// empty (the text after a final CR LF).
std::vector<std::string_view> SplitLines(std::string_view content, long& pairs) {
    std::vector<std::string_view> lines;
    pairs = -1;
    if (content.empty()) return lines;
    pairs = 0;
    std::size_t start = 0;
    for (;;) {
        const std::size_t crlf = content.find("\r\n", start);
        if (crlf == std::string_view::npos) break;
        ++pairs;
        lines.push_back(content.substr(start, crlf - start));
        start = crlf + 2;
    }
    if (start < content.size()) lines.push_back(content.substr(start));
    return lines;
}

std::string FrameFromHex(std::string_view hex) {
    std::string frame;
    frame.reserve((hex.size() + 1) / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        frame.push_back(static_cast<char>(HexTextToNumber(hex.substr(i, 2))));
    }
    return frame;
}

}  // namespace

std::string NormaliseLineEnds(const std::string& path) {
    errno = 0;
    const auto content = ReadWholeFile(path);
    if (!content) {
        return "cannot read " + path + ": " + (errno ? std::strerror(errno) : "read failed");
    }
    if (content->find("\r\n") != std::string::npos || content->find('\n') == std::string::npos) {
        return {};
    }
    std::string normalised;
    normalised.reserve(content->size() + content->size() / 16);
    for (char c : *content) {
        if (c == '\n') normalised += '\r';
        normalised += c;
    }
    const std::string error = WriteFileAtomically(path, normalised);
    return error.empty() ? error : "cannot rewrite " + path + " with CR LF line ends: " + error;
}

std::vector<std::string_view> RemoveRepeatedLines(const std::vector<std::string_view>& lines) {
    std::vector<std::string_view> kept;
    kept.reserve(lines.size());
    for (std::string_view line : lines) {
        if (kept.empty() || line != kept.back()) kept.push_back(line);
    }
    return kept;
}

void LoadSatnogsCsv(Session& session, WindowPort& port, const std::string& path) {
    port.SetBusyPointer(true);
    port.SetProgressVisible(true);
    AppendSessionLog(session, port, "file: " + path + "\r\n");
    port.YieldToEvents();
    const std::string content = ReadWholeFile(path).value_or(std::string());
    LoadSatnogsCsvBytes(session, port, content);
}

void LoadSatnogsCsvBytes(Session& session, WindowPort& port, std::string_view content) {
    long pairs = -1;
    const std::vector<std::string_view> kept = RemoveRepeatedLines(SplitLines(content, pairs));
    const int keptCount = static_cast<int>(kept.size());
    AppendSessionLog(session, port, "records from SatNOGS: " + std::to_string(pairs) + "\r\n");
    AppendSessionLog(session, port,
                     "after removing duplicates: " + std::to_string(keptCount) + "\r\n\r\n");
    if (keptCount >= 1) port.SetProgressMaximum(keptCount);

    for (int k = keptCount; k >= 1; --k) {
        port.SetProgressValue(k);
        port.YieldToEvents();
        const std::string_view line = kept[static_cast<std::size_t>(k - 1)];
        CurrentFrame& frame = session.Frame;
        frame.CurrentRxTimestamp = std::string(line.substr(0, kTimeLength));
        const std::string_view hex = line.size() > kHexStart ? line.substr(kHexStart) : "";
        frame.CurrentFrameHex = std::string(hex);
        const std::string bytes = FrameFromHex(hex);
        for (std::size_t j = 1; j <= bytes.size() && j < frame.FrameBuffer.size(); ++j) {
            frame.FrameBuffer[j] = static_cast<std::uint8_t>(bytes[j - 1]);
        }
        ClassifyFrame(session, port, bytes);
    }
    port.FinishLoad();
}

}  // namespace kx
