// Many lines at once, as a multi-port USB adapter is used: one velta-sim per line on its own
// pseudo-terminal with wire-time emulation, all lines run by one multi-port manager in this
// process (one worker thread per port). Per line it prints the polls per second against the
// theoretical maximum for the same settings; for the whole program the CPU time as a share of
// one core. Goals: every line keeps a ratio of at least 0.95, the program stays under 5 % of a
// core.
//
// Usage: bench_many_lines [seconds measured = 30] [lines = 32] [devices per line = 16]
//                         [direction = auto | rts]
//
// Direction "auto": the adapter switches the RS-485 direction itself (SmartPI), as USB
// RS-485 adapters do; "rts": the program switches RTS and holds the transmitter until each
// frame has left the wire, one more timed wake-up per request.
//
// Polls are counted by velta-sim, which knows what reached its devices: the poll requests
// (command 1) it received minus those addressed to no device (the engine's probes of free
// addresses). Each simulator prints its counters on SIGUSR1; the figures are the differences
// over the measured span. CPU is this process's CPU clock (user and system time of all its
// threads); the simulators run as programs of their own, so their CPU is not in it.

#include "line/ComPortProperty.h"
#include "line/LineFrames.h"
#include "line/MRSS.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

// The worker's own constants: the first pass after the work is switched on runs the schedule
// this many times without the pause between passes, and every later pass ends with a probe
// of a free address followed by this pause.
constexpr int FirstPassRepeats = 11;
constexpr double PassPauseMs = 20;
constexpr double TurnaroundMs = 2; // the simulated devices' turnaround
constexpr int Baud = 9600;
constexpr double RatioGoal = 0.95;
constexpr double CpuGoalPercent = 5;

double Seconds(const timespec& ts) {
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double ProcessCpuSeconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return Seconds(ts);
}

// CPU seconds of every thread of this process by thread name, to the nanosecond (the
// kernel's per-thread clock addressed by the thread id), to show what the time goes to.
std::map<int, std::pair<std::string, double>> ThreadCpu() {
    std::map<int, std::pair<std::string, double>> threads;
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr) {
        return threads;
    }
    while (const dirent* e = ::readdir(dir)) {
        if (e->d_name[0] == '.') {
            continue;
        }
        const int tid = std::atoi(e->d_name);
        std::string name;
        std::getline(std::ifstream("/proc/self/task/" + std::string(e->d_name) + "/comm"), name);
        const clockid_t clock = (~static_cast<clockid_t>(tid) << 3) | 6; // per thread
        timespec ts{};
        if (::clock_gettime(clock, &ts) == 0) {
            threads[tid] = {name, Seconds(ts)};
        }
    }
    ::closedir(dir);
    return threads;
}

