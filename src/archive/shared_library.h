#pragma once
// A shared library opened when a run first needs it rather than with the program (libcurl,
// libpq): most runs never call it, and loading it and what it pulls in costs every start.
// The library stays loaded until the process ends, as its functions are kept.

#include <string>

namespace kx {

class SharedLibrary {
public:
    explicit SharedLibrary(std::string soname);

    // Sets `function` to the library's function `name`; false when the library could not be
    // opened or lacks it, and Error() then says why.
    template <typename Function>
    bool Resolve(const char* name, Function& function) {
        function = reinterpret_cast<Function>(Symbol(name));
        return function != nullptr;
    }

    // Why the library or one of its functions could not be had; empty while all went well.
    const std::string& Error() const { return error_; }

private:
    void* Symbol(const char* name);

    std::string soname_;
    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace kx
