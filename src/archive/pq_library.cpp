#include "archive/pq_library.h"

#include <dlfcn.h>

namespace kx {

namespace {

// The name of the shared library that the headers' interface belongs to.
constexpr const char* kPqSoname = "libpq.so.5";

struct Loaded {
    PqLibrary functions{};
    std::string error;
};

template <typename Function>
bool Resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    return function != nullptr;
}

Loaded Load() {
    Loaded loaded;
    void* handle = ::dlopen(kPqSoname, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = ::dlerror();
        loaded.error = reason ? reason : std::string("cannot load ") + kPqSoname;
        return loaded;
    }
    PqLibrary& f = loaded.functions;
    const bool complete =
        Resolve(handle, "PQconnectdbParams", f.connectdbParams) &&
        Resolve(handle, "PQstatus", f.status) &&
        Resolve(handle, "PQsetNoticeProcessor", f.setNoticeProcessor) &&
        Resolve(handle, "PQfinish", f.finish) && Resolve(handle, "PQreset", f.reset) &&
        Resolve(handle, "PQerrorMessage", f.errorMessage) && Resolve(handle, "PQexec", f.exec) &&
        Resolve(handle, "PQexecParams", f.execParams) &&
        Resolve(handle, "PQresultStatus", f.resultStatus) &&
        Resolve(handle, "PQresultErrorField", f.resultErrorField) &&
        Resolve(handle, "PQclear", f.clear) && Resolve(handle, "PQputCopyData", f.putCopyData) &&
        Resolve(handle, "PQputCopyEnd", f.putCopyEnd) &&
        Resolve(handle, "PQgetResult", f.getResult) &&
        Resolve(handle, "PQcmdTuples", f.cmdTuples) && Resolve(handle, "PQntuples", f.ntuples) &&
        Resolve(handle, "PQgetvalue", f.getvalue) && Resolve(handle, "PQgetlength", f.getlength) &&
        Resolve(handle, "PQgetisnull", f.getisnull);
    if (!complete) {
        const char* reason = ::dlerror();
        loaded.error = reason ? reason : std::string(kPqSoname) + " lacks a function";
    }
    // Kept loaded: its functions are used until the process ends.
    return loaded;
}

const Loaded& Library() {
    static const Loaded loaded = Load();
    return loaded;
}

}  // namespace

const PqLibrary* LoadPqLibrary(std::string& error) {
    const Loaded& loaded = Library();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}

const PqLibrary& Pq() {
    return Library().functions;
}

}  // namespace kx
