/*
 * Drives a serial port through a Linux tty with call names and timeout rules like those of the
 * Win32 serial API. CreateFile opens the device without blocking, locks it for exclusive use, and
 * detects pseudo-terminals, modem lines and, when requested, kernel RS-485 mode. Get/SetCommState
 * translate TPortDC to and from termios. ReadFile and WriteFile turn the stored time-outs into
 * poll deadlines, since VMIN and VTIME are zero. EscapeCommFunction drives RTS and DTR, skipping
 * repeats through cached levels, and ClearCommError reports queued bytes and line errors counted
 * since its last call. Failures go through Fail, which records FLastError and closes the handle on
 * errors that mean the device is gone.
 */
#include "line/ComVelta.h"

#include "line/PortOpenError.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// "No timeout" in the serial-port sense would let a dead line stall the worker for good;
// such waits are bounded instead.
constexpr std::chrono::milliseconds UnboundedWait{10000};
// An interval of this value means "no interval limit" in ReadFile.
constexpr std::uint32_t MaxDword = 0xFFFFFFFFu;
// Device majors of the pseudo-terminal slaves (/dev/pts/N).
constexpr unsigned UnixPtySlaveMajor = 136;

struct TBaud {
    std::uint32_t Rate;
    speed_t Code;
};

// Only these rates are accepted; SetCommState fails with EINVAL for any other rate, such as 14400.
constexpr TBaud BaudRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},
    {150, B150},         {200, B200},         {300, B300},         {600, B600},
    {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
    {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
    {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
    {1500000, B1500000}, {2000000, B2000000},
};

bool BaudCode(std::uint32_t rate, speed_t& code) {
    for (const TBaud& b : BaudRates) {
        if (b.Rate == rate) {
            code = b.Code;
            return true;
        }
    }
    return false;
}

// Returns 0 for a code not in the table, so GetCommState keeps the rate it already had.
std::uint32_t BaudRate(speed_t code) {
    for (const TBaud& b : BaudRates) {
        if (b.Code == code) {
            return b.Rate;
        }
    }
    return 0;
}

// Rounds up to whole milliseconds: 1500 µs left gives 2, and 200 µs gives 1 rather than a poll
// that does not wait. The result is capped at INT_MAX for poll.
int RemainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
        return 0;
    }
    return static_cast<int>(std::min<long long>((left.count() + 999) / 1000, INT_MAX));
}

} // namespace

TComVelta::TComVelta(int portNumber, std::string devicePath)
    : FPortNumber(portNumber), FDevicePath(std::move(devicePath)) {
    if (FDevicePath.empty()) {
        FDevicePath = DefaultDevicePath(portNumber);
    }
}

TComVelta::~TComVelta() {
    ClosePortFileHandle();
}

std::string TComVelta::DefaultDevicePath(int portNumber) {
    // Port 1 maps to /dev/ttyS0, port 3 to /dev/ttyS2; 0 or a negative number also maps to
    // /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(std::max(portNumber, 1) - 1);
}

void TComVelta::SetDevicePath(std::string devicePath) {
    FDevicePath = devicePath.empty() ? DefaultDevicePath(FPortNumber) : std::move(devicePath);
}

std::string TComVelta::Name() const {
    return "port " + std::to_string(FPortNumber) + " (" + FDevicePath + ")";
}

bool TComVelta::IsDisconnectError(int error) {
    // Errors treated as the device having gone, which close the handle.
    return error == EIO || error == ENXIO || error == ENODEV || error == EBADF;
}

// Always returns false, so callers can write return Fail(e). Only an open handle is closed, so a
// repeated failure does not log twice.
bool TComVelta::Fail(int error) {
    FLastError = error;
    if (IsDisconnectError(error) && FFd >= 0) {
        MarkDisconnected(error);
    }
    return false;
}

void TComVelta::MarkDisconnected(int error) {
    Log(Name() + ": device gone: " + std::strerror(error));
    // Keep the error for the session: it decides to reopen on it.
    ClosePortFileHandle();
    FLastError = error;
}

void TComVelta::ClosePortFileHandle() {
    // A no-op when already closed. The RS-485 flags saved at open are put back only if this object
    // switched RS-485 on.
    if (FFd < 0) {
        return;
    }
    if (FKernelRs485) {
        serial_rs485 rs485{};
        if (ioctl(FFd, TIOCGRS485, &rs485) == 0) {
            rs485.flags = FSavedRs485Flags;
            ioctl(FFd, TIOCSRS485, &rs485);
        }
    }
    flock(FFd, LOCK_UN);
    close(FFd);
    FFd = -1;
    FKernelRs485 = false;
    FHasModemLines = false;
    FPseudoTerminal = false;
    FDCKnown = false;
    // -1 means the level is unknown, so the next EscapeCommFunction always issues the ioctl.
    FRtsLevel = FDtrLevel = -1;
}

