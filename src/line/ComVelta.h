#pragma once
// TComVelta: a local serial port (RS-232/RS-485 converter or a native RS-485 port) through
// POSIX termios. The device path comes from the port's DEVICE setting, else /dev/ttyS<n-1>.
//
// Reads and writes wait with poll() against the configured timeouts; direction switching
// uses RTS/DTR when the device has modem lines (a pseudo-terminal has none and works without
// them); when the driver supports the kernel's RS-485 mode it is switched on and the kernel
// drives the transmitter. A port that cannot be opened, or that goes away (USB adapter
// unplugged), fails the call, logs a line and reports itself invalid so the session can
// reopen it.

#include "line/CommVeltaAbstract.h"

#include <string>

class TComVelta : public TCommVeltaAbstract {
public:
    // devicePath empty = /dev/ttyS<portNumber-1>.
    explicit TComVelta(int portNumber, std::string devicePath = {});
    ~TComVelta() override;
    TComVelta(const TComVelta&) = delete;
    TComVelta& operator=(const TComVelta&) = delete;

    static std::string DefaultDevicePath(int portNumber);

    int PortNumber() const { return FPortNumber; }
    const std::string& DevicePath() const { return FDevicePath; }
    // Takes effect at the next CreateFile.
    void SetDevicePath(std::string devicePath);
    // Whether CreateFile may switch on the kernel's RS-485 mode (on by default).
    void SetUseKernelRs485(bool use) { FUseKernelRs485 = use; }

    bool HasModemLines() const { return FHasModemLines; }
    bool KernelRs485Active() const { return FKernelRs485; }
    int Handle() const { return FFd; }

    bool Send() override { return true; }
    bool Recv() override { return true; }
    void ClosePortFileHandle() override;
    bool IsInvalidHandleValue() const override { return FFd < 0; }
    bool CreateFile() override;
    bool GetCommState(TPortDC& dc) override;
    bool SetCommState(const TPortDC& dc) override;
    bool GetCommTimeOuts(TCommTimeouts& timeouts) override;
    bool SetCommTimeOuts(const TCommTimeouts& timeouts) override;
    bool SetupComm(std::uint32_t inQueue, std::uint32_t outQueue) override;
    bool EscapeCommFunction(ECommFunction function) override;
    bool PurgeComm(std::uint32_t flags) override;
    bool WriteFile(const std::uint8_t* buffer, std::size_t count, std::size_t& written) override;
    bool ReadFile(std::uint8_t* buffer, std::size_t wanted, std::size_t& read) override;
    bool ClearCommError(TCommStatus& status) override;
    bool DrainOutput() override;
    bool SwitchesDirectionItself() const override { return FKernelRs485; }
    bool MayEchoOwnFrame() const override { return !FPseudoTerminal; }
    bool IsPseudoTerminal() const { return FPseudoTerminal; }

    // errno values that mean the device is gone rather than a passing failure.
    static bool IsDisconnectError(int error);

private:
    bool Fail(int error);
    void MarkDisconnected(int error);
    std::string Name() const;

    int FPortNumber;
    std::string FDevicePath;
    int FFd = -1;
    bool FHasModemLines = false;
    bool FPseudoTerminal = false;
    bool FUseKernelRs485 = true;
    bool FKernelRs485 = false;
    std::uint32_t FSavedRs485Flags = 0;
    TPortDC FDC;
    // The state read back after our own last SetCommState: nobody else sets the port while
    // we hold its lock, so every frame's wire time is computed without asking the driver.
    bool FDCKnown = false;
    // The RTS and DTR levels we last set (-1 = not known since the open).
    int FRtsLevel = -1, FDtrLevel = -1;
    TCommTimeouts FTimeouts;
    std::uint32_t FLastFrame = 0, FLastOverrun = 0, FLastParity = 0, FLastBrk = 0,
                  FLastBufOverrun = 0;
};
