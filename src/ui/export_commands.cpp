#include "ui/export_commands.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <functional>

#include "export/csv_export.h"
#include "export/mag_export.h"
#include "ui/form1.h"

namespace kx {
namespace {

// Widget texts came from bytes through Latin-1; this turns them back into the same bytes.
std::string Latin1Bytes(const QString& text) {
    return text.toLatin1().toStdString();
}

// Runs `write` unless the file named after the input with `suffix` is a loaded file.
void RunExport(Form1& form, const char* suffix, const std::function<ExportOutcome()>& write) {
    const Session& session = form.session();
    if (!session.CurrentInputPath.empty()) {
        const std::string path = ExportPath(session.CurrentInputPath, suffix);
        if (IsLoadedFile(session, path)) {
            form.port().SetStatusText(KeptLoadedFileText(path));
            return;
        }
    }
    form.port().SetStatusText(write().statusText);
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

bool IsLoadedFile(const Session& session, const std::string& path) {
    const std::vector<std::string>& loaded = session.SelectionList;
    return std::find(loaded.begin(), loaded.end(), path) != loaded.end();
}

std::string KeptLoadedFileText(const std::string& path) {
    return "cannot write " + path + ": it is a loaded input file";
}

void WriteCsvFileCommand(Form1& form) {
    RunExport(form, ".csv", [&form] { return WriteCsvFile(form.session()); });
}

void WriteTlmFileCommand(Form1& form) {
    RunExport(form, ".tlm",
              [&form] { return WriteTlmFile(form.session(), RecordViewOnScreen(form)); });
}

void WriteMagFileCommand(Form1& form) {
    RunExport(form, "_mag.csv", [&form] { return WriteMagFile(form.session()); });
}

}  // namespace kx
