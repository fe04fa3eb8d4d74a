#pragma once
// A program run to its end as a child process, with its output and exit code.

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <string>

struct TProgramRun {
    int Exit = -1; // -1: did not start, crashed or was stopped after the wait
    std::string Out;
    std::string Err;
};

inline TProgramRun RunProgram(const std::string& program, const QStringList& args,
                              const QProcessEnvironment& env, int timeoutMs = 240000) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(QString::fromStdString(program), args);
    TProgramRun run;
    if (!process.waitForStarted(10000)) {
        return run;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.Exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput().toStdString();
    run.Err = process.readAllStandardError().toStdString();
    return run;
}
