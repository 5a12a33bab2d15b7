/*
 * Writes a mode's usage page from the option table's text view, and reads the two things needed
 * before options are taken: the mode the arguments select and whether they ask for help. UsageText
 * puts each form's synopsis through FormLines, then the page's intro, the help lines of the first
 * form's options through OptionLines, then the outro. ChosenMode and AsksForHelp both stop at
 * "--", so words after it never select a mode or ask for help. NotTakenMessage words the error for
 * an option given in a mode that does not take it.
 */
#include "app/option_table.h"

namespace kx::option_table_detail {

namespace {

// Synopsis lines are filled up to this width; option lines put their help at this column.
constexpr std::size_t kSynopsisWidth = 88;
constexpr std::size_t kHelpColumn = 19;

// "[--csv PATH]", "[--all]".
std::string Bracketed(const OptionText& option) {
    std::string text = "[" + std::string(option.name);
    if (!option.value.empty()) text += " " + std::string(option.value);
    return text + "]";
}

// The synopsis of one form: its words filled into lines, continued under the first option.
std::string FormLines(std::string_view program, const UsageForm& form,
                      const std::vector<OptionText>& options, std::string_view selector,
                      bool first) {
    std::string line = (first ? "usage: " : "       ") + std::string(form.start);
    // Continuation lines start under the word after the program name: 7 is the width of "usage: ",
    // so "kestralix-decode" (16) gives 24 spaces.
    const std::string indent(7 + program.size() + 1, ' ');
    std::vector<std::string> words;
    for (const OptionText& option : options) {
        // The mode's own selector is skipped because form.start already names it, as in
        // "kestralix-decode --live HOST:PORT".
        if ((option.modes & form.mode) != 0 && option.name != selector) {
            words.push_back(Bracketed(option));
        }
    }
    if (!form.operands.empty()) words.emplace_back(form.operands);
    std::string text;
    for (const std::string& word : words) {
        // A word wraps when it would pass column 88, but only onto a new line of its own, so a
        // word wider than the width still goes on a line rather than leaving one empty.
        if (line.size() + 1 + word.size() > kSynopsisWidth && line.size() > indent.size()) {
            text += line + "\n";
            line = indent + word;
        } else {
            line += " " + word;
        }
    }
    return text + line + "\n";
}

// "  --csv PATH       the CSV export", its further help lines under the first.
std::string OptionLines(const OptionText& option) {
    std::string head = "  " + std::string(option.name);
    if (!option.value.empty()) head += " " + std::string(option.value);
    // Pads the head to column 19 when that leaves at least two spaces, e.g. "  --csv PATH" (12
    // chars) gets 7; a longer head gets just two and its first help line starts later.
    head += std::string(head.size() + 2 <= kHelpColumn ? kHelpColumn - head.size() : 2, ' ');
    std::string text;
    std::string_view help = option.help;
    // Each '\n'-separated piece of help becomes one line; a help text ending in '\n' thus gives a
    // last line of only indent.
    for (bool firstLine = true;; firstLine = false) {
        const std::size_t end = help.find('\n');
        text += (firstLine ? head : std::string(kHelpColumn, ' ')) +
                std::string(help.substr(0, end)) + "\n";
        if (end == std::string_view::npos) break;
        help.remove_prefix(end + 1);
    }
    return text;
}

std::string_view SelectorOf(std::span<const ModeEntry> modes, ModeSet mode) {
    for (const ModeEntry& entry : modes) {
        if (entry.mode == mode) return entry.selector;
    }
    // No entry with these bits yields an empty selector, which FormLines then compares against
    // every option name.
    return {};
}

}  // namespace

std::string UsageText(std::string_view program, const UsagePage& page,
                      const std::vector<OptionText>& options, std::span<const ModeEntry> modes) {
    std::string text;
    for (std::size_t i = 0; i < page.forms.size(); ++i) {
        text += FormLines(program, page.forms[i], options, SelectorOf(modes, page.forms[i].mode),
                          i == 0);
    }
    text += page.intro;
    // The options of the page's first form.
    const ModeSet shown = page.forms.empty() ? 0 : page.forms.front().mode;
    for (const OptionText& option : options) {
        if ((option.modes & shown) != 0 && !option.help.empty()) text += OptionLines(option);
    }
    return text + std::string(page.outro);
}

const ModeEntry& ChosenMode(std::span<const ModeEntry> modes,
                            const std::vector<std::string>& args) {
    for (const ModeEntry& mode : modes) {
        // Modes are tried in table order, so the first listed mode whose selector appears wins
        // even if another's comes earlier in args; the default mode is only the fallback.
        if (mode.selector.empty()) continue;
        for (const std::string& arg : args) {
            if (arg == "--") break;
            if (SplitOption(arg).name == mode.selector) return mode;
        }
    }
    // Requires a non-empty mode table.
    return modes.front();
}

bool AsksForHelp(const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        if (arg == "--") return false;
        if (IsHelpOption(arg)) return true;
    }
    return false;
}

std::string NotTakenMessage(const OptionText& option, const ModeEntry& mode,
                            std::span<const ModeEntry> modes, std::string_view because) {
    std::string message = std::string(option.name);
    // An option the default mode takes is blamed on the selector in use, "--csv is not used with
    // --live"; otherwise the selector modes that take it are joined with " or ".
    if (!mode.selector.empty() && (modes.front().mode & option.modes) != 0) {
        message += " is not used with " + std::string(mode.selector);
    } else {
        // Named by the modes that take it.
        std::string takers;
        for (const ModeEntry& other : modes) {
            if ((other.mode & option.modes) == 0 || other.selector.empty()) continue;
            takers += (takers.empty() ? "" : " or ") + std::string(other.selector);
        }
        message += " is used only with " + takers;
    }
    if (!because.empty()) message += "; " + std::string(because);
    return message;
}

}  // namespace kx::option_table_detail
