/*
 * Reads each polygon shape of a shapefile through shapelib and turns each of its parts into a ring
 * of longitude and latitude points, dropping any Z or M values. A file that cannot be opened, or
 * that holds a type other than polygons, returns no rings and sets the error text.
 */
#include "track/coastlines.h"

#include <shapefil.h>

#include <memory>

namespace kx {

Coastlines ReadCoastlines(const std::string& path) {
    Coastlines coastlines;
    // The deleter closes the file on every return.
    const std::unique_ptr<SHPInfo, decltype(&SHPClose)> file(SHPOpen(path.c_str(), "rb"),
                                                             &SHPClose);
    if (!file) {
        coastlines.error = "cannot read the coastlines " + path;
        return coastlines;
    }
    int count = 0;
    int type = 0;
    SHPGetInfo(file.get(), &count, &type, nullptr, nullptr);
    if (type != SHPT_POLYGON && type != SHPT_POLYGONZ && type != SHPT_POLYGONM) {
        coastlines.error = path + " holds no polygons";
        return coastlines;
    }
    for (int i = 0; i < count; ++i) {
        // Each shape is freed at the end of its iteration; a shape that cannot be read is skipped.
        const std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)> shape(
            SHPReadObject(file.get(), i), &SHPDestroyObject);
        if (!shape) continue;
        for (int part = 0; part < shape->nParts; ++part) {
            const int begin = shape->panPartStart[part];
            // A part runs to the next part's start, the last one to the vertex count. With starts
            // {0, 5} and 12 vertices, the parts are [0, 5) and [5, 12).
            const int end =
                part + 1 < shape->nParts ? shape->panPartStart[part + 1] : shape->nVertices;
            // Parts with a negative start, an end past the vertex count or fewer than three
            // vertices are skipped.
            if (begin < 0 || end > shape->nVertices || end - begin < 3) continue;
            std::vector<GeoPoint>& ring = coastlines.rings.emplace_back();
            ring.reserve(static_cast<std::size_t>(end - begin));
            for (int v = begin; v < end; ++v) ring.push_back({shape->padfX[v], shape->padfY[v]});
        }
    }
    return coastlines;
}

}  // namespace kx
