/*
 * Parses the two options of the monitor command and says whether a line can be monitored at all.
 * ParseMonitorOption returns MOP_NotMonitor for other arguments without moving i, or MOP_Taken
 * after consuming the option's value, or MOP_Error with a message. MonitorLineProblem is a plain
 * check of the line's kind, returning empty when it is allowed.
 */
#include "MonitorOptions.h"

#include "common/OptionValue.h"

#include <cerrno>
#include <cstdlib>

const char* CliMonitorUsageText =
    R"(  zonari-cli monitor LINE [--seconds S] [--frames N] [--json] [--capture FILE.pcapng]
monitor runs the line as events does and prints every frame written and read, for S
        seconds (default: until interrupted) or until N frames are printed: time,
        direction, address, command or answer code and name, data, checksum verdict, and
        the answer's latency. --json prints one object per frame and line; --capture also
        writes the frames to a pcapng file (link type USER0; tools/wireshark/velta.lua
        dissects it). It needs a serial or UDP line in direct mode (--protocol velta).
)";

EMonitorOptionParse ParseMonitorOption(const std::vector<std::string>& args, std::size_t& i,
                                       TCliMonitorOptions& monitor, std::string& error) {
    if (args[i] == "--frames") {
        std::string text;
        if (!TakeOptionValue(args, i, text, error)) {
            return MOP_Error;
        }
        char* end = nullptr;
        // errno is cleared first so that ERANGE can only come from this call.
        errno = 0;
        const unsigned long long n = std::strtoull(text.c_str(), &end, 10);
        // strtoull accepts a leading minus and wraps it, so "-1" would otherwise become a huge
        // count and is refused by its first character; "", "12x", "0" and values beyond the type's
        // range are refused too.
        if (text.empty() || text[0] == '-' || *end != '\0' || errno == ERANGE || n == 0) {
            error = "bad --frames \"" + text + "\" (a count of frames, at least 1)";
            return MOP_Error;
        }
        monitor.FrameLimit = n;
        return MOP_Taken;
    }
    if (args[i] != "--capture") {
        return MOP_NotMonitor;
    }
    if (!TakeOptionValue(args, i, monitor.CapturePath, error)) {
        return MOP_Error;
    }
    // An empty file name cannot be written to, so it is refused here rather than when capturing
    // starts.
    if (monitor.CapturePath.empty()) {
        error = "--capture needs a file name";
        return MOP_Error;
    }
    return MOP_Taken;
}

// When both hold, the hub's reason is the one given.
std::string MonitorLineProblem(bool hub, bool consoleMode) {
    if (hub) {
        return "the monitor needs a serial or UDP line: a hub passes device commands and "
               "answers, not the frames of its lines";
    }
    if (consoleMode) {
        return "the monitor shows lines in direct mode (--protocol velta); a console link "
               "carries packets of its own";
    }
    return {};
}
