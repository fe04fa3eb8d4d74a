#pragma once
// velta-sim as a library: a line of simulated Velta devices in direct mode, served on its
// own thread over a pseudo-terminal (the program opens the slave path as its serial port)
// or as an Ethernet converter on a UDP port. Tests run it in-process:
//
//   TVeltaSim sim(DefaultSimScenario());
//   sim.Start();                      // false + error text when the port cannot be opened
//   open(sim.SlavePath()) ...          // talk to the devices
//   sim.Line().InjectEvent(3, event);  // change the line while it runs
//   sim.WaitFor([](const TSimCounters& c) { return c.Polls() > 10; }, 5s);
//   sim.Stop();

#include "SimConsole.h"
#include "SimCounters.h"
#include "SimLine.h"
#include "SimScenario.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TSimWireTime;

enum ESimTransport { ST_PTY, ST_UDP };

struct TSimServeOptions {
    ESimTransport FTransport = ST_PTY;
    // UDP end; empty host / negative port take the scenario's "udp" values.
    std::string FUdpHost;
    int FUdpPort = -1;
};

class TVeltaSim {
public:
    explicit TVeltaSim(const TSimScenario& scenario, TSimServeOptions options = {});
    TVeltaSim(const TVeltaSim&) = delete;
    TVeltaSim& operator=(const TVeltaSim&) = delete;
    ~TVeltaSim();

    // Opens the port and starts the serving thread.
    bool Start(std::string* error = nullptr);
    // Stops serving; on a pseudo-terminal the device side hangs up and the slave path
    // disappears (it stays reserved until the simulator is destroyed or started again).
    void Stop();
    bool IsRunning() const { return FThread.joinable(); }

    const TSimScenario& Scenario() const { return FScenario; }
    ESimTransport Transport() const { return FOptions.FTransport; }
    // Pseudo-terminal: the slave path to open as the serial port.
    std::string SlavePath() const;
    // UDP: the converter's own address and port.
    std::string UdpHost() const;
    int UdpPort() const;
    // Slave path, or host:port.
    std::string Endpoint() const;
    // The speed the master's port is set to (pseudo-terminal); 0 when not known. On UDP
    // the converter's line speed, the scenario's.
    int MasterBaud() const;

    TSimCounters Counters() const { return FLine->Counters(); }
    void ResetCounters() { FLine->ResetCounters(); }
    // Waits until the counters satisfy `done` (checked every few milliseconds).
    bool WaitFor(const std::function<bool(const TSimCounters&)>& done,
                 std::chrono::milliseconds timeout) const;

    // Devices, events, faults at run time (thread-safe).
    TSimLine& Line() { return *FLine; }
    const TSimLine& Line() const { return *FLine; }
    // Console mode (the scenario lists consoles): the consoles on the pseudo-terminal.
    bool IsConsoleMode() const { return !FScenario.FConsoles.empty(); }
    TSimConsoleLine& Consoles() { return *FConsoleLine; }
    const TSimConsoleLine& Consoles() const { return *FConsoleLine; }

private:
    struct TPorts;

    void Serve();
    void ServePty();
    void ServeConsolePty();
    std::size_t WriteToPty(int fd, const std::vector<std::uint8_t>& bytes);
    // Writes the bytes as they come off a line: the first one whole after `start`, then one
    // byte time apart (at once without wire time). The number written; stops when asked.
    std::size_t WriteAtWireTime(int fd, const std::vector<std::uint8_t>& bytes,
                                std::chrono::steady_clock::time_point start,
                                const TSimWireTime& wire);
    // False when the line is strict about its speed and the master's port runs at another.
    bool HearsMaster() const;
    void ServeUdp();
    // Sleeps until `due` unless asked to stop; false when stopping.
    bool WaitUntil(std::chrono::steady_clock::time_point due);

    TSimScenario FScenario;
    TSimServeOptions FOptions;
    std::unique_ptr<TSimLine> FLine;
    std::unique_ptr<TSimConsoleLine> FConsoleLine;
    std::unique_ptr<TPorts> FPorts;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    int FWake[2] = {-1, -1};
};
