#pragma once
// zonari-cli and velta-sim as child processes in a temporary program home holding the
// built data files; nothing is written into the build's program folder or the user's
// settings.

#include "support/DataPaths.h"
#include "support/FileContent.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct TCliResult {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

class CliFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The sanitizer build leaves the programs out; the data source tests still run there.
        if (!fs::exists(BinFolder() / "zonari-cli")) {
            GTEST_SKIP() << "zonari-cli is not built here";
        }
        for (const char* name : {"zonari.bin", "CrParam.xml"}) {
            fs::copy_file(BinFolder() / name, home / name);
        }
        fs::copy(BinFolder() / "Lang", home / "Lang", fs::copy_options::recursive);
    }
    void TearDown() override {
        for (auto& sim : sims) {
            sim->terminate();
            sim->waitForFinished(5000);
        }
        sims.clear();
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZONARI_HOME", QString::fromStdString(home.string()));
        env.insert("ZONARI_REGISTRY", QString::fromStdString((home / "registry.ini").string()));
        return env;
    }

    // Gives COM1's devices 250 ms to answer (the port's TimeoutConstant in the run's registry
    // file) in place of the usual 30 ms. A test that counts every miss and checksum error as
    // velta-sim's own needs it: on a loaded machine velta-sim may not run within 30 ms.
    void GiveTheSimulatorTimeToAnswer() const {
        WriteWholeFile(home / "registry.ini",
                       "[SOFTWARE\\KORDO\\VELTA\\RS\\PORT1]\r\nTimeoutConstant=250\r\n");
    }

    // Starts velta-sim; returns the first line it prints (where it serves).
    std::string StartSim(const QStringList& args) {
        auto sim = std::make_unique<QProcess>();
        sim->setProgram(QString::fromStdString((BinFolder() / "velta-sim").string()));
        sim->setArguments(args);
        sim->setStandardErrorFile(QProcess::nullDevice());
        sim->start();
        std::string where;
        if (sim->waitForStarted(10000)) {
            while (where.empty() && sim->waitForReadyRead(20000)) {
                if (sim->canReadLine()) {
                    where = sim->readLine().trimmed().toStdString();
                }
            }
        }
        sims.push_back(std::move(sim));
        return where;
    }

    TCliResult RunCli(const QStringList& args, int timeoutMs = 240000) {
        QProcess cli;
        cli.setProcessEnvironment(Environment());
        cli.start(QString::fromStdString((BinFolder() / "zonari-cli").string()), args);
        TCliResult result;
        if (!cli.waitForStarted(10000)) {
            return result;
        }
        if (!cli.waitForFinished(timeoutMs)) {
            cli.kill();
            cli.waitForFinished(5000);
            return result;
        }
        result.Exit = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        result.Out = cli.readAllStandardOutput().toStdString();
        result.Err = cli.readAllStandardError().toStdString();
        return result;
    }

    // Runs zonari-cli until what it printed so far (standard output, standard error) is
    // all the test waits for, then ends the run as Ctrl+C does; a run that ends by itself
    // (its --seconds passed) is taken as it is.
    using TEnough = std::function<bool(const std::string& out, const std::string& err)>;
    TCliResult RunCliUntil(const QStringList& args, const TEnough& enough,
                           std::chrono::seconds limit = std::chrono::seconds(240)) {
        return RunUntil(BinFolder() / "zonari-cli", Environment(), args, enough, limit);
    }
    // The same for the given program in the given environment.
    static TCliResult RunUntil(const fs::path& program, const QProcessEnvironment& environment,
                               const QStringList& args, const TEnough& enough,
                               std::chrono::seconds limit = std::chrono::seconds(240)) {
        QProcess cli;
        cli.setProcessEnvironment(environment);
        cli.start(QString::fromStdString(program.string()), args);
        TCliResult result;
        if (!cli.waitForStarted(10000)) {
            return result;
        }
        const auto until = std::chrono::steady_clock::now() + limit;
        while (cli.state() == QProcess::Running && !enough(result.Out, result.Err) &&
               std::chrono::steady_clock::now() < until) {
            cli.waitForReadyRead(100);
            result.Out += cli.readAllStandardOutput().toStdString();
            result.Err += cli.readAllStandardError().toStdString();
        }
        if (cli.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(cli.processId()), SIGINT);
        }
        // A run that ended by itself may be over already: waiting for it then fails.
        if (cli.state() != QProcess::NotRunning && !cli.waitForFinished(30000)) {
            cli.kill();
            cli.waitForFinished(5000);
            return result;
        }
        result.Exit = cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1;
        result.Out += cli.readAllStandardOutput().toStdString();
        result.Err += cli.readAllStandardError().toStdString();
        return result;
    }

    static std::vector<nlohmann::json> JsonLines(const std::string& text) {
        std::vector<nlohmann::json> lines;
        std::size_t start = 0;
        while (start < text.size()) {
            const auto end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            if (!line.empty()) {
                lines.push_back(nlohmann::json::parse(line));
            }
            if (end == std::string::npos) {
                break;
            }
            start = end + 1;
        }
        return lines;
    }

    const TTempFolder temp;
    const fs::path home = temp.Path();
    std::vector<std::unique_ptr<QProcess>> sims;
};
