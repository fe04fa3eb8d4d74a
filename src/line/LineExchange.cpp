#include "line/LineExchange.h"

#include <cerrno>
#include <ctime>

namespace LineExchange {

std::string SerialPortName(int portNumber) {
    return (portNumber < 10 ? "COM" : "\\\\.\\COM") + std::to_string(portNumber);
}

TCommTimeouts OpenTimeouts(const TTimeoutSettings& s) {
    TCommTimeouts t;
    t.ReadIntervalTimeout = s.CmdIntervalTimeout;
    t.ReadTotalTimeoutMultiplier = s.CmdTimeoutMultiplier;
    t.ReadTotalTimeoutConstant = s.CmdTimeoutConstant == 0 ? 30 : s.CmdTimeoutConstant;
    t.WriteTotalTimeoutMultiplier = 0;
    t.WriteTotalTimeoutConstant = s.CmdTotalWriteConstant;
    return t;
}

TCommTimeouts RequestTimeouts(const TTimeoutSettings& s, std::uint8_t command, bool deviceLost,
                              bool forced, int callerWaitMs) {
    TCommTimeouts t;
    if (command == 1 || command == 3) {
        t.ReadIntervalTimeout = s.IntervalTimeout;
        t.ReadTotalTimeoutMultiplier = s.TimeoutMultiplier;
        t.ReadTotalTimeoutConstant = s.TimeoutConstant == 0 ? 30 : s.TimeoutConstant;
        t.WriteTotalTimeoutConstant = s.TotalWriteConstant;
    } else {
        t.ReadIntervalTimeout = s.CmdIntervalTimeout;
        t.ReadTotalTimeoutMultiplier = s.CmdTimeoutMultiplier;
        if (deviceLost && !forced) {
            t.ReadTotalTimeoutConstant = 1;
        } else if (callerWaitMs > 0) {
            t.ReadTotalTimeoutConstant = static_cast<std::uint32_t>(callerWaitMs);
        } else {
            t.ReadTotalTimeoutConstant = s.CmdTimeoutConstant;
        }
        t.WriteTotalTimeoutConstant = s.CmdTotalWriteConstant;
    }
    t.WriteTotalTimeoutMultiplier = 0;
    return t;
}

bool OpenSerial(TCommVeltaAbstract& port, TPortDC& dc, std::uint32_t speed,
                const TTimeoutSettings& timeouts) {
    port.ClosePortFileHandle();
    if (!port.CreateFile()) {
        return false;
    }
    TPortDC wanted = dc;
    wanted.BaudRate = speed;
    if (!port.SetCommState(wanted) || !port.GetCommState(dc)) {
        port.ClosePortFileHandle();
        return false;
    }
    port.SetupComm(300, 0);
    port.SetCommTimeOuts(OpenTimeouts(timeouts));
    return true;
}

long long WireTimeUs(std::size_t count, const TPortDC& dc) {
    if (dc.BaudRate == 0) {
        return 0;
    }
    // 9 bits (start and data) plus the stop bits, in tenths of a bit.
    long long stopTenths = dc.StopBits == SB_ONE ? 10 : (dc.StopBits == SB_ONE5 ? 15 : 20);
    long long tenths = static_cast<long long>(count) * (90 + stopTenths);
    return tenths * 100000 / dc.BaudRate;
}

namespace {

bool Switch(TCommVeltaAbstract& port, ECommFunction a, ECommFunction b) {
    bool ok = port.EscapeCommFunction(a);
    return port.EscapeCommFunction(b) && ok;
}

bool Switching(const TCommVeltaAbstract& port, const TExchangeSettings& settings) {
    return !settings.SmartPI && !port.SwitchesDirectionItself();
}

bool ReadPart(TCommVeltaAbstract& port, TRawAnswer& answer, std::size_t wanted) {
    std::size_t got = 0;
    bool ok = port.ReadFile(answer.Bytes.data() + answer.Size, wanted, got);
    answer.Size += got;
    return ok;
}

} // namespace

void SleepUntil(TClock::time_point deadline) {
    // steady_clock is CLOCK_MONOTONIC: its time since the epoch is the timer's own value.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count();
    timespec at{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

bool ReadAnswer(TCommVeltaAbstract& port, TRawAnswer& answer) {
    answer.Size = 0;
    if (!ReadPart(port, answer, 6)) {
        return false;
    }
    if (answer.Size == 6 && answer.Bytes[1] > 5) {
        return ReadPart(port, answer, static_cast<std::size_t>(answer.Bytes[1]) - 5);
    }
    return true;
}

EExchange Transmit(TCommVeltaAbstract& port, std::span<const std::uint8_t> wire, bool oneWrite,
                   const TExchangeSettings& settings, TClock::time_point* listenFrom) {
    if (port.IsInvalidHandleValue()) {
        return EX_INVALID;
    }
    const bool switching = Switching(port, settings);
    port.ClearLastError();
    if (switching) {
        // Assert the transmitter.
        if (!Switch(port, CF_CLRDTR, CF_SETRTS) || port.LastError() != 0) {
            Switch(port, CF_CLRRTS, CF_CLRDTR);
            return EX_LINE;
        }
    }
    const auto started = TClock::now();
    const std::size_t size = wire.size();
    std::size_t written = 0;
    bool ok;
    if (oneWrite || size < 2) {
        ok = port.WriteFile(wire.data(), size, written);
    } else {
        std::size_t tail = 0;
        ok = port.WriteFile(wire.data(), size - 1, written) &&
             port.WriteFile(wire.data() + size - 1, 1, tail);
        written += tail;
    }
    if (ok) {
        ok = port.Send();
    }
    if (!ok || written != size) {
        if (switching && !port.IsInvalidHandleValue()) {
            Switch(port, CF_CLRRTS, CF_SETDTR);
        }
        return EX_WRITE;
    }
    TPortDC dc;
    port.GetCommState(dc);
    const auto onWire = started + std::chrono::microseconds(WireTimeUs(size, dc));
    if (!switching) {
        if (listenFrom != nullptr) {
            *listenFrom = onWire;
        }
        return EX_OK;
    }
    // Hold the transmitter until the last stop bit has left, then release at once.
    const auto release = onWire + std::chrono::microseconds(settings.TailInUS + 200);
    SleepUntil(release);
    if (port.MayEchoOwnFrame()) {
        port.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
    }
    Switch(port, CF_CLRRTS, CF_SETDTR);
    if (listenFrom != nullptr) {
        *listenFrom = release;
    }
    return EX_OK;
}

void AfterAnswer(TCommVeltaAbstract& port, const TExchangeSettings& settings) {
    if (Switching(port, settings) && !port.IsInvalidHandleValue()) {
        Switch(port, CF_CLRDTR, CF_SETRTS);
    }
}

EExchange Exchange(TCommVeltaAbstract& port, const TStringBytes& wire, bool awaitAnswer,
                   const TExchangeSettings& settings, TRawAnswer& answer) {
    answer.Size = 0;
    const EExchange sent = Transmit(port, std::span<const std::uint8_t>(wire.data(), wire.Size()),
                                    settings.IsOneWriteFile, settings);
    if (sent != EX_OK || !awaitAnswer) {
        return sent;
    }
    const bool read = port.Recv() && ReadAnswer(port, answer);
    AfterAnswer(port, settings);
    return read ? EX_OK : EX_READ;
}

EExchange Listen(TCommVeltaAbstract& port, const TExchangeSettings& settings, TRawAnswer& answer) {
    answer.Size = 0;
    if (port.IsInvalidHandleValue()) {
        return EX_INVALID;
    }
    if (Switching(port, settings)) {
        Switch(port, CF_CLRRTS, CF_SETDTR);
    }
    const bool read = port.Recv() && ReadAnswer(port, answer);
    AfterAnswer(port, settings);
    return read ? EX_OK : EX_READ;
}

} // namespace LineExchange
