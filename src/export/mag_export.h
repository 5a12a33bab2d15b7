#pragma once
// The magnetometer file: the three field components, field strength and direction.

#include <string>

#include "decode/session.h"
#include "export/export_file.h"

namespace kx {

// The direction in the x-y plane, in degrees from 0 up to 360. The conversion uses the
// constant 3.141592645 for pi, as the files written so far do. When x = y = 0 the direction of
// the previous record line is kept (`previous`).
double MagneticDirection(double x, double y, double previous);

inline constexpr const char* kMagFileHeader = "timestamp;mag_x;mag_y;mag_z;f;dir\r\n";

// One record line of the file. `dir` is the direction of the line before (0 before the first)
// and becomes this line's.
void AppendMagFileLine(std::string& text, const TelemetryRecord& record, double& dir,
                       const std::string& decimalSeparator);

// Header "timestamp;mag_x;mag_y;mag_z;f;dir", then one line per record 1..RecordCount().
std::string MagFileText(const RecordStore& store);

// "Write Mag File": beside the input file, named "<stem>_mag.csv".
ExportOutcome WriteMagFile(const Session& session);

}  // namespace kx
