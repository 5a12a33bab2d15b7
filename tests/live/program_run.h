#pragma once
// Runs one of the built programs to its end and keeps what it printed.

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <string>

namespace kx::test {

struct Finished {
    int exitCode = -1;  // also for a crash, or a run that did not end in time
    std::string out;
    std::string err;
};

// Runs `program` with `args` in `env`; a run that has not ended after `waitMs` is killed.
inline Finished RunProgram(const QString& program, const QStringList& args,
                           const QProcessEnvironment& env, int waitMs) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    Finished finished;
    if (!process.waitForFinished(waitMs)) {
        process.kill();
        process.waitForFinished();
        finished.err = "did not finish";
        return finished;
    }
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    finished.out = process.readAllStandardOutput().toStdString();
    finished.err = process.readAllStandardError().toStdString();
    return finished;
}

}  // namespace kx::test
