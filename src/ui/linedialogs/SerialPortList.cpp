/*
 * Finds serial ports in a device directory, gives each its udev by-id link, orders them, and maps
 * them to line numbers through a caller-given lookup of each line's DEVICE value. ListSerialPorts
 * scans the directory, drops names of no known kind and ttyS names with no real port behind them,
 * attaches the first matching by-id link, and sorts. AssignComNumbers then sets each port's
 * ComNumber from the lookup or from the UART's own number. FreeComNumber picks a line for a port
 * still at 0, and SerialPortText builds the selector text.
 */
#include "ui/linedialogs/SerialPortList.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

struct TPortKind {
    const char* Prefix;
    bool NeedsUart;
};

// A port's kind is its index in this array, so the sort puts ttyS before ttyUSB before ttyACM.
constexpr TPortKind PortKinds[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

// The number after the prefix; -1 when the rest is not all digits.
int NumberAfter(const std::string& name, const std::string& prefix) {
    // Worked: "ttyS" alone fails the size test; "ttyS12" yields 12; "ttyS1a" parses 1 but stops
    // short of the end, so it yields -1.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    int number = -1;
    const char* begin = name.data() + prefix.size();
    const char* end = name.data() + name.size();
    const auto [last, error] = std::from_chars(begin, end, number);
    return (error == std::errc() && last == end) ? number : -1;
}

// The kernel makes ttyS0..ttyS31 whether or not a UART is there; a real one has a device
// behind it and a port type other than 0 (unknown).
bool HasRealUart(const fs::path& sysClassTty, const std::string& name) {
    std::error_code error;
    const fs::path entry = sysClassTty / name;
    if (!fs::exists(entry / "device", error)) {
        return false;
    }
    std::ifstream typeFile(entry / "type");
    int type = 0;
    // A missing, unreadable or non-numeric type file fails the read, which counts as no UART.
    return typeFile >> type && type != 0;
}

int KindIndex(const std::string& name) {
    for (std::size_t i = 0; i < std::size(PortKinds); ++i) {
        if (NumberAfter(name, PortKinds[i].Prefix) >= 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

std::vector<TSerialPort> ListSerialPorts(const std::string& devDir,
                                         const std::string& sysClassTty) {
    std::vector<TSerialPort> ports;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(devDir, error)) {
        const std::string name = entry.path().filename().string();
        const int kind = KindIndex(name);
        // Skips names of no known kind, and ttyS names whose sysfs entry shows no real UART.
        if (kind < 0 || (PortKinds[kind].NeedsUart && !HasRealUart(sysClassTty, name))) {
            continue;
        }
        ports.push_back({entry.path().string(), {}, 0});
    }
    const fs::path byId = fs::path(devDir) / "serial" / "by-id";
    // Only the link target's file name is compared with the port's, so a relative target such as
    // ../../ttyUSB0 still matches /dev/ttyUSB0.
    for (const auto& link : fs::directory_iterator(byId, error)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(link.path(), linkError);
        if (linkError) {
            continue;
        }
        for (auto& port : ports) {
            // The empty check makes the first matching link a port meets the one it keeps.
            if (port.StablePath.empty() &&
                fs::path(port.DevicePath).filename() == target.filename()) {
                port.StablePath = link.path().string();
            }
        }
    }
    // Orders by kind, then numerically, so ttyUSB2 comes before ttyUSB10; every listed name has a
    // kind, so ka and kb are valid indexes.
    std::sort(ports.begin(), ports.end(), [](const TSerialPort& a, const TSerialPort& b) {
        const std::string na = fs::path(a.DevicePath).filename().string();
        const std::string nb = fs::path(b.DevicePath).filename().string();
        const int ka = KindIndex(na);
        const int kb = KindIndex(nb);
        if (ka != kb) {
            return ka < kb;
        }
        return NumberAfter(na, PortKinds[ka].Prefix) < NumberAfter(nb, PortKinds[kb].Prefix);
    });
    return ports;
}

void AssignComNumbers(std::vector<TSerialPort>& ports,
                      const std::function<std::string(int)>& deviceOfLine, int lastLine) {
    // Each line's DEVICE is read once here, so the lookup runs lastLine times rather than once per
    // port and line.
    std::vector<std::string> devices(static_cast<std::size_t>(lastLine) + 1);
    for (int line = 1; line <= lastLine; ++line) {
        devices[static_cast<std::size_t>(line)] = deviceOfLine(line);
    }
    for (auto& port : ports) {
        port.ComNumber = 0;
        for (int line = 1; line <= lastLine; ++line) {
            const std::string& device = devices[static_cast<std::size_t>(line)];
            if (!device.empty() && (device == port.StablePath || device == port.DevicePath)) {
                port.ComNumber = line;
                break;
            }
        }
        const int uart = NumberAfter(fs::path(port.DevicePath).filename().string(), "ttyS");
        if (port.ComNumber == 0 && uart >= 0 && uart + 1 <= lastLine &&
            devices[static_cast<std::size_t>(uart) + 1].empty()) {
            port.ComNumber = uart + 1;
        }
    }
}

int FreeComNumber(const std::vector<TSerialPort>& ports,
                  const std::function<std::string(int)>& deviceOfLine,
                  const std::function<bool(int)>& canAdd, int lastLine) {
    for (int line = 1; line <= lastLine; ++line) {
        // AssignComNumbers has already given each UART its built-in line, so checking ComNumber
        // also keeps those lines out.
        const bool taken = std::any_of(ports.begin(), ports.end(), [line](const TSerialPort& port) {
            return port.ComNumber == line;
        });
        if (!taken && deviceOfLine(line).empty() && canAdd(line)) {
            return line;
        }
    }
    return 0;
}

std::string SerialPortText(const TSerialPort& port) {
    if (port.ComNumber == 0) {
        return port.PreferredPath();
    }
    // Two spaces separate number and path, e.g. "COM3  /dev/ttyS2".
    return "COM" + std::to_string(port.ComNumber) + "  " + port.PreferredPath();
}
