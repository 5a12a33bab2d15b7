#pragma once
// How the code below the programs' mains reports that something could not be done: what it
// was, the file (database, server) it concerns, and the reason, in the system's words where
// the system gave them ("No space left on device"). A function that can fail returns a
// Failure, empty when all went well. Only a program's main puts its name in front when it
// prints one; the window shows the text as it is.

#include <string>

namespace kx {

struct Failure {
    std::string action;  // "cannot write"; may be empty when the reason says it all
    std::string path;    // the file or place, as given ("standard output" for "-")
    std::string reason;  // empty: nothing failed
    int line = 0;        // the line of the file at `path` it concerns, from 1; 0: none
    int column = 0;      // with a line, the column on it, from 1; 0: none

    // The reason from errno, as the system words it.
    static Failure FromErrno(std::string action, std::string path);

    explicit operator bool() const { return !reason.empty(); }

    // "cannot write out.csv: No space left on device", the path as ShownPath shows it;
    // without an action "out.csv: <reason>", and the reason alone without a path either. A
    // line follows the path, and a column the line: "limits.ini:3: <reason>",
    // "channels.ini:2:15: <reason>".
    std::string Text() const;
};

}  // namespace kx
