#pragma once
// libpq, loaded the first time a PostgreSQL archive is opened rather than with the program:
// the library and the TLS, Kerberos and LDAP libraries it pulls in take every run of
// kestralix-decode a few milliseconds to load, and most runs never talk to PostgreSQL.

#include <libpq-fe.h>

#include <string>

namespace kx {

// The libpq functions the PostgreSQL archive calls.
struct PqLibrary {
    decltype(&PQconnectdbParams) connectdbParams;
    decltype(&PQstatus) status;
    decltype(&PQsetNoticeProcessor) setNoticeProcessor;
    decltype(&PQfinish) finish;
    decltype(&PQreset) reset;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQexec) exec;
    decltype(&PQexecParams) execParams;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQresultErrorField) resultErrorField;
    decltype(&PQclear) clear;
    decltype(&PQputCopyData) putCopyData;
    decltype(&PQputCopyEnd) putCopyEnd;
    decltype(&PQgetResult) getResult;
    decltype(&PQcmdTuples) cmdTuples;
    decltype(&PQntuples) ntuples;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQgetlength) getlength;
    decltype(&PQgetisnull) getisnull;
};

// Loads libpq once and for the rest of the process. nullptr when it cannot be loaded, and
// then `error` says why.
const PqLibrary* LoadPqLibrary(std::string& error);

// The library loaded by LoadPqLibrary; only for code that holds a connection it made.
const PqLibrary& Pq();

}  // namespace kx
