#pragma once
// TCommVeltaAbstract: what a line session needs from its transport. Every transport looks
// like a serial port: it is opened, configured, written, read and closed. A serial port
// maps the calls onto termios; the Ethernet converter buffers the bytes of one frame and
// moves them as one UDP datagram in Send/Recv.
//
// Transports are used by one worker thread only. Failures are reported by false results;
// LastError() then holds the errno of the failed call (0 = none).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum EStopBits : std::uint8_t { SB_ONE = 0, SB_ONE5 = 1, SB_TWO = 2 };
enum EParity : std::uint8_t { PAR_NONE = 0, PAR_ODD = 1, PAR_EVEN = 2 };

// The serial device control block the session keeps (PortDC): 9600 8N1, binary, no flow
// control.
struct TPortDC {
    std::uint32_t BaudRate = 9600;
    std::uint8_t ByteSize = 8;
    EParity Parity = PAR_NONE;
    EStopBits StopBits = SB_ONE;
    bool Binary = true;
    bool OutxCtsFlow = false, OutxDsrFlow = false, OutX = false, InX = false;
    std::uint16_t XonLim = 2048, XoffLim = 512;
    std::uint8_t XonChar = 0x11, XoffChar = 0x13;
};

// Read and write timeouts in the serial-port sense (milliseconds):
// a read ends when all bytes arrived, when ReadTotalTimeoutMultiplier * wanted +
// ReadTotalTimeoutConstant has passed, or when ReadIntervalTimeout passes between two bytes.
struct TCommTimeouts {
    std::uint32_t ReadIntervalTimeout = 0;
    std::uint32_t ReadTotalTimeoutMultiplier = 0;
    std::uint32_t ReadTotalTimeoutConstant = 0;
    std::uint32_t WriteTotalTimeoutMultiplier = 0;
    std::uint32_t WriteTotalTimeoutConstant = 0;
};

enum ECommFunction { CF_SETRTS, CF_CLRRTS, CF_SETDTR, CF_CLRDTR };

// PurgeComm flags.
enum EPurge : std::uint32_t {
    PURGE_TXABORT = 0x1,
    PURGE_RXABORT = 0x2,
    PURGE_TXCLEAR = 0x4,
    PURGE_RXCLEAR = 0x8,
};

struct TCommStatus {
    std::uint32_t Errors = 0;  // line errors since the last call (overrun, parity, framing)
    std::uint32_t InQueue = 0; // bytes waiting to be read
};

// Log sink for the transport's own lines (the session passes its log writer).
using TLineLog = std::function<void(const std::string&)>;

class TCommVeltaAbstract {
public:
    virtual ~TCommVeltaAbstract() = default;

    // Flush what was written to the medium / fetch what the medium received. Only the
    // Ethernet converter needs them; the serial port writes and reads directly.
    virtual bool Send() = 0;
    virtual bool Recv() = 0;
    virtual void ClosePortFileHandle() = 0;
    virtual bool IsInvalidHandleValue() const = 0;
    // Opens the transport from its configuration (device path, converter list).
    virtual bool CreateFile() = 0;
    virtual bool GetCommState(TPortDC& dc) = 0;
    virtual bool SetCommState(const TPortDC& dc) = 0;
    virtual bool GetCommTimeOuts(TCommTimeouts& timeouts) = 0;
    virtual bool SetCommTimeOuts(const TCommTimeouts& timeouts) = 0;
    virtual bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) = 0;
    virtual bool EscapeCommFunction(ECommFunction function) = 0;
    virtual bool PurgeComm(std::uint32_t flags) = 0;
    virtual bool WriteFile(const std::uint8_t* buffer, std::size_t count, std::size_t& written) = 0;
    virtual bool ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) = 0;
    virtual bool ClearCommError(TCommStatus& status) = 0;

    // Waits until the bytes written have left the transmitter. The serial port drains
    // its output (tcdrain); transports without a transmitter return at once. The release
    // of the line does not wait for it: many drivers report the drain on their polling
    // tick, milliseconds late; the session computes the moment from the wire time instead.
    virtual bool DrainOutput() { return true; }
    // True when the medium switches the RS-485 direction itself (kernel RS-485 mode or a
    // converter), so the session skips RTS/DTR handling.
    virtual bool SwitchesDirectionItself() const { return false; }
    // True when our own frame may come back as input (a half-duplex line that hears
    // itself), so input is dropped after writing. A pseudo-terminal never echoes, and there
    // a fast peer's answer must not be dropped with it.
    virtual bool MayEchoOwnFrame() const { return false; }

    int LastError() const { return FLastError; }
    void ClearLastError() { FLastError = 0; }
    void SetLog(TLineLog log) { FLog = std::move(log); }

protected:
    void Log(const std::string& line) const {
        if (FLog) {
            FLog(line);
        }
    }

    int FLastError = 0;
    TLineLog FLog;
};
