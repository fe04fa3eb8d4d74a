#pragma once
// The serial ports this machine has: on-board UARTs (/dev/ttyS* with a real port behind
// them), USB adapters (/dev/ttyUSB*, /dev/ttyACM*), each with its stable
// /dev/serial/by-id name where udev made one, and the line (COM) number the registry
// store gives it, so that an adapter keeps its line in whatever socket it is plugged.

#include <functional>
#include <string>
#include <vector>

struct TSerialPort {
    std::string DevicePath; // /dev/ttyUSB0
    std::string StablePath; // /dev/serial/by-id/usb-...; empty when there is none
    int ComNumber = 0;      // the line number that names this port; 0: none yet

    // The name to show and to store: the stable one where it exists.
    const std::string& PreferredPath() const {
        return StablePath.empty() ? DevicePath : StablePath;
    }
};

// The ports under `devDir` (normally "/dev"), checked against `sysClassTty`
// ("/sys/class/tty"); sorted by kind, then by number.
std::vector<TSerialPort> ListSerialPorts(const std::string& devDir, const std::string& sysClassTty);

// Gives each port the line number whose DEVICE value names it (by its stable name or its
// device path), else the built-in number of /dev/ttyS<n> (n + 1) when no line claims that
// number with a DEVICE of its own. `deviceOfLine(n)` is line n's DEVICE value, empty when
// unset; numbers 1 to `lastLine` are looked at.
void AssignComNumbers(std::vector<TSerialPort>& ports,
                      const std::function<std::string(int)>& deviceOfLine, int lastLine = 254);

// The line number a port without one gets: the lowest from 1 to `lastLine` that
// `canAdd` accepts, has no DEVICE value and is not the built-in number of a listed UART.
// 0 when there is none.
int FreeComNumber(const std::vector<TSerialPort>& ports,
                  const std::function<std::string(int)>& deviceOfLine,
                  const std::function<bool(int)>& canAdd, int lastLine = 254);

// The text the port selector shows: "COM3  /dev/serial/by-id/..." or the path alone.
std::string SerialPortText(const TSerialPort& port);
