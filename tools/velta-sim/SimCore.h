#pragma once
// velta-sim as the core server of a line: an XML-RPC server (plain HTTP, /RPC2) that takes
// a subscriber's device packets with SendData, hands them to the simulated line (the same
// devices as on the pseudo-terminal) and calls the subscriber back with OnData carrying the
// device's answer; OnState on demand. Tests run it in-process:
//
//   TSimCore core(DefaultSimScenario());
//   core.Start("127.0.0.1", 0);          // any free port: core.Port()
//   core.SetFaults({.NoAnswer = 0.2});   // packets the core never answers
//   core.SendState(6, 1, {"text"});      // OnState to every subscriber
//
// A packet to a device that does not answer is answered at once with a packet that holds
// no answer code, as a core reports a silent line; the faults below are the core's own.
// The core calls a subscriber back at the address its calls came from, on the port it
// gave, from whichever local address the system picks (127.0.0.1 for a core that listens
// on 127.0.0.2), as a core on a machine with several addresses does.

#include "SimLine.h"
#include "SimScenario.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

struct TSimCoreFaults {
    double NoAnswer = 0;    // share of packets never answered
    double WrongNumber = 0; // share answered with another packet number
    double Delayed = 0;     // share answered after DelayMs
    int DelayMs = 3000;
    double Cut = 0; // share answered with a packet that lost its last byte on the way
};

struct TSimCoreCounters {
    std::uint64_t Subscribed = 0;
    std::uint64_t Unsubscribed = 0;
    std::uint64_t Packets = 0;     // SendData calls taken
    std::uint64_t Answered = 0;    // OnData calls made
    std::uint64_t NoAnswer = 0;    // left unanswered by the fault
    std::uint64_t WrongNumber = 0; // answered with another number
    std::uint64_t Delayed = 0;     // answered late
    std::uint64_t Cut = 0;         // answered with a packet shorter than its length byte
    // Packets that came with the number of the same subscriber's packet before: a client
    // that numbers so may take a late answer for the answer to the new packet.
    std::uint64_t ReusedNumbers = 0;
    std::uint64_t StateCalls = 0; // OnState calls made
    std::uint64_t CallbackFailed = 0;
    std::uint64_t ServicePackets = 0;
};

class TSimCore {
public:
    explicit TSimCore(const TSimScenario& scenario);
    ~TSimCore();
    TSimCore(const TSimCore&) = delete;
    TSimCore& operator=(const TSimCore&) = delete;

    // Listens on host:port (port 0: any free one).
    bool Start(const std::string& host, int port, std::string* error = nullptr);
    void Stop();
    int Port() const { return FPort; }
    std::string Endpoint() const;

    TSimLine& Line() { return *FLine; }
    void SetFaults(const TSimCoreFaults& faults);
    TSimCoreCounters Counters() const;
    std::size_t Subscribers() const;
    bool WaitFor(const std::function<bool(const TSimCoreCounters&)>& done,
                 std::chrono::milliseconds timeout) const;

    // OnState (state, line, texts...) to every subscriber; false without one.
    bool SendState(int state, int lineID, const std::vector<std::string>& texts);

    // The MAC of the simulated device at an address: 02:00:00:00:00:<address in hex>.
    static std::string MacOf(int address);
    // The address of such a MAC; 0 for any other text.
    static int AddressOf(const std::string& mac);

    struct TImpl;

private:
    std::unique_ptr<TImpl> FImpl;
    std::unique_ptr<TSimLine> FLine;
    int FPort = 0;
};
