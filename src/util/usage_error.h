#pragma once
// A mistake in a program's command line, found while reading it or later, when the files it
// names are read. The program's main reports it with its usage text.

#include <string>

namespace kx {

// `message` follows "<program>: ".
struct UsageError {
    std::string message;
};

}  // namespace kx
