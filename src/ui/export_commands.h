#pragma once
// The "TLM File" menu commands: the CSV export, the TLM report of the record on screen and the
// magnetometer file, each written beside the input file and reported in the status line.

#include <string>

#include "decode/session.h"
#include "export/tlm_report.h"

namespace kx {

class Form1;

// What the record view shows at this moment: Label3 and the 52 value boxes, as bytes.
RecordViewTexts RecordViewOnScreen(const Form1& form);

// "Write CSV File", "Write TLM File", "Write Mag File".
void WriteCsvFileCommand(Form1& form);
void WriteTlmFileCommand(Form1& form);
void WriteMagFileCommand(Form1& form);

}  // namespace kx
