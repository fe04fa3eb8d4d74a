#include "line/LineExchange.h"

#include <chrono>
#include <thread>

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

bool ReadPart(TCommVeltaAbstract& port, TRawAnswer& answer, std::size_t wanted) {
    std::size_t got = 0;
    bool ok = port.ReadFile(answer.Bytes.data() + answer.Size, wanted, got);
    answer.Size += got;
    return ok;
}

} // namespace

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

EExchange Exchange(TCommVeltaAbstract& port, const TStringBytes& wire, bool awaitAnswer,
                   const TExchangeSettings& settings, TRawAnswer& answer) {
    answer.Size = 0;
    if (port.IsInvalidHandleValue()) {
        return EX_INVALID;
    }
    const bool switching = !settings.SmartPI && !port.SwitchesDirectionItself();
    port.ClearLastError();
    if (switching) {
        // Assert the transmitter.
        if (!Switch(port, CF_CLRDTR, CF_SETRTS) || port.LastError() != 0) {
            Switch(port, CF_CLRRTS, CF_CLRDTR);
            return EX_LINE;
        }
    }
    const auto started = std::chrono::steady_clock::now();
    const std::size_t size = wire.Size();
    std::size_t written = 0;
    bool ok;
    if (settings.IsOneWriteFile || size < 2) {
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
    if (switching) {
        // Hold the transmitter until the last stop bit has left: the kernel tells when its
        // buffer is empty, the wire time covers adapters that report that too early.
        port.DrainOutput();
        TPortDC dc;
        port.GetCommState(dc);
        auto release =
            started + std::chrono::microseconds(WireTimeUs(size, dc) + settings.TailInUS + 200);
        std::this_thread::sleep_until(release);
        if (port.MayEchoOwnFrame()) {
            port.PurgeComm(PURGE_RXABORT | PURGE_RXCLEAR);
        }
        Switch(port, CF_CLRRTS, CF_SETDTR);
    }
    if (!awaitAnswer) {
        return EX_OK;
    }
    bool read = port.Recv() && ReadAnswer(port, answer);
    if (switching && !port.IsInvalidHandleValue()) {
        Switch(port, CF_CLRDTR, CF_SETRTS);
    }
    return read ? EX_OK : EX_READ;
}

} // namespace LineExchange
