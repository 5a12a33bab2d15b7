#pragma once
// A mistake in a program's command line, found while reading it or later, when the files it
// names are read. The program's main reports it with its usage text.

#include <exception>
#include <string>
#include <utility>

namespace kx {

// `message` follows "<program>: ".
struct UsageError : std::exception {
    explicit UsageError(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }

    std::string message;
};

}  // namespace kx
