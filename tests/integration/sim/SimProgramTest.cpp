// The velta-sim program: help, scenario checks, serving until SIGTERM with its counters.

#include "SimTestClient.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string Bin() {
    const char* bin = std::getenv("ZONARI_BIN");
    return bin ? bin : "";
}

std::string Source() {
    const char* src = std::getenv("ZONARI_SOURCE");
    return src ? src : "";
}

struct TRun {
    int status = -1;
    std::string out;
};

TRun RunSim(const std::string& arguments) {
    TRun r;
    FILE* p = popen((Bin() + "/velta-sim " + arguments + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0)
        r.out.append(buffer, n);
    r.status = pclose(p);
    return r;
}

TEST(SimProgram, HelpDocumentsOptionsAndScenarioFormat) {
    ASSERT_FALSE(Bin().empty());
    TRun r = RunSim("--help");
    EXPECT_EQ(WEXITSTATUS(r.status), 0);
    for (const char* text :
         {"--scenario", "--udp", "--drop", "--corrupt-crc", "--wrong-address", "--unexpected-code",
          "--error-reply", "--silent", "--stats", "Scenario format", "\"loopTypeVersion\"",
          "\"stampOffset\"", "\"absent\"", "--hub", "--tls-self-signed", "drop-after",
          "\"rawErrors\"", "\"schedule\""})
        EXPECT_NE(r.out.find(text), std::string::npos) << text;
}

TEST(SimProgram, ChecksShippedScenariosAndRefusesBrokenOnes) {
    for (const char* name : {"default.json", "full.json"}) {
        TRun r = RunSim("--check --scenario " + Source() + "/data/sim/" + name);
        EXPECT_EQ(WEXITSTATUS(r.status), 0) << r.out;
        EXPECT_NE(r.out.find("address 1:"), std::string::npos);
    }
    char path[] = "/tmp/velta-sim-bad-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bad =
        R"({"devices":[{"address":1,"type":1,"version":1,"elements":[{"id":1,"adc":"x"}]}]})";
    ASSERT_EQ(write(fd, bad.data(), bad.size()), ssize_t(bad.size()));
    close(fd);
    TRun r = RunSim(std::string("--check --scenario ") + path);
    unlink(path);
    EXPECT_EQ(WEXITSTATUS(r.status), 2);
    EXPECT_NE(r.out.find("devices[0].elements[0].adc"), std::string::npos) << r.out;
    EXPECT_EQ(WEXITSTATUS(RunSim("--drop 3").status), 2);
}

TEST(SimProgram, ServesUntilSigtermAndPrintsItsCounters) {
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        std::string program = Bin() + "/velta-sim";
        execl(program.c_str(), "velta-sim", "--no-wire-time", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string path;
    char c;
    pollfd p{out[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0 && read(out[0], &c, 1) == 1 && c != '\n')
        path += c;
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;

    {
        auto client = TSimTestClient::Pty(path);
        auto ex = client->Exchange(LineFrames::TypeQueryRequest(1));
        EXPECT_TRUE(ex.Ok());
        EXPECT_TRUE(LineFrames::ParseTypeAnswer(ex.FCheck.Answer).Valid);
    }
    kill(pid, SIGTERM);
    std::string counters;
    char buffer[1024];
    ssize_t n;
    while ((n = read(err[0], buffer, sizeof buffer)) > 0)
        counters.append(buffer, static_cast<std::size_t>(n));
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    close(err[0]);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(counters.find("command 13: 1"), std::string::npos) << counters;
}

} // namespace
