#pragma once
// What the archives (SQLite, PostgreSQL) report after a run besides their failure: the rows
// they added, and what they changed in the database besides adding rows.

#include <string>
#include <vector>

#include "archive/record_sink.h"

namespace kx {

class DatabaseSink : public RecordSink {
public:
    // Records added by this run (records already in the table are not counted).
    virtual long Added() const = 0;
    // Alarm rows added by this run.
    virtual long AlarmsAdded() const = 0;
    // What the sink changed in the database besides adding rows, for the user.
    virtual const std::vector<std::string>& Notes() const = 0;
};

}  // namespace kx
