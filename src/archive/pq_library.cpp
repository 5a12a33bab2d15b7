/*
 * Loads libpq at run time and resolves, once per process, the functions the archive calls. Load
 * fills a PqLibrary from the shared library. Library keeps the result in a function-local static,
 * so only the first caller loads it, and every later caller gets the same outcome, even a failure.
 * LoadPqLibrary reports that outcome, and Pq hands out the table.
 */
#include "archive/pq_library.h"

#include "archive/shared_library.h"

namespace kx {

namespace {

// The name of the shared library that the headers' interface belongs to.
constexpr const char* kPqSoname = "libpq.so.5";

struct Loaded {
    PqLibrary functions{};
    std::string error;
};

Loaded Load() {
    Loaded loaded;
    SharedLibrary library(kPqSoname);
    PqLibrary& f = loaded.functions;
    // The && chain stops at the first name that does not resolve, so the error describes that
    // name, and the later pointers keep their value-initialized state.
    const bool complete =
        library.Resolve("PQconnectdbParams", f.connectdbParams) &&
        library.Resolve("PQstatus", f.status) &&
        library.Resolve("PQsetNoticeProcessor", f.setNoticeProcessor) &&
        library.Resolve("PQfinish", f.finish) && library.Resolve("PQreset", f.reset) &&
        library.Resolve("PQerrorMessage", f.errorMessage) && library.Resolve("PQexec", f.exec) &&
        library.Resolve("PQexecParams", f.execParams) &&
        library.Resolve("PQresultStatus", f.resultStatus) &&
        library.Resolve("PQresultErrorField", f.resultErrorField) &&
        library.Resolve("PQclear", f.clear) && library.Resolve("PQputCopyData", f.putCopyData) &&
        library.Resolve("PQputCopyEnd", f.putCopyEnd) &&
        library.Resolve("PQgetResult", f.getResult) &&
        library.Resolve("PQcmdTuples", f.cmdTuples) && library.Resolve("PQntuples", f.ntuples) &&
        library.Resolve("PQgetvalue", f.getvalue) && library.Resolve("PQgetlength", f.getlength) &&
        library.Resolve("PQgetisnull", f.getisnull);
    if (!complete) loaded.error = library.Error();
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

// Returns the table without any check; its pointers are complete only when LoadPqLibrary returned
// non-null.
const PqLibrary& Pq() {
    return Library().functions;
}

}  // namespace kx