// User and system time of another process (clock ticks, 10 ms).
double OtherProcessCpuSeconds(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) { // utime, stime
            ticks += std::atof(field.c_str());
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

void Pump(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    loop.exec();
}

std::string LineScenario(int line, int devices) {
    nlohmann::json scenario = {
        {"name", "line " + std::to_string(line)},
        {"line", {{"baud", Baud}, {"turnaroundMs", TurnaroundMs}, {"wireTime", true}}},
        {"devices", nlohmann::json::array()}};
    for (int address = 1; address <= devices; ++address) {
        scenario["devices"].push_back({{"address", address}, {"type", 4}, {"version", 110}});
    }
    return scenario.dump(1);
}

struct TSimCount {
    double Polls = 0;    // poll requests to the devices
    double Probes = 0;   // requests to addresses without a device
    double Other = 0;    // any other request
    double Answers = 0;  // answer frames put on the line
    double BytesIn = 0;  // from the master
    double BytesOut = 0; // to the master
    double CpuSec = 0;   // the simulator's own CPU time
    bool Valid = false;

    TSimCount operator-(const TSimCount& o) const {
        return {Polls - o.Polls,     Probes - o.Probes,     Other - o.Other,   Answers - o.Answers,
                BytesIn - o.BytesIn, BytesOut - o.BytesOut, CpuSec - o.CpuSec, Valid && o.Valid};
    }
};

struct TLine {
    int Port = 0;
    std::unique_ptr<QProcess> Sim;
    std::string Pty;
    int Found = 0;
    int Lost = 0;
    std::uint64_t EnginePolls0 = 0;
    std::uint64_t EngineBad0 = 0;
};

bool StartSim(TLine& line, const fs::path& program, const fs::path& scenario) {
    line.Sim = std::make_unique<QProcess>();
    line.Sim->start(QString::fromStdString(program.string()),
                    {"--pty", "--stats-json", "-s", QString::fromStdString(scenario.string())});
    line.Sim->setReadChannel(QProcess::StandardOutput);
    while (line.Pty.empty() && line.Sim->waitForReadyRead(10000)) {
        if (line.Sim->canReadLine()) {
            line.Pty = line.Sim->readLine().trimmed().toStdString();
        }
    }
    line.Sim->setReadChannel(QProcess::StandardError); // the counters come there
    return !line.Pty.empty();
}

// Asks every simulator for its counters at once, then reads their answers.
std::vector<TSimCount> SimCounts(std::vector<TLine>& lines) {
    for (auto& line : lines) {
        ::kill(static_cast<pid_t>(line.Sim->processId()), SIGUSR1);
    }
    std::vector<TSimCount> counts;
    for (auto& line : lines) {
        TSimCount c;
        const auto deadline = TClock::now() + std::chrono::seconds(10);
        while (!c.Valid && TClock::now() < deadline) {
            if (!line.Sim->canReadLine() && !line.Sim->waitForReadyRead(1000)) {
                continue;
            }
            while (!c.Valid && line.Sim->canReadLine()) {
                const std::string text = line.Sim->readLine().trimmed().toStdString();
                if (text.empty() || text[0] != '{') {
                    continue;
                }
                const auto j = nlohmann::json::parse(text);
                double commands = 0;
                for (const auto& [code, n] : j["byCommand"].items()) {
                    commands += n.get<double>();
                    if (code == "1") {
                        c.Polls = n.get<double>();
                    }
                }
                c.Probes = j["toNoDevice"].get<double>();
                c.Polls -= c.Probes; // only poll requests go to free addresses
                c.Other = commands - c.Polls - c.Probes;
                c.Answers = j["answers"].get<double>();
                c.BytesIn = j["bytesReceived"].get<double>();
                c.BytesOut = j["bytesSent"].get<double>();
                c.Valid = true;
            }
        }
        c.CpuSec = OtherProcessCpuSeconds(line.Sim->processId());
        counts.push_back(c);
    }
    return counts;
}

// The least time the same traffic can take with these settings on a real line: every byte of
// the answered exchanges at 10 bits both ways, the device's turnaround and the quiet time
// (StartTimeout) after each answer, the pause before every request that waits for an answer
// (PauseFromSession), the full answer timeout (TimeoutConstant) of every probe of a free
// address, and the pause after every pass. A probe's own bytes are left out: over a
// pseudo-terminal they leave at once and the timeout starts right away, so counting them
// would credit the engine with time it does not spend.
double IdealMs(const TSimCount& d, const TRSSessionSettings& s, double probeBytes, double passes) {
    const double bytes = d.BytesIn - d.Probes * probeBytes + d.BytesOut;
    return bytes * 10 * 1000.0 / Baud + d.Answers * (TurnaroundMs + s.StartTimeOut) +
           (d.Polls + d.Probes + d.Other) * s.PauseFromSession + d.Probes * s.TimeoutConstant +
           passes * PassPauseMs;
}

double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const double span = argc > 1 ? std::atof(argv[1]) : 30;
    const int lineCount = std::clamp(argc > 2 ? std::atoi(argv[2]) : 32, 1, 255);
    const int devices = std::clamp(argc > 3 ? std::atoi(argv[3]) : 16, 1, 127);
    const bool programSwitches = argc > 4 && std::string(argv[4]) == "rts";

    // Scenarios and logs go to a temporary folder.
    const fs::path home = fs::temp_directory_path() / ("zonari-lines-" + std::to_string(getpid()));
    fs::create_directories(home);
    ::setenv("ZONARI_HOME", home.c_str(), 1);
    QCoreApplication app(argc, argv);
    const fs::path simProgram =
        fs::read_symlink("/proc/self/exe").parent_path() / ".." / ".." / "bin" / "velta-sim";

    std::vector<TLine> lines(static_cast<std::size_t>(lineCount));
    for (int i = 0; i < lineCount; ++i) {
        TLine& line = lines[static_cast<std::size_t>(i)];
        line.Port = i + 1;
        const fs::path scenario = home / ("line" + std::to_string(line.Port) + ".json");
        std::ofstream(scenario) << LineScenario(line.Port, devices);
        if (!StartSim(line, simProgram, scenario)) {
            std::fprintf(stderr, "velta-sim for line %d did not start\n", line.Port);
            return 1;
        }
    }

    TMRSS manager;
    manager.OnMNewDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t, std::int32_t,
                               std::int32_t, std::uint8_t, const void*,
                               TDateTime) { ++lines[port - 1u].Found; };
    manager.OnMLostDevice = [&](IRebuildRSS*, std::uint8_t port, std::uint8_t, std::uint8_t,
                                const void*, TDateTime) { ++lines[port - 1u].Lost; };
    // As a line is opened for a Velta line in direct mode: a fast search first.
    const auto started = TClock::now();
    for (auto& line : lines) {
        TComPortProperty* p = manager.AddPort(line.Port);
        TLineSettings settings;
        settings.Transport.DevicePath = line.Pty;
        p->ApplySettings(settings);
        p->SetActive(false);
        p->SetLoopInterface(loopStandart);
        p->SetFastSearch(true);
        p->SetActive(true);
        if (!p->Active()) {
            std::fprintf(stderr, "line %d: cannot open %s\n", line.Port, line.Pty.c_str());
            return 1;
        }
        p->Port()->setSmartPI(!programSwitches);
    }
    std::printf("%d lines x %d devices at %d baud with wire time, direction switched by %s, "
                "%.0f s measured; load %s",
                lineCount, devices, Baud, programSwitches ? "the program (RTS)" : "the adapter",
                span,
                [] {
                    std::string load;
                    std::getline(std::ifstream("/proc/loadavg"), load);
                    return load + "\n";
                }()
                    .c_str());

    // The first pass is over on a line once the fast search has ended, every device is found
    // and the session has polled more than the first pass's repeats plus one pass can hold.
    const auto settled = [&] {
        for (const auto& line : lines) {
            TRebuildRss* rs = manager.Session(line.Port);
            const auto schedule = static_cast<std::uint64_t>(rs->GetMainSequence().size() - 1);
            if (rs->GetFastSearch() || line.Found < devices ||
                rs->getPollCount() < (FirstPassRepeats + 1) * schedule) {
                return false;
            }
        }
        return true;
    };
    constexpr double SettleLimitSec = 600;
    while (!settled() &&
           std::chrono::duration<double>(TClock::now() - started).count() < SettleLimitSec) {
        Pump(0.5);
    }
    const double settleSec = std::chrono::duration<double>(TClock::now() - started).count();
    std::printf("first passes over after %.1f s%s\n", settleSec,
                settled() ? "" : " (NOT settled: some line is still searching)");

    for (auto& line : lines) {
        line.EnginePolls0 = manager.Session(line.Port)->getPollCount();
        line.EngineBad0 = manager.Session(line.Port)->getBadPollCount();
        line.Lost = 0;
    }
    const auto threads0 = ThreadCpu();
    const double cpu0 = ProcessCpuSeconds();
    const auto t0 = TClock::now();
    const auto start = SimCounts(lines);
    Pump(span);
    const auto t1 = TClock::now();
    const double cpu1 = ProcessCpuSeconds();
    const auto threads1 = ThreadCpu();
    const auto end = SimCounts(lines);
    const double elapsed = std::chrono::duration<double>(t1 - t0).count();

    const double probeBytes = static_cast<double>(
        LineFrames::SealRequest(LineFrames::PollRequest(127), TSessionKeys()).Wire.Size());
    std::vector<double> ratios;
    double totalPolls = 0;
    double totalMax = 0;
    double simCpu = 0;
    std::printf("line | polls/s |   max | ratio | probes other unanswered lost | worker CPU\n");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        TLine& line = lines[i];
        TRebuildRss* rs = manager.Session(line.Port);
        const TSimCount d = end[i] - start[i];
        const auto schedule = static_cast<double>(rs->GetMainSequence().size() - 1);
        const double enginePolls = static_cast<double>(rs->getPollCount() - line.EnginePolls0);
        const double bad = static_cast<double>(rs->getBadPollCount() - line.EngineBad0);
        // Every pass polls each slot of the schedule once and ends with the pass pause.
        const double idealMs = IdealMs(d, rs->GetSettings(), probeBytes, d.Polls / schedule);
        const double rate = d.Polls / elapsed;
        const double maxRate = idealMs > 0 ? d.Polls * 1000.0 / idealMs : 0;
        const double ratio = maxRate > 0 ? rate / maxRate : 0;
        double worker = 0;
        const std::string name = "rssess" + std::to_string(line.Port);
        for (const auto& [tid, t] : threads1) {
            auto before = threads0.find(tid);
            if (t.first == name) {
                worker += t.second - (before != threads0.end() ? before->second.second : 0);
            }
        }
        std::printf("%4d | %7.2f | %5.2f | %.3f | %6.0f %5.0f %10.0f %4d | %6.3f %%%s%s\n",
                    line.Port, rate, maxRate, ratio, d.Probes, d.Other, bad, line.Lost,
                    100 * worker / elapsed, d.Valid ? "" : "  (no counters)",
                    std::abs(enginePolls - d.Polls) > 3 ? "  (engine counted otherwise)" : "");
        ratios.push_back(ratio);
        totalPolls += d.Polls;
        totalMax += maxRate;
        simCpu += d.CpuSec;
    }

    // Where this process's CPU went, by thread name.
    std::map<std::string, double> byKind;
    for (const auto& [tid, t] : threads1) {
        auto before = threads0.find(tid);
        const double used = t.second - (before != threads0.end() ? before->second.second : 0);
        const std::string kind = t.first.rfind("rssess", 0) == 0 ? "line workers"
                                 : tid == ::getpid()             ? "main thread"
                                                                 : t.first;
        byKind[kind] += used;
    }
    const double cpu = cpu1 - cpu0;
    const auto low =
        std::count_if(ratios.begin(), ratios.end(), [](double r) { return r < RatioGoal; });
    std::printf("total: %.1f polls/s of at most %.1f | ratio min %.3f, median %.3f, max %.3f; "
                "%ld of %d lines below %.2f\n",
                totalPolls / elapsed, totalMax, *std::min_element(ratios.begin(), ratios.end()),
                Median(ratios), *std::max_element(ratios.begin(), ratios.end()),
                static_cast<long>(low), lineCount, RatioGoal);
    std::printf("CPU of this process: %.2f s in %.1f s = %.2f %% of one core (goal < %.0f %%), "
                "%.1f us per poll\n",
                cpu, elapsed, 100 * cpu / elapsed, CpuGoalPercent,
                totalPolls > 0 ? 1e6 * cpu / totalPolls : 0.0);
    for (const auto& [kind, used] : byKind) {
        if (used > 0.0005) {
            std::printf("  %-14s %6.2f %%\n", kind.c_str(), 100 * used / elapsed);
        }
    }
    std::printf("simulators (other processes): %.1f %% of one core together\n",
                100 * simCpu / elapsed);

    for (auto& line : lines) {
        manager.DeletePort(line.Port); // stops the worker before its simulator goes
    }
    for (auto& line : lines) {
        line.Sim->terminate();
    }
    for (auto& line : lines) {
        line.Sim->waitForFinished(5000);
    }
    std::error_code ec;
    fs::remove_all(home, ec);
    return 0;
}
