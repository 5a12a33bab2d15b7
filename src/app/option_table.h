#pragma once
// One table of options per program: each option's name, the name of its value, the modes that
// take it, its help line and what it does with its value. The same table reads the command
// line, writes the usage texts and is checked against the manual pages, so they cannot differ.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"

namespace kx {

// The modes of a program as bits (kestralix-decode: the default, --all, --live); an option
// lists the modes that take it.
using ModeSet = unsigned;

// What one option is and does. `Options` is the program's own options struct.
template <class Options>
struct OptionSpec {
    std::string_view name;   // "--csv"
    std::string_view value;  // the value's name in the usage texts ("PATH"); empty: a switch
    ModeSet modes;           // the modes that take it
    // Its lines in the usage text, '\n' between them; empty: not listed (its mode's text
    // tells of it).
    std::string_view help;
    // Stores `value` (empty for a switch) in the options; throws UsageError for a value it
    // cannot use.
    void (*take)(Options& options, const std::string& value);
    // Why a mode that does not take it has no use for it, after "<name> is not used with
    // <mode>; ". May be empty.
    std::string_view notTakenBecause = {};
};

// One line of a usage text's synopsis: the words that start it, then every option of `mode`
// (but the mode's own), then `operands`.
struct UsageForm {
    ModeSet mode;
    std::string_view start;     // "kestralix-decode --live HOST:PORT"
    std::string_view operands;  // "FILE..."; may be empty
};

// What --help prints in a mode: the synopsis, `intro`, the option lines, `outro`.
struct UsagePage {
    std::vector<UsageForm> forms;
    std::string_view intro;
    std::string_view outro;
};

struct ModeEntry {
    ModeSet mode;
    // The option that selects the mode when it is given before any "--", such as "--live";
    // empty for the default mode.
    std::string_view selector;
    // The usage error for an operand (a FILE); empty: operands are taken.
    std::string_view operandError;
    const UsagePage* usage;
};

// A program's options and modes; the first mode is the default one, the others are tried in
// their order (kestralix-decode: --live before --all).
template <class Options>
struct ProgramOptions {
    std::string_view program;  // "kestralix-decode"
    std::span<const OptionSpec<Options>> options;
    std::span<const ModeEntry> modes;
};

// What reading a command line gives.
template <class Options>
struct ReadCommandLine {
    Options options;
    std::vector<std::string> operands;
    std::string answer;  // what --help or --version print; empty for a run
    const ModeEntry* mode = nullptr;
};

namespace option_table_detail {

// The name and value name of an option, without its action, for the texts.
struct OptionText {
    std::string_view name;
    std::string_view value;
    ModeSet modes;
    std::string_view help;
};

std::string UsageText(std::string_view program, const UsagePage& page,
                      const std::vector<OptionText>& options, std::span<const ModeEntry> modes);
const ModeEntry& ChosenMode(std::span<const ModeEntry> modes, const std::vector<std::string>& args);
bool AsksForHelp(const std::vector<std::string>& args);
// "--for is used only with --live", "--csv is not used with --live; <because>".
std::string NotTakenMessage(const OptionText& option, const ModeEntry& mode,
                            std::span<const ModeEntry> modes, std::string_view because);

template <class Options>
std::vector<OptionText> Texts(const ProgramOptions<Options>& program) {
    std::vector<OptionText> texts;
    for (const auto& option : program.options) {
        texts.push_back({option.name, option.value, option.modes, option.help});
    }
    return texts;
}

}  // namespace option_table_detail

// The usage text of `mode` (a mode's bits).
template <class Options>
std::string UsageText(const ProgramOptions<Options>& program, ModeSet mode) {
    for (const ModeEntry& entry : program.modes) {
        if (entry.mode == mode) {
            return option_table_detail::UsageText(
                program.program, *entry.usage, option_table_detail::Texts(program), program.modes);
        }
    }
    return {};
}

// The mode of `args`: the first of the program's modes whose selector is given before any
// "--", else the default one.
template <class Options>
const ModeEntry& ModeOf(const ProgramOptions<Options>& program,
                        const std::vector<std::string>& args) {
    return option_table_detail::ChosenMode(program.modes, args);
}

// Reads `args` (without the program name). The mode is ModeOf(args); --help or -h anywhere before
// "--" answers with that mode's usage text, --version with the version. "--" ends the options.
// Throws UsageError.
template <class Options>
ReadCommandLine<Options> ReadArguments(const ProgramOptions<Options>& program,
                                       const std::vector<std::string>& args) {
    namespace detail = option_table_detail;
    ReadCommandLine<Options> read;
    read.mode = &ModeOf(program, args);
    if (detail::AsksForHelp(args)) {
        read.answer = UsageText(program, read.mode->mode);
        return read;
    }
    bool optionsEnded = false;
    ArgumentCursor cursor(args);
    while (!cursor.AtEnd()) {
        const std::string& arg = cursor.Next();
        if (optionsEnded || arg == "-" || arg.size() < 2 || arg[0] != '-') {
            if (!read.mode->operandError.empty())
                throw UsageError{std::string(read.mode->operandError)};
            read.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (IsVersionOption(arg)) {
            read.answer = VersionText(program.program);
            return read;
        }
        const OptionArgument given = SplitOption(arg);
        const OptionSpec<Options>* found = nullptr;
        for (const auto& option : program.options) {
            if (option.name == given.name) found = &option;
        }
        // A switch with "=value" is no option of ours.
        if (!found || (found->value.empty() && given.value)) {
            throw UsageError{"unknown option " + arg};
        }
        if ((found->modes & read.mode->mode) == 0) {
            throw UsageError{
                detail::NotTakenMessage({found->name, found->value, found->modes, found->help},
                                        *read.mode, program.modes, found->notTakenBecause)};
        }
        found->take(read.options, found->value.empty() ? std::string() : cursor.ValueOf(given));
    }
    return read;
}

}  // namespace kx