bool TComVelta::CreateFile() {
    // Any earlier handle is closed first, so reopening the same object is allowed.
    ClosePortFileHandle();
    FLastError = 0;
    // O_NONBLOCK keeps open from waiting on the line and makes reads and writes return EAGAIN,
    // which the poll loops handle; O_NOCTTY keeps the port from becoming the process's controlling
    // terminal.
    int fd = ::open(FDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        FLastError = errno;
        Log("cannot open " + Name() + ": " + PortOpenErrorText(FDevicePath, FLastError));
        return false;
    }
    // Rejects paths that are not terminals, such as regular files, with ENOTTY.
    if (!isatty(fd)) {
        FLastError = ENOTTY;
        Log("cannot open " + Name() + ": not a serial device");
        close(fd);
        return false;
    }
    // No sharing: a second session on the same device is refused.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere is reported as EBUSY.
        FLastError = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd); // before the holders are looked for, so this one is not among them
        Log("cannot open " + Name() + ": " + PortOpenErrorText(FDevicePath, FLastError));
        return false;
    }
    FFd = fd;
    struct stat st {};
    // Device majors 136..143 count as pseudo-terminal slaves.
    FPseudoTerminal = fstat(FFd, &st) == 0 && major(st.st_rdev) >= UnixPtySlaveMajor &&
                      major(st.st_rdev) < UnixPtySlaveMajor + 8;
    int lines = 0;
    // Modem lines are assumed present only if reading them succeeds.
    FHasModemLines = ioctl(FFd, TIOCMGET, &lines) == 0;
    FKernelRs485 = false;
    // RS-485 mode is used only when requested and the driver answers TIOCGRS485. RTS is raised
    // while sending and not after, with no delays; FKernelRs485 is true only if the driver accepts
    // this.
    if (FUseKernelRs485) {
        serial_rs485 rs485{};
        if (ioctl(FFd, TIOCGRS485, &rs485) == 0) {
            FSavedRs485Flags = rs485.flags;
            rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
            rs485.flags &= ~static_cast<std::uint32_t>(SER_RS485_RTS_AFTER_SEND);
            rs485.delay_rts_before_send = 0;
            rs485.delay_rts_after_send = 0;
            FKernelRs485 = ioctl(FFd, TIOCSRS485, &rs485) == 0;
        }
    }
    TCommStatus baseline; // line error counters count from the open on
    ClearCommError(baseline);
    Log(Name() + ": direction " +
        (FKernelRs485     ? "switched by the driver (kernel RS-485 mode)"
         : FHasModemLines ? "switched by the program (RTS/DTR)"
                          : "not switched (no modem lines: the converter switches itself)"));
    return true;
}

// The termios settings are read only once after an open or a SetCommState. Only the baud rate is
// taken from them; every other field is the one last given to SetCommState.
bool TComVelta::GetCommState(TPortDC& dc) {
    if (FFd < 0) {
        return Fail(EBADF);
    }
    if (!FDCKnown) {
        termios tio{};
        if (tcgetattr(FFd, &tio) != 0) {
            return Fail(errno);
        }
        if (std::uint32_t rate = BaudRate(cfgetospeed(&tio)); rate != 0) {
            FDC.BaudRate = rate;
        }
        FDCKnown = true;
    }
    dc = FDC;
    return true;
}

