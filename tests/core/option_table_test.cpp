// The option tables: what --help answers in each mode, what a mode says of an option it does not
// take, and the manual pages' option lists, which must list the tables' options in their order.

#include "app/option_table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/decode_options.h"
#include "app/headless_command.h"
#include "app/kiss_server_options.h"
#include "app/window_options.h"

namespace kx {
namespace {

using Args = std::vector<std::string>;

struct Finished {
    int status;
    std::string out;
    std::string err;
};

Finished Decode(const Args& args) {
    std::ostringstream out, err;
    const int status = RunDecodeCommand(args, out, err);
    return {status, out.str(), err.str()};
}

// Each case puts --help or -h somewhere among other words, even after an unknown option or in the
// place of --csv's value. It expects status 0, nothing on standard error, and on standard output
// the usage of the mode the other words pick: a --live before or after the help option, or given
// as --live=h:1, picks the live usage.
TEST(OptionTable, HelpAnywhereAnswersWithTheModesUsage) {
    const std::string files = UsageText(DecodeProgramOptions(), kDecodeFiles);
    const std::string live = UsageText(DecodeProgramOptions(), kDecodeLive);
    // `usage` refers to `files` or `live`, which are declared above and outlive the loop that
    // reads them.
    const struct {
        Args args;
        const std::string& usage;
    } cases[] = {
        {{"--help"}, files},
        {{"-h"}, files},
        {{"--all", "--help"}, files},
        {{"--bogus", "--help"}, files},
        {{"--csv", "--help", "x.kss"}, files},  // not the value of --csv
        {{"--record", "x", "-h"}, files},
        {{"--help", "--live"}, live},
        {{"--live", "--help"}, live},
        {{"--live", "127.0.0.1:8001", "--csv", "x", "-h"}, live},
        {{"--for", "x", "--live=h:1", "--help"}, live},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Finished run = Decode(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.usage);
        EXPECT_EQ(run.err, "");
    }
    // The files usage opens with its own synopsis and carries the live form as a second line
    // indented under it, while the live usage opens with the live form.
    EXPECT_TRUE(files.starts_with("usage: kestralix-decode [--csv PATH]")) << files;
    EXPECT_NE(files.find("\n       kestralix-decode --live HOST:PORT [--for SECONDS]"),
              std::string::npos)
        << files;
    EXPECT_TRUE(live.starts_with("usage: kestralix-decode --live HOST:PORT [--for SECONDS]"))
        << live;
    // Every option of a mode has its line in that mode's text, and no other.
    for (const auto& option : DecodeProgramOptions().options) {
        // A line opens after a newline and two spaces and ends with a space after the name, so a
        // name does not match the start of a longer name. The check runs both ways: the line is
        // present exactly when the option's mode bits include that mode.
        const std::string line = "\n  " + std::string(option.name) + " ";
        EXPECT_EQ(files.find(line) != std::string::npos, (option.modes & kDecodeFiles) != 0)
            << option.name;
        EXPECT_EQ(live.find(line) != std::string::npos, (option.modes & kDecodeLive) != 0)
            << option.name;
    }
}

// Each case gives an option or a FILE that the mode in force does not take, or an unknown option.
// The run must end with status 2, nothing on standard output, and standard error holding the
// program name, the message and then that mode's usage. For example, "--for 3 pass.kss" has no
// --live, so the files usage follows the message; "--all=1" is refused whole rather than read as
// --all.
TEST(OptionTable, AnOptionAModeDoesNotTakeIsNamed) {
    const struct {
        Args args;
        std::string message;
        ModeSet usage;
    } cases[] = {
        {{"--csv", "x", "--live", "127.0.0.1:8001"},
         "--csv is not used with --live; the lines go to standard output",
         kDecodeLive},
        {{"--live", "127.0.0.1:8001", "--all"},
         "--all is not used with --live; every frame is handled as it comes",
         kDecodeLive},
        {{"--live", "127.0.0.1:8001", "--tlm", "-"}, "--tlm is not used with --live", kDecodeLive},
        {{"--for", "3", "pass.kss"}, "--for is used only with --live", kDecodeFiles},
        {{"--all", "--reconnect", "pass.kss"},
         "--reconnect is used only with --live",
         kDecodeFiles},
        {{"--live", "127.0.0.1:8001", "pass.kss"}, "no FILE can be given with --live", kDecodeLive},
        {{"--live", "127.0.0.1:8001", "--bogus"}, "unknown option --bogus", kDecodeLive},
        {{"--all=1", "pass.kss"}, "unknown option --all=1", kDecodeFiles},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Finished run = Decode(c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kestralix-decode: " + c.message + "\n" +
                               UsageText(DecodeProgramOptions(), c.usage));
    }
}

// A manual page's option names: those of each synopsis form (split at ".br"), and the heads of
// its OPTIONS entries ("--csv PATH"), without roff's escapes and quotes.
struct ManualOptions {
    // One list per synopsis form, in page order: the SYNOPSIS heading opens the first list and
    // each ".br" opens the next.
    std::vector<std::vector<std::string>> forms;
    std::vector<std::string> entries;
};

// Drops the backslash of each "\-", every double quote, and one space of each pair until no two
// spaces remain. For example, `\-h ", " \-\-help` becomes `-h ,  --help` and then `-h , --help`.
std::string Unescaped(std::string text) {
    for (std::size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    for (std::size_t at; (at = text.find('"')) != std::string::npos;) text.erase(at, 1);
    for (std::size_t at; (at = text.find("  ")) != std::string::npos;) text.erase(at, 1);
    return text;
}

// A page that cannot be opened fails the test and gives empty lists. Lines before the first ".SH"
// heading belong to no section and are skipped.
ManualOptions ReadManual(const std::string& page) {
    std::ifstream file(std::string(KX_MAN_DIR) + "/" + page + ".1.in");
    EXPECT_TRUE(file) << page;
    ManualOptions manual;
    std::string section, line;
    bool entryHead = false;
    while (std::getline(file, line)) {
        if (line.starts_with(".SH ")) {
            section = line.substr(4);
            if (section == "SYNOPSIS") manual.forms.emplace_back();
            continue;
        }
        if (section == "SYNOPSIS") {
            if (line == ".br") manual.forms.emplace_back();
            // Only bracketed options are taken: substr(6) drops ".RB [ " and the closing " ]" is
            // cut. Words written without brackets, such as a mode's selector, are not listed.
            if (line.starts_with(".RB [ \\-\\-")) {
                std::string name = Unescaped(line.substr(6));
                if (name.ends_with(" ]")) name.resize(name.size() - 2);
                manual.forms.back().push_back(name);
            }
        } else if (section == "OPTIONS") {
            // `entryHead` is true only on the line right after ".TP". So only an entry's first
            // line gives a head, and only if it starts with ".B"; the head is the text after its
            // first space.
            if (entryHead && line.starts_with(".B")) {
                manual.entries.push_back(Unescaped(line.substr(line.find(' ') + 1)));
            }
            entryHead = line == ".TP";
        }
    }
    return manual;
}

// For each mode in `forms`, the expected synopsis lists the table's options of that mode in table
// order, leaving out the mode's selector. The expected OPTIONS entries are every option in table
// order with its value name, then the help and version entries.
template <class Options>
void ExpectManualListsTheTable(const std::string& page, const ProgramOptions<Options>& program,
                               const std::vector<ModeSet>& forms) {
    SCOPED_TRACE(page);
    const ManualOptions manual = ReadManual(page);
    std::vector<std::vector<std::string>> expectedForms;
    for (const ModeSet mode : forms) {
        std::string selector;
        // When no ModeEntry has this mode, `selector` stays empty and no option is left out. When
        // several have it, the last one wins.
        for (const ModeEntry& entry : program.modes) {
            if (entry.mode == mode) selector = entry.selector;
        }
        auto& names = expectedForms.emplace_back();
        for (const auto& option : program.options) {
            if ((option.modes & mode) != 0 && option.name != selector) {
                names.emplace_back(option.name);
            }
        }
    }
    EXPECT_EQ(manual.forms, expectedForms);
    std::vector<std::string> entries;
    for (const auto& option : program.options) {
        // An option "--csv" with value "PATH" gives "--csv PATH"; an option with an empty value
        // gives just its name.
        entries.push_back(std::string(option.name) +
                          (option.value.empty() ? "" : " " + std::string(option.value)));
    }
    entries.insert(entries.end(), {"-h , --help", "--version"});
    EXPECT_EQ(manual.entries, entries);
}

TEST(OptionTable, ManualPagesListTheTablesOptions) {
    ExpectManualListsTheTable("kestralix-decode", DecodeProgramOptions(),
                              {kDecodeFiles, kDecodeLive});
    // Programs with one mode pass mode 1. The window's page has two forms, and both are compared
    // with mode 1's options.
    ExpectManualListsTheTable("kestralix-kiss-server", KissServerProgramOptions(), {1});
    // The second form of the window's page is "--help | --version".
    ExpectManualListsTheTable("kestralix", WindowProgramOptions(), {1, 1});
}

}  // namespace
}  // namespace kx
