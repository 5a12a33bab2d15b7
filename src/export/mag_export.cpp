/*
 * Writes the magnetometer export: for each record its reception time, the X, Y and Z channels,
 * their vector magnitude and a direction in degrees, each after ";". The direction is carried from
 * record to record, because a record with X and Y both 0 repeats the last one.
 */
#include "export/mag_export.h"

#include <cmath>

#include "decode/channel_table.h"
#include "decode/number_text.h"
#include "util/csv_field.h"

namespace kx {

namespace {
constexpr double kPiAsWritten = 3.141592645;
}  // namespace

double MagneticDirection(double x, double y, double previous) {
    // Example: x = 1, y = 1 gives about 45; a y below 0 adds 180, so x = -1, y = -1 gives about
    // 225.
    if (y > 0) return 90 - (std::atan(x / y) * 180) / kPiAsWritten;
    if (y < 0) return 270 - (std::atan(x / y) * 180) / kPiAsWritten;
    if (x < 0) return 180;
    if (x > 0) return 0;
    return previous;
}

void AppendMagFileLine(std::string& text, const TelemetryRecord& record, double& dir,
                       const std::string& decimalSeparator) {
    const double x = record.ChannelValues[kMagnXChannel];
    const double y = record.ChannelValues[kMagnYChannel];
    const double z = record.ChannelValues[kMagnZChannel];
    const double f = std::sqrt(x * x + y * y + z * z);
    dir = MagneticDirection(x, y, dir);
    AppendCsvField(text, record.RxTimestamp);
    for (double value : {x, y, z, f, dir}) {
        text += ';';
        AppendDefaultNumberText(text, value, decimalSeparator);
    }
    text += "\r\n";
}

std::string MagFileText(const RecordStore& store) {
    std::string text = kMagFileHeader;
    const std::string& separator = UserDecimalSeparator();
    // Starts at 0, so leading records with X and Y both 0 get direction 0.
    double dir = 0;
    for (int n = 1; n <= store.RecordCount(); ++n)
        AppendMagFileLine(text, store.At(n), dir, separator);
    return text;
}

ExportOutcome WriteMagFile(const Session& session) {
    if (session.CurrentInputPath.empty()) return NoInputFile();
    return WriteExportBesideInput(session, ExportPath(session.CurrentInputPath, "_mag.csv"),
                                  MagFileText(session.Store));
}

}  // namespace kx
