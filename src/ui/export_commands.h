#pragma once
// The "TLM File" menu commands: the CSV export, the TLM report of the record the counter names and
// the magnetometer file, each written beside the input file and reported in the status line.

#include <string>

#include "decode/session.h"
#include "export/tlm_report.h"

namespace kx {

class Form1;

// "Write CSV File", "Write TLM File", "Write Mag File".
void WriteCsvFileCommand(Form1& form);
void WriteTlmFileCommand(Form1& form);
void WriteMagFileCommand(Form1& form);

}  // namespace kx
