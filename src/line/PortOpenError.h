#pragma once
// Why a serial port cannot be opened, in the system's words and with what the user can do:
// "Permission denied" names the dialout group, "Device or resource busy" the process that
// holds the port when it can be found.

#include <string>
#include <vector>

struct TPortHolder {
    int Pid = 0;
    std::string Name; // the process's command name (/proc/<pid>/comm)
};

// The processes that have `devicePath` open, found through <procRoot>/<pid>/fd/* (only the
// processes whose descriptors the user may look at), in pid order.
std::vector<TPortHolder> FindPortHolders(const std::string& devicePath,
                                         const std::string& procRoot = "/proc");

// Tries the port the way a line opens it (read-write, no controlling terminal, a serial
// device, an exclusive lock) and closes it again: 0 when that works, else the error number
// (ENOTTY: not a serial device, EBUSY: another program has it locked).
int ProbePortOpen(const std::string& devicePath);

// The text for error number `error` met when opening `devicePath`:
//   "No such file or directory"
//   "Permission denied; add the user to the dialout group ..."
//   "Device or resource busy; held by minicom (pid 4242)"
std::string PortOpenErrorText(const std::string& devicePath, int error);
