/*
 * Shared command-line helpers. A usage error prints "program: message", a line end and the usage
 * text, and yields status 2. A standard-output write reports failure as a Failure. An option
 * argument is split at its first "=", so that ArgumentCursor::ValueOf takes either the inline
 * value or the next argument.
 */
#include "app/command_line.h"

#include <cerrno>
#include <cstring>
#include <ostream>

#include "config/version.h"

namespace kx {

int ReportUsageError(std::ostream& err, std::string_view program, const UsageError& error,
                     std::string_view usage) {
    err << program << ": " << error.message << "\n" << usage;
    return kUsageErrorStatus;
}

Failure WriteOut(std::ostream& out, std::string_view bytes) {
    // errno is cleared first so that a value left by an earlier call is not reported as this
    // write's reason. A stream that fails without setting errno gets "write failed".
    errno = 0;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (out) return {};
    return {"cannot write", "standard output", errno != 0 ? std::strerror(errno) : "write failed"};
}

bool IsHelpOption(std::string_view argument) {
    return argument == "--help" || argument == "-h";
}

bool IsVersionOption(std::string_view argument) {
    return argument == "--version";
}

std::string VersionText(std::string_view program) {
    return std::string(program) + " " + kProgramVersionText + "\n";
}

OptionArgument SplitOption(std::string_view argument) {
    const auto equals = argument.find('=');
    if (equals == std::string_view::npos) return {std::string(argument), std::nullopt};
    // Only the first "=" splits: "--a=b=c" is "--a" with value "b=c". "--csv=" has an empty value,
    // not a missing one, so ValueOf does not take the next argument.
    return {std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

std::string ArgumentCursor::ValueOf(const OptionArgument& option) {
    if (option.value) return *option.value;
    if (AtEnd()) throw UsageError{option.name + " needs a value"};
    return Next();
}

}  // namespace kx