bool TComVelta::SetCommState(const TPortDC& dc) {
    if (FFd < 0) {
        return Fail(EBADF);
    }
    speed_t speed;
    // ByteSize must be 5..8 because it indexes Sizes: a ByteSize of 8 picks Sizes[3], CS8.
    if (!BaudCode(dc.BaudRate, speed) || dc.ByteSize < 5 || dc.ByteSize > 8) {
        return Fail(EINVAL);
    }
    termios tio{};
    if (tcgetattr(FFd, &tio) != 0) {
        return Fail(errno);
    }
    // Raw mode: no line editing, echo or character translation. The software flow-control bits are
    // then cleared and set only as dc asks.
    cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (dc.OutX) {
        tio.c_iflag |= IXON;
    }
    if (dc.InX) {
        tio.c_iflag |= IXOFF;
    }
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    static constexpr tcflag_t Sizes[] = {CS5, CS6, CS7, CS8};
    // CLOCAL ignores the modem status lines and CREAD switches the receiver on.
    tio.c_cflag |= Sizes[dc.ByteSize - 5] | CLOCAL | CREAD;
    // Any parity other than PAR_NONE and PAR_ODD is set as even parity.
    if (dc.Parity != PAR_NONE) {
        tio.c_cflag |= PARENB | (dc.Parity == PAR_ODD ? PARODD : 0);
    }
    // termios has no 1.5 stop bits; the nearest safe choice for a receiver is two.
    if (dc.StopBits != SB_ONE) {
        tio.c_cflag |= CSTOPB;
    }
    if (dc.OutxCtsFlow) {
        tio.c_cflag |= CRTSCTS;
    }
    // With VMIN and VTIME at zero a read returns at once; all waiting is done by poll in ReadFile.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VSTART] = dc.XonChar;
    tio.c_cc[VSTOP] = dc.XoffChar;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    FDCKnown = false; // read back once: the driver may not take every setting
    // Leaving or entering B0, or hardware flow control, moves the modem lines by themselves.
    FRtsLevel = FDtrLevel = -1;
    // If setting the attributes fails, FDC keeps the old values while FDCKnown stays false.
    if (tcsetattr(FFd, TCSANOW, &tio) != 0) {
        return Fail(errno);
    }
    // FDC holds the requested values; GetCommState then replaces only the rate with what the
    // driver reports.
    FDC = dc;
    return true;
}

bool TComVelta::GetCommTimeOuts(TCommTimeouts& timeouts) {
    // Time-outs are only stored, even on a closed port, and take effect in ReadFile and WriteFile.
    timeouts = FTimeouts;
    return true;
}

bool TComVelta::SetCommTimeOuts(const TCommTimeouts& timeouts) {
    FTimeouts = timeouts;
    return true;
}

bool TComVelta::SetupComm(std::uint32_t, std::uint32_t) {
    // The kernel's tty buffers are fixed and larger than any frame.
    return FFd >= 0 ? true : Fail(EBADF);
}

bool TComVelta::EscapeCommFunction(ECommFunction function) {
    if (FFd < 0) {
        return Fail(EBADF);
    }
    if (!FHasModemLines) {
        return true; // a pseudo-terminal or adapter without modem lines
    }
    // Any function other than the two RTS ones acts on DTR; the SET functions give level 1 and the
    // CLR functions level 0.
    const bool rts = function == CF_SETRTS || function == CF_CLRRTS;
    const int level = (function == CF_SETRTS || function == CF_SETDTR) ? 1 : 0;
    int& known = rts ? FRtsLevel : FDtrLevel;
    // A request asserts what the answer before it left asserted: skip the repeat. With
    // hardware flow control the driver moves RTS itself, so every call goes through.
    if (known == level && !FDC.OutxCtsFlow) {
        return true;
    }
    int bits = rts ? TIOCM_RTS : TIOCM_DTR;
    // TIOCMBIS sets the given line bits and TIOCMBIC clears them.
    unsigned long request = level ? TIOCMBIS : TIOCMBIC;
    if (ioctl(FFd, request, &bits) != 0) {
        // After a failure the level is unknown. ENOTTY or EINVAL means the device has no modem
        // lines, so later calls return true at once.
        known = -1;
        if (errno == ENOTTY || errno == EINVAL) {
            FHasModemLines = false;
            return true;
        }
        return Fail(errno);
    }
    known = level;
    return true;
}

bool TComVelta::PurgeComm(std::uint32_t flags) {
    if (FFd < 0) {
        return Fail(EBADF);
    }
    // Abort and clear flags are treated alike. With neither direction requested the call succeeds
    // without flushing anything.
    bool input = flags & (PURGE_RXABORT | PURGE_RXCLEAR);
    bool output = flags & (PURGE_TXABORT | PURGE_TXCLEAR);
    if (!input && !output) {
        return true;
    }
    int queue = input && output ? TCIOFLUSH : (input ? TCIFLUSH : TCOFLUSH);
    if (tcflush(FFd, queue) != 0) {
        return Fail(errno);
    }
    return true;
}

