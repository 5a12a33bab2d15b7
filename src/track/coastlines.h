#pragma once
// The world's land outlines for the map, read from a shapefile of polygons in degrees. The
// default is the coarse GSHHS shoreline (level 1: land against sea) that Debian's
// python-cartopy-data ships; it is already cut at the antimeridian.

#include <string>
#include <vector>

namespace kx {

inline constexpr const char* kCoastlineFile =
    "/usr/share/cartopy/data/shapefiles/gshhs/c/GSHHS_c_L1.shp";

struct GeoPoint {
    double longitude;
    double latitude;
};

struct Coastlines {
    std::vector<std::vector<GeoPoint>> rings;  // each a closed outline of land
    std::string error;                         // why nothing could be read, or empty
};

// The polygons of the shapefile at `path` (its .shx beside it).
Coastlines ReadCoastlines(const std::string& path = kCoastlineFile);

}  // namespace kx
