#pragma once
// Line-quality statistics of one line session: per device address and for the whole line,
// the requests sent, the answers and what was wrong with the others, the answer latency,
// how often a device was lost and found, the share of time the line was busy and the poll
// rate. The session records every request-answer it runs; any thread reads a snapshot.
//
// Requests are recorded by the worker and, during a foreground address test, by the
// caller's thread: both write under a small lock of their own, taken once per request
// (some tens of nanoseconds against milliseconds of a frame on the wire). Readers copy the
// counters under the same lock on demand and never hold it longer than the copy.

#include "line/LineFrames.h"
#include "line/SessionNotices.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>

// Answer latency in microseconds: smallest, largest and mean of the samples added.
struct TLatencyStats {
    std::uint64_t Count = 0;
    std::uint64_t SumUs = 0;
    std::uint64_t MinUs = 0;
    std::uint64_t MaxUs = 0;

    void Add(std::uint64_t us);
    void Merge(const TLatencyStats& other);
    double MeanUs() const { return Count == 0 ? 0.0 : static_cast<double>(SumUs) / Count; }
};

// The counters of one address, or of the whole line.
struct TQualityCounters {
    std::uint64_t Polls = 0;        // poll requests (command 1)
    std::uint64_t Commands = 0;     // other requests that await an answer
    std::uint64_t Answers = 0;      // answers accepted
    std::uint64_t Misses = 0;       // no answer at all within the time allowed
    std::uint64_t CrcErrors = 0;    // an answer with a wrong checksum
    std::uint64_t LengthErrors = 0; // an answer whose length does not match its length byte
    std::uint64_t OtherErrors = 0;  // from another address, or with a code not allowed
    std::uint64_t Retries = 0;      // second and later attempts of a queued command
    std::uint64_t Late = 0;         // an answer after its time: found waiting before the
                                    // next request, or heard while another was awaited
    std::uint64_t Lost = 0;         // times reported lost
    std::uint64_t Found = 0;        // times reported found (the first finding included)
    TLatencyStats Latency;          // accepted answers: from the write to the last byte read

    std::uint64_t Requests() const { return Polls + Commands; }
    void Merge(const TQualityCounters& other);
};

// How a request ended on the line, as the session saw it.
enum EQualityOutcome {
    QO_SENT,   // written; no answer awaited (a broadcast)
    QO_MISSED, // no byte came back in time
    QO_ANSWERED,
    QO_CRC,
    QO_LENGTH,
    QO_REJECTED, // well formed, but from another address or with a code not allowed
};

// The outcome of an answer check.
EQualityOutcome QualityOutcomeOf(LineFrames::EAnswerCheck check);

struct TLineQualitySnapshot {
    static constexpr int AddressCount = 128;
    std::array<TQualityCounters, AddressCount> Devices{}; // by address; 0 = broadcasts
    TQualityCounters Line;                                // every address together
    double WallSeconds = 0; // from the first request recorded to the snapshot
    double BusySeconds = 0; // writing a request and waiting for its answer

    // Busy time over wall time, 0..1; 0 before any request.
    double BusyRatio() const;
    double PollsPerSecond() const;
    // True when anything was recorded for the address.
    bool HasAddress(int address) const;
};

class TLineQuality {
public:
    using TClock = std::chrono::steady_clock;

    // One request written at `sentAt` that ended at `doneAt`.
    void Request(std::uint8_t address, std::uint8_t command, TClock::time_point sentAt,
                 TClock::time_point doneAt, EQualityOutcome outcome);
    // The same, ending now.
    void Request(std::uint8_t address, std::uint8_t command, TClock::time_point sentAt,
                 EQualityOutcome outcome) {
        Request(address, command, sentAt, TClock::now(), outcome);
    }
    void Retry(std::uint8_t address);
    // An answer of `address` came after its request was given up on.
    void Late(std::uint8_t address);
    // Counts the devices lost and found among the session's notices.
    void Note(const TRSNotice& notice);

    TLineQualitySnapshot Snapshot() const { return Snapshot(TClock::now()); }
    TLineQualitySnapshot Snapshot(TClock::time_point now) const;
    void Reset();

private:
    mutable std::mutex FLock;
    std::array<TQualityCounters, TLineQualitySnapshot::AddressCount> FDevices{};
    TClock::time_point FFirst{};
    TClock::duration FBusy{};
};
