#pragma once
// Cuts a KISS byte stream (such as a TCP connection) into frames. A frame may arrive split
// over several reads, and one read may hold several frames.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

class KissStreamDeframer {
public:
    // A frame that grows this large without a closing FEND is dropped, so a server that never
    // sends one cannot make the buffer grow without end.
    static constexpr std::size_t kMaxPartialFrame = 64 * 1024;

    // Takes the next bytes of the stream and returns the frames they complete, in order: the
    // bytes between two FENDs as received (still escaped, command byte included, FENDs left
    // out). Empty frames are skipped and bytes before the first FEND are dropped; the bytes
    // after the last FEND wait for the next call.
    std::vector<std::string> Feed(std::string_view bytes);

    // Forgets everything received so far, as for a new connection.
    void Reset();

    // Bytes of the unfinished frame held for the next call.
    std::size_t PendingBytes() const { return partial_.size(); }

private:
    std::string partial_;
    bool insideFrame_ = false;  // a FEND has opened the frame in partial_
};

}  // namespace kx
