#pragma once
// The ground track as the map draws it: the fixes of the loaded records split into passes and
// antimeridian lines by the same splitter as the track files, each point with the value of
// the channel the map is coloured by.

#include <vector>

#include "decode/record_store.h"

namespace kx {

struct MapTrack {
    struct Point {
        double longitude;
        double latitude;
        double value;  // the coloured channel's value; a crossing point takes its line's last
        int record;    // from 1; 0 for a point added on the antimeridian
    };
    std::vector<Point> points;
    // Line i is points[lineStarts[i]] up to the next start (or the end); lines never join.
    std::vector<int> lineStarts;
    double minValue = 0;  // over the fixes
    double maxValue = 0;
    int fixes = 0;

    int LineEnd(std::size_t line) const {
        return line + 1 < lineStarts.size() ? lineStarts[line + 1]
                                            : static_cast<int>(points.size());
    }
};

// The track of records 1 to `store.RecordCount()`, coloured by `channel`.
MapTrack BuildMapTrack(const RecordStore& store, int channel);

}  // namespace kx
