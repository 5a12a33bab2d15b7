/*
 * Opens a shared library with dlopen at construction and looks up functions with dlsym when they
 * are asked for. Only the first error text is kept, taken from dlerror when it has one.
 */
#include "archive/shared_library.h"

#include <dlfcn.h>

#include <utility>

namespace kx {

namespace {

std::string LastError(const std::string& otherwise) {
    const char* reason = ::dlerror();
    return reason ? reason : otherwise;
}

}  // namespace

SharedLibrary::SharedLibrary(std::string soname)
    : soname_(std::move(soname)), handle_(::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) error_ = LastError("cannot load " + soname_);
}

void* SharedLibrary::Symbol(const char* name) {
    if (!handle_) return nullptr;
    void* symbol = ::dlsym(handle_, name);
    if (!symbol && error_.empty()) error_ = LastError(soname_ + " lacks " + name);
    return symbol;
}

}  // namespace kx
