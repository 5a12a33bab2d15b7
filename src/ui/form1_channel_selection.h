#pragma once
// Which channels are charted together when a channel is selected with Shift or the right
// mouse button held.

#include <vector>

namespace kx {

// The group of `channel` in series order (two or three channels), or empty when the channel
// belongs to no group.
std::vector<int> ChartGroup(int channel);

}  // namespace kx
