#include "ui/export_commands.h"

#include <QLabel>
#include <QLineEdit>

#include "export/csv_export.h"
#include "export/mag_export.h"
#include "export/tlm_report.h"
#include "ui/form1.h"

namespace kx {
namespace {

// Widget texts came from bytes through Latin-1; this turns them back into the same bytes.
std::string Latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

}  // namespace

RecordViewTexts RecordViewOnScreen(const Form1& form) {
    RecordViewTexts view;
    view.obcTimestampLine = Latin1Bytes(form.Label3->text());
    for (std::size_t i = 0; i < view.values.size(); ++i) {
        view.values[i] = Latin1Bytes(form.Text1[i]->text());
    }
    return view;
}

void WriteCsvFileCommand(Form1& form) {
    form.port().SetStatusText(WriteCsvFile(form.session()).statusText);
}

void WriteTlmFileCommand(Form1& form) {
    form.port().SetStatusText(WriteTlmFile(form.session(), RecordViewOnScreen(form)).statusText);
}

void WriteMagFileCommand(Form1& form) {
    form.port().SetStatusText(WriteMagFile(form.session()).statusText);
}

}  // namespace kx
