#pragma once
// Command-line reading shared by the programs: options with values ("--csv PATH" or
// "--csv=PATH"), --help and --version, what a usage error prints, and writing to standard
// output.

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/failure.h"
#include "util/usage_error.h"

namespace kx {

// The exit status of a usage error.
inline constexpr int kUsageErrorStatus = 2;

// Writes "<program>: <message>", a line end and `usage` to `err`. Returns kUsageErrorStatus.
int ReportUsageError(std::ostream& err, std::string_view program, const UsageError& error,
                     std::string_view usage);

// Writes `bytes` to `out`, standard output, and flushes it; fails as "cannot write standard
// output: <reason>" (a full disk, a closed pipe).
Failure WriteOut(std::ostream& out, std::string_view bytes);

bool IsHelpOption(std::string_view argument);
bool IsVersionOption(std::string_view argument);

// What --version prints: "<program> Version 1.1    (09 Nov 2022)" and a line end.
std::string VersionText(std::string_view program);

// An option split at the first "=" of its argument: "--csv=out.csv" is "--csv" with the value
// "out.csv"; "--csv" alone has no value yet (it is the next argument).
struct OptionArgument {
    std::string name;
    std::optional<std::string> value;
};
OptionArgument SplitOption(std::string_view argument);

// Hands out the arguments (without the program name) one at a time.
class ArgumentCursor {
public:
    explicit ArgumentCursor(const std::vector<std::string>& args) : args_(args) {}

    bool AtEnd() const { return next_ >= args_.size(); }
    // The next argument, whole.
    const std::string& Next() { return args_.at(next_++); }
    // The value of `option`: the text after its "=", else the next argument, whatever it is.
    // Throws UsageError "<name> needs a value" when no argument is left.
    std::string ValueOf(const OptionArgument& option);

private:
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
};

}  // namespace kx
