#include "sources/satnogs_reader.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "decode/field_readers.h"

namespace kx {

namespace {

constexpr std::size_t kTimeLength = 19;
constexpr std::size_t kHexStart = 20;  // character 21 of the line
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where a line stands in the file, its line end excluded.
struct LineSpan {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Whether the two spans of `input` hold the same bytes, compared a block at a time.
bool SameBytes(InputFile& input, LineSpan a, LineSpan b) {
    std::string left, right;
    for (std::uint64_t done = 0; done < a.length; done += kInputBlockSize) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(kInputBlockSize, a.length - done));
        if (!input.ReadExactly(a.offset + done, n, left) ||
            !input.ReadExactly(b.offset + done, n, right) || left != right) {
            return false;
        }
    }
    return true;
}

// Finds the lines of a file block by block: counts the line ends and keeps the place of every
// line that differs from the line above it. Only the place of each line is held, never its
// text; lines that look alike (same length and hash) are compared in the file.
class LineScanner {
public:
    explicit LineScanner(InputFile& input) : input_(input) {}

    void Feed(std::string_view block, std::uint64_t blockOffset) {
        std::size_t i = 0;
        if (blockOffset == 0 && block.starts_with(kByteOrderMark)) {
            i = kByteOrderMark.size();
            contentStart_ = lineStart_ = i;
        }
        for (; i < block.size(); ++i) {
            const char c = block[i];
            const std::uint64_t at = blockOffset + i;
            const bool lfOfCrLf = c == '\n' && afterCr_;
            afterCr_ = false;
            if (lfOfCrLf) {
                lineStart_ = at + 1;
            } else if (c == '\r' || c == '\n') {
                ++lineEnds_;
                Keep({lineStart_, at - lineStart_});
                afterCr_ = c == '\r';
                lineStart_ = at + 1;
            } else {
                hash_ = (hash_ ^ static_cast<unsigned char>(c)) * kFnvPrime;
            }
        }
    }

    // Ends the scan of a file of `size` bytes; a last line without line end is a line too.
    void End(std::uint64_t size) {
        if (size == contentStart_) {
            lineEnds_ = -1;
            return;
        }
        if (lineStart_ < size) Keep({lineStart_, size - lineStart_});
    }

    long LineEnds() const { return lineEnds_; }
    const std::vector<LineSpan>& Kept() const { return kept_; }

private:
    static constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
    static constexpr std::uint64_t kFnvPrime = 1099511628211ull;

    void Keep(LineSpan line) {
        const bool repeated = !kept_.empty() && line.length == previous_.length &&
                              hash_ == previousHash_ && SameBytes(input_, previous_, line);
        if (!repeated) kept_.push_back(line);
        previous_ = line;
        previousHash_ = hash_;
        hash_ = kFnvOffset;
    }

    InputFile& input_;
    long lineEnds_ = 0;
    std::uint64_t contentStart_ = 0;
    std::uint64_t lineStart_ = 0;
    bool afterCr_ = false;
    std::uint64_t hash_ = kFnvOffset;
    LineSpan previous_;
    std::uint64_t previousHash_ = 0;
    std::vector<LineSpan> kept_;
};

// Hands out lines from the bottom of the file up, reading the file backwards a block at a
// time.
class BackwardLineReader {
public:
    explicit BackwardLineReader(InputFile& input) : input_(input) {}

    // The line's text; false when the file can no longer be read there.
    bool Read(LineSpan line, std::string_view& text) {
        const std::uint64_t end = line.offset + line.length;
        if (line.offset < cacheStart_ || end > cacheStart_ + cache_.size()) {
            const std::uint64_t start =
                std::min(line.offset, end > kInputBlockSize ? end - kInputBlockSize : 0);
            if (!input_.ReadExactly(start, static_cast<std::size_t>(end - start), cache_)) {
                return false;
            }
            cacheStart_ = start;
        }
        text = std::string_view(cache_).substr(static_cast<std::size_t>(line.offset - cacheStart_),
                                               static_cast<std::size_t>(line.length));
        return true;
    }

private:
    InputFile& input_;
    std::string cache_;
    std::uint64_t cacheStart_ = 0;
};

// Each byte's value as a hex digit, -1 for a byte that is none: a look-up instead of three
// comparisons, as every character of a frame's text is read.
constexpr std::array<std::int8_t, 256> kHexDigits = [] {
    std::array<std::int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c) {
        digits[static_cast<std::size_t>(c)] =
            static_cast<std::int8_t>(c >= '0' && c <= '9'   ? c - '0'
                                     : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                     : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                            : -1);
    }
    return digits;
}();

int HexDigit(char c) {
    return kHexDigits[static_cast<unsigned char>(c)];
}

void DecodeLine(FrameRouter& router, std::string_view line) {
    RouteSatnogsFrame(router, line.substr(0, kTimeLength),
                      line.size() > kHexStart ? line.substr(kHexStart) : "");
}

}  // namespace

std::string FrameFromHex(std::string_view hex) {
    std::string frame(hex.size() / 2, '\0');
    // A pair is read as HexTextToNumber reads it: the value of its leading hex digits, so a
    // pair without a digit in front ("0x" and "&h" among them) is 0.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = high < 0 ? -1 : HexDigit(hex[i + 1]);
        frame[i / 2] = static_cast<char>(high < 0 ? 0 : low < 0 ? high : high * 16 + low);
    }
    if (hex.size() % 2 != 0) {
        frame.push_back(static_cast<char>(HexTextToNumber(hex.substr(hex.size() - 1))));
    }
    return frame;
}

void RouteSatnogsFrame(FrameRouter& router, std::string_view time, std::string_view hex,
                       std::string_view station) {
    const std::string bytes = FrameFromHex(hex);
    router.Route({.bytes = bytes, .rxTimestamp = time, .hexText = hex, .station = station});
}

Failure LoadSatnogsCsv(FrameRouter& router, const std::string& path) {
    InputFile input = InputFile::Open(path);
    return LoadSatnogsCsv(router, input);
}

Failure LoadSatnogsCsv(FrameRouter& router, InputFile& input) {
    if (input.Failed()) return input.Error();
    Session& session = router.session();
    FrameEvents& port = router.events();
    port.OnLoadBusy(true);
    port.OnLoadProgressShown();
    AppendSessionLog(session, port, "file: " + input.Name() + "\r\n");

    LineScanner scanner(input);
    std::uint64_t size = 0;
    if (input.MakeSeekable()) {
        for (std::string_view block = input.ReadNext(); !block.empty(); block = input.ReadNext()) {
            scanner.Feed(block, size);
            size += block.size();
        }
    }
    if (input.Failed()) {
        port.OnLoadFinished();
        return input.Error();
    }
    scanner.End(size);

    const std::vector<LineSpan>& kept = scanner.Kept();
    const int keptCount = static_cast<int>(kept.size());
    AppendSessionLog(session, port,
                     "records from SatNOGS: " + std::to_string(scanner.LineEnds()) + "\r\n");
    AppendSessionLog(session, port,
                     "after removing duplicates: " + std::to_string(keptCount) + "\r\n\r\n");
    if (keptCount >= 1) port.OnLoadSteps(keptCount);

    BackwardLineReader lines(input);
    for (int k = keptCount; k >= 1; --k) {
        port.OnLoadStep(k);
        if (!port.ContinueLoad()) break;
        std::string_view line;
        if (!lines.Read(kept[static_cast<std::size_t>(k - 1)], line)) break;
        DecodeLine(router, line);
    }
    port.OnLoadFinished();
    return input.Error();
}

}  // namespace kx
