#pragma once
// What went over the simulated line: requests per command and address, answers and the
// faults applied to them, polls per second. Tests and benchmarks read a snapshot.

#include <array>
#include <cstdint>
#include <deque>
#include <string>

struct TSimCounters {
    std::uint64_t FBytesReceived = 0;
    std::uint64_t FBytesSent = 0;
    std::uint64_t FRequests = 0;    // frames with a good length and checksum
    std::uint64_t FBadFrames = 0;   // bytes that never made a good frame (runs of junk count once)
    std::uint64_t FBroadcasts = 0;  // requests to address 0
    std::uint64_t FToNoDevice = 0;  // addressed to no device, or to one that is away
    std::uint64_t FUndecodable = 0; // scrambled for a device that holds no key
    std::uint64_t FScrambled = 0;   // requests with a scrambled body the device could read
    std::uint64_t FScrambledReceipts = 0;        // receipts (command 3) sent scrambled
    std::array<std::uint64_t, 256> FByCommand{}; // command code in clear
    std::array<std::uint64_t, 128> FByAddress{};
    std::uint64_t FAnswers = 0; // answer frames put on the line (spoiled ones included)
    std::uint64_t FDropped = 0;
    std::uint64_t FSilenced = 0;
    std::uint64_t FCorruptedCrc = 0;
    std::uint64_t FWrongAddress = 0;
    std::uint64_t FUnexpectedCode = 0;
    std::uint64_t FErrorReplies = 0;
    // The answers lost and spoiled, by the address that was asked.
    std::array<std::uint64_t, 128> FDroppedByAddress{};
    std::array<std::uint64_t, 128> FCorruptedCrcByAddress{};
    std::uint64_t FEventsOffered = 0;    // distinct events sent in poll answers
    std::uint64_t FEventsConfirmed = 0;  // events removed by a receipt
    std::uint64_t FDatagrams = 0;        // UDP datagrams received
    std::uint64_t FDatagramsIgnored = 0; // wrong version, acknowledgements, bad length
    double FPollsLastSecond = 0;         // polls (command 1) in the last second
    double FPollsPerSecond = 0;          // average from the first poll to the last
    double FUptimeSec = 0;

    std::uint64_t Polls() const { return FByCommand[1]; }
    std::uint64_t Receipts() const { return FByCommand[3]; }

    std::string ToText() const;
    std::string ToJson() const;
};

// Polls per second from the times of the polls.
class TSimPollRate {
public:
    void Add(double nowSec);
    double LastSecond(double nowSec) const;
    double Average() const;
    void Reset();

private:
    mutable std::deque<double> FRecent;
    double FFirst = -1;
    double FLast = -1;
    std::uint64_t FCount = 0;
};
