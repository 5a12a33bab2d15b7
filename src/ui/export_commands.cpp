#include "ui/export_commands.h"

#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "ui/derived_panel.h"
#include "ui/form1.h"

namespace kx {
void WriteCsvFileCommand(Form1& form) {
    form.ShowStatus(WriteCsvFile(form.session()).StatusText());
}

void WriteTlmFileCommand(Form1& form) {
    // The record the counter names, read from the store: the report is what the headless
    // command writes for that record number, whatever the boxes were made to show.
    const int shown = form.RecordOnScreen();
    const RecordViewTexts view =
        shown > 0 ? ViewOfRecord(form.session().Store.At(shown), form.derivedPanel().List())
                  : RecordViewTexts{};
    form.ShowStatus(WriteTlmFile(form.session(), view).StatusText());
}

void WriteMagFileCommand(Form1& form) {
    form.ShowStatus(WriteMagFile(form.session()).StatusText());
}

}  // namespace kx