bool TComVelta::WriteFile(const std::uint8_t* buffer, std::size_t count, std::size_t& written) {
    written = 0;
    if (FFd < 0) {
        return Fail(EBADF);
    }
    // The deadline is constant plus multiplier times count in ms: 1000 + 2 × 10 bytes gives 1020
    // ms. When the total is 0 the wait is capped at UnboundedWait, 10 s.
    auto total = std::chrono::milliseconds(FTimeouts.WriteTotalTimeoutConstant +
                                           FTimeouts.WriteTotalTimeoutMultiplier * count);
    Clock::time_point deadline = Clock::now() + (total.count() > 0 ? total : UnboundedWait);
    while (written < count) {
        // A non-blocking write may take only part of the buffer; the loop sends the rest from
        // where written stopped.
        ssize_t n = ::write(FFd, buffer + written, count - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            return Fail(errno);
        }
        // When the driver buffer is full the loop waits for room until the deadline. A time-out
        // sets ETIMEDOUT without calling Fail, so the port stays open, and written tells how much
        // was sent.
        int wait = RemainingMs(deadline);
        if (wait == 0) {
            FLastError = ETIMEDOUT;
            return false;
        }
        pollfd p{FFd, POLLOUT, 0};
        int r = poll(&p, 1, wait);
        if (r < 0 && errno != EINTR) {
            return Fail(errno);
        }
        // An error or hang-up on the descriptor is reported as EIO, which closes the port.
        if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            return Fail(EIO);
        }
    }
    return true;
}

bool TComVelta::ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) {
    read = 0;
    if (FFd < 0) {
        return Fail(EBADF);
    }
    const std::uint32_t interval = FTimeouts.ReadIntervalTimeout;
    // Example: a multiplier of 1, 10 bytes wanted and a constant of 100 give a total of 110 ms.
    const auto total =
        std::chrono::milliseconds(static_cast<long long>(FTimeouts.ReadTotalTimeoutMultiplier) *
                                      static_cast<long long>(wanted) +
                                  FTimeouts.ReadTotalTimeoutConstant);
    // Interval "infinite" with no total timeout: return what is already there.
    const bool immediate = interval == MaxDword && total.count() == 0;
    // When immediate, the deadline is now, so poll does not wait and only bytes already queued are
    // returned.
    const Clock::time_point deadline =
        Clock::now() +
        (immediate ? std::chrono::milliseconds(0) : (total.count() > 0 ? total : UnboundedWait));
    while (read < wanted) {
        int wait = RemainingMs(deadline);
        // The interval limit starts only after the first byte. With an interval of 50 ms, any gap
        // longer than 50 ms between bytes ends the read with what has arrived.
        if (read > 0 && interval > 0 && interval != MaxDword) {
            wait =
                std::min<int>(wait, static_cast<int>(std::min<std::uint32_t>(interval, INT_MAX)));
        }
        pollfd p{FFd, POLLIN, 0};
        int r = poll(&p, 1, wait);
        if (r < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail(errno);
        }
        if (r == 0) {
            break; // total or interval timeout: what arrived is the result
        }
        if (p.revents & POLLNVAL) {
            return Fail(EBADF);
        }
        // A hang-up that still has data pending is read first; the error is reported only once
        // nothing is left to read.
        if ((p.revents & (POLLERR | POLLHUP)) && !(p.revents & POLLIN)) {
            return Fail(EIO);
        }
        ssize_t n = ::read(FFd, buffer + read, wanted - read);
        if (n > 0) {
            read += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return Fail(EIO); // hang-up
        } else if (errno != EAGAIN && errno != EINTR) {
            return Fail(errno);
        }
    }
    // Returns true on a time-out as well; the caller compares read with wanted.
    return true;
}

bool TComVelta::ClearCommError(TCommStatus& status) {
    // Zeroed first, so a failed call reports no queued bytes and no errors.
    status = {};
    if (FFd < 0) {
        return Fail(EBADF);
    }
    int queued = 0;
    if (ioctl(FFd, FIONREAD, &queued) != 0) {
        return Fail(errno);
    }
    status.InQueue = static_cast<std::uint32_t>(std::max(queued, 0));
    serial_icounter_struct counters{};
    // Without interrupt counters (a pseudo-terminal, for instance) Errors stays 0 and the call
    // still succeeds.
    if (ioctl(FFd, TIOCGICOUNT, &counters) == 0) {
        auto delta = [](int now, std::uint32_t& last) {
            // Unsigned subtraction wraps, so a delta is still right when the kernel counter rolls
            // over.
            std::uint32_t d = static_cast<std::uint32_t>(now) - last;
            last = static_cast<std::uint32_t>(now);
            return d;
        };
        status.Errors = delta(counters.frame, FLastFrame) + delta(counters.overrun, FLastOverrun) +
                        delta(counters.parity, FLastParity) + delta(counters.brk, FLastBrk) +
                        delta(counters.buf_overrun, FLastBufOverrun);
    }
    return true;
}

bool TComVelta::DrainOutput() {
    if (FFd < 0) {
        return Fail(EBADF);
    }
    // tcdrain waits until all queued output has been transmitted; it is restarted when a signal
    // interrupts it.
    while (tcdrain(FFd) != 0) {
        if (errno != EINTR) {
            return Fail(errno);
        }
    }
    return true;
}
