/*
 * Builds the status text for a load that produced no records by looking at the first 4096 bytes of
 * each file. For the chosen reader, the first file that does not look like that kind of input
 * gives the text, with a hint to the other open command when it looks like the other kind. Files
 * that look right are skipped, and an empty text comes back when every file looks right.
 */
#include "ui/empty_load_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

namespace kx {
namespace {

constexpr char kFend = '\xC0';
// Enough of a file to tell the two kinds apart: a KISS log has a frame end early on, a
// SatNOGS CSV a first line "YYYY-MM-DD hh:mm:ss|HEX".
constexpr std::size_t kSniffBytes = 4096;

std::string Beginning(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes(kSniffBytes, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // gcount is what was actually read, so a short file gives fewer bytes and a file that cannot
    // be opened gives an empty string.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

bool LooksLikeKissLog(const std::string& bytes) {
    // A frame end byte anywhere in the sniffed bytes counts.
    return bytes.find(kFend) != std::string::npos;
}

bool LooksLikeSatnogsCsv(const std::string& bytes) {
    const std::string line = bytes.substr(0, bytes.find('\n'));
    const std::size_t bar = line.find('|');
    // The bar must follow the 19 characters of the date and time, and at least one character must
    // follow the bar.
    if (bar != 19 || line.size() < 21) return false;
    const auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // Trailing carriage returns are dropped: for a 25-character line ending in "\r", the last kept
    // index is 23, so the hex is characters 20 to 23.
    const std::string hex = line.substr(20, line.find_last_not_of("\r") - 19);
    return std::all_of(hex.begin(), hex.end(), isHex) && line[4] == '-' && line[13] == ':';
}

}  // namespace

std::string EmptyLoadText(const std::vector<std::string>& paths, ReaderKind chosen) {
    for (const std::string& path : paths) {
        const std::string bytes = Beginning(path);
        if (chosen == ReaderKind::KissLog) {
            if (LooksLikeKissLog(bytes)) continue;
            std::string text = "no KISS frames in " + path;
            if (LooksLikeSatnogsCsv(bytes)) {
                text += ": it looks like a SatNOGS CSV file; open it with File > Open SatNOGS CSV";
            }
            return text;
        }
        // Reached for every kind other than KissLog.
        if (LooksLikeSatnogsCsv(bytes)) continue;
        std::string text = "no SatNOGS frames in " + path;
        if (LooksLikeKissLog(bytes)) {
            text += ": it looks like a KISS log; open it with File > Open KISS File";
        }
        return text;
    }
    return {};
}

}  // namespace kx
