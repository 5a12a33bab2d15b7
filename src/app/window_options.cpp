/*
 * Fills the window program's option table: no options of its own and a single default mode whose
 * page shows the synopsis "kestralix [FILE...]" and tells how files open and which folders are
 * used.
 */
#include "app/window_options.h"

namespace kx {

namespace {

const UsagePage kUsage{
    {{1, "kestralix", "[FILE...]"}},
    "\n"
    "The KESTRALIX telemetry decoder's window. .kss files named here open as \"Open KISS\n"
    "File\" would open them; when all are .csv, as \"Open SatNOGS CSV\".\n"
    "\n"
    "Folders: when a conf.ini lies beside the program, that folder holds the settings, the\n"
    "day's live log and the screenshots (a portable folder). Otherwise the settings are read\n"
    "from $XDG_CONFIG_HOME/kestralix/conf.ini (~/.config/kestralix/conf.ini), the live log\n"
    "goes to $XDG_DATA_HOME/kestralix/ (~/.local/share/kestralix/) and screenshots to the\n"
    "pictures folder; folders are made when first needed. \"Info\" shows the folders in use.\n"
    "\n"
    "--help shows this text, --version the version.\n",
    ""};

// Empty selector and operand error make this the default mode and let it take FILE operands.
const ModeEntry kModes[] = {{1, "", "", &kUsage}};

}  // namespace

const ProgramOptions<WindowOptions>& WindowProgramOptions() {
    // The option span is empty, so usage pages list no option lines.
    static const ProgramOptions<WindowOptions> program{"kestralix", {}, kModes};
    return program;
}

}  // namespace kx
