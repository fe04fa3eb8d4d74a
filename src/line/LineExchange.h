#pragma once
// One request and its answer over a transport, the way the session drives the line:
// opening a serial port, the per-request timeouts, direction switching around the write,
// and reading an answer in two parts (6 bytes, then the rest the length byte announces).

#include "common/StringBytes.h"
#include "line/CommVeltaAbstract.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace LineExchange {

// "COM3" for ports below 10, "\\.\COM12" otherwise (the name the logs use).
std::string SerialPortName(int portNumber);

// The timeout settings of a session (milliseconds).
struct TTimeoutSettings {
    std::uint32_t IntervalTimeout = 0, TimeoutMultiplier = 0, TimeoutConstant = 30;
    std::uint32_t TotalWriteConstant = 1000;
    std::uint32_t CmdIntervalTimeout = 0, CmdTimeoutMultiplier = 0, CmdTimeoutConstant = 600;
    std::uint32_t CmdTotalWriteConstant = 1000;
};

// Timeouts set when a port is opened.
TCommTimeouts OpenTimeouts(const TTimeoutSettings& s);
// Timeouts for one request: poll and receipt (commands 1 and 3) use the poll set; other
// commands the command set, with read constant 1 for a lost device unless forced, else the
// caller's wait time when given (> 0).
TCommTimeouts RequestTimeouts(const TTimeoutSettings& s, std::uint8_t command, bool deviceLost,
                              bool forced, int callerWaitMs);

// Opens a serial transport the session's way: open, device control block with the session's
// baud rate (read back into dc), queues 300/0, open timeouts.
bool OpenSerial(TCommVeltaAbstract& port, TPortDC& dc, std::uint32_t speed,
                const TTimeoutSettings& timeouts);

struct TExchangeSettings {
    bool SmartPI = false;        // the converter switches direction itself
    bool IsOneWriteFile = false; // frame and checksum in one write
    int TailInUS = 400;          // extra time before the line is released
};

// Raw bytes read for one request (an answer may be 256 bytes on the wire).
struct TRawAnswer {
    std::array<std::uint8_t, 256> Bytes{};
    std::size_t Size = 0;
    std::span<const std::uint8_t> View() const { return {Bytes.data(), Size}; }
};

enum EExchange {
    EX_OK,      // written; Answer holds what was read (possibly nothing)
    EX_INVALID, // the transport is not usable
    EX_LINE,    // direction switching failed
    EX_WRITE,   // the write failed (LastError tells why; a disconnect closed the port)
    EX_READ,    // the read failed
};

using TClock = std::chrono::steady_clock;

// Writes one frame or console packet and releases the line. Without SmartPI and without a
// self-switching transport: clear DTR and set RTS, write, and at the moment the bytes have
// left the transmitter by their count (write start + wire time + tail + 200 us; the
// driver's own report of a drained output comes on its polling tick, milliseconds late)
// drop pending input (our own echo, where the medium can echo), clear RTS and set DTR.
// `listenFrom` receives the moment the answer may begin: the release, or without a
// release step the computed end of the bytes on the wire.
EExchange Transmit(TCommVeltaAbstract& port, std::span<const std::uint8_t> wire, bool oneWrite,
                   const TExchangeSettings& settings, TClock::time_point* listenFrom = nullptr);
// After an answer was read: clear DTR and set RTS again (no-op for a self-switching line).
void AfterAnswer(TCommVeltaAbstract& port, const TExchangeSettings& settings);

// Writes one sealed request (checksum included) the way Transmit does, split into the
// frame and its checksum unless IsOneWriteFile, and, when awaitAnswer, reads the answer,
// then AfterAnswer.
EExchange Exchange(TCommVeltaAbstract& port, const TStringBytes& wire, bool awaitAnswer,
                   const TExchangeSettings& settings, TRawAnswer& answer);

// Reads one more answer after one was read (the request stays written): releases the line
// again, reads as Exchange does, then AfterAnswer.
EExchange Listen(TCommVeltaAbstract& port, const TExchangeSettings& settings, TRawAnswer& answer);

// Sleeps until `deadline` with an absolute timer on the monotonic clock: it wakes on time
// however the sleep is interrupted or the thread is scheduled in between.
void SleepUntil(TClock::time_point deadline);

// Reads an answer in two parts: 6 bytes, then L - 5 more when 6 arrived and L > 5.
bool ReadAnswer(TCommVeltaAbstract& port, TRawAnswer& answer);

// Wire time of count bytes at the port's baud rate and stop bits, in microseconds.
long long WireTimeUs(std::size_t count, const TPortDC& dc);

} // namespace LineExchange
