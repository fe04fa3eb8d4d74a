/*
 * Parses the zonari-cli command line into TCliOptions. The first argument picks the command. Each
 * later argument is offered in turn to the XML-RPC parser (except for demo), to the shared
 * options, and to the report, monitor and hub parsers, which each say whether they took it.
 * Anything none of them takes is refused. After the loop the hub options are finished and the
 * combinations checked: the monitor's line rules, a hub against a line, a single kind of line, the
 * XML-RPC settings, and a baud rate only on console lines.
 */
#include "CliOptions.h"

#include "common/OptionValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

const char* CliUsageText =
    R"(Usage:
  zonari-cli scan   LINE [--seconds S] [--json]
  zonari-cli events LINE [--seconds S] [--json]
  zonari-cli stats  LINE [--seconds S] [--json]
  zonari-cli demo   [--seconds S] [--json]
  zonari-cli report (LINE | HUB) [--pdf FILE] [--csv FILE] [--site NAME]
                    [--compare SNAPSHOT] [--seconds S] [--json]
  zonari-cli compare OLD NEW [--json] [--csv FILE] [--pdf FILE]
LINE := (--serial PATH | --udp HOST:PORT | --xmlrpc HOST:PORT [--mac MAC]
         [--callback HOST:PORT]) [--port N] [--protocol velta|veltapro] [--baud B]

scan    searches the line (at most S seconds, default 60), reads every element of every
        device found once, prints the tree and exits.
events  prints every event as it arrives, and devices found and lost, for S seconds
        (default: until interrupted).
stats   runs the line for S seconds (default 10) and prints its quality per device and
        for the line: polls, answers, misses, checksum and length errors, retries,
        answer latency, times lost and found, line busy ratio, polls per second.
demo    starts velta-sim on a pseudo-terminal in a temporary program home and a
        simulated hub over TLS, then scans both and follows events for S seconds
        (default 30).
The line is opened as COM N (default 1) with PATH as its device, or as an Ethernet
converter at HOST:PORT, or as a line of the core server at HOST:PORT (XML-RPC): the
device MAC (without it every device of the line by its address), our callback address
(default: the local address toward the core, any free port). --protocol veltapro opens it in console mode, with the console
link at B baud (default 9600); the devices' own line always runs at 9600 baud.
Exit codes: 0 done, 1 the line or a data file could not be used, 2 bad usage,
130 interrupted before the scan ended.
)";

namespace {

// This text is shown in the --baud error and lists the same rates as the table the value is
// checked against.
const char* const BaudRateList = "1200, 2400, 4800, 9600, 19200, 38400, 57600 or 115200";

// from_chars must use the whole text, with no sign or spaces, and the range is inclusive. "80x",
// an empty text, an overflowing number or 0 with low 1 all give false, leaving value unchanged.
bool ParseInt(const std::string& text, int low, int high, int& value) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high) {
        return false;
    }
    value = v;
    return true;
}

} // namespace

std::optional<TCliOptions> ParseCliOptions(int argc, char** argv, std::string& error) {
    // Skips the program name, so args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        error = "no command given";
        return std::nullopt;
    }
    TCliOptions options;
    if (args[0] == "scan") {
        options.Command = CC_Scan;
    } else if (args[0] == "events") {
        options.Command = CC_Events;
    } else if (args[0] == "stats") {
        options.Command = CC_Stats;
    } else if (args[0] == "demo") {
        options.Command = CC_Demo;
    } else if (args[0] == "report") {
        options.Command = CC_Report;
    } else if (args[0] == "monitor") {
        options.Command = CC_Monitor;
    } else {
        error = "unknown command \"" + args[0] + "\"";
        return std::nullopt;
    }
    bool lineGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // i is captured by reference, so TakeOptionValue moves the loop past the value it takes.
        auto value = [&](std::string& out) { return TakeOptionValue(args, i, out, error); };
        std::string text;
        if (options.Command != CC_Demo) {
            // XR_Taken means the XML-RPC parser consumed the argument. Only --xmlrpc itself sets
            // Given and so counts as a line; --mac or --callback alone do not.
            const ECliXmlRpcParse xr = ParseXmlRpcOption(args, i, options.XmlRpc, error);
            if (xr == XR_Bad) {
                return std::nullopt;
            }
            if (xr == XR_Taken) {
                lineGiven = lineGiven || options.XmlRpc.Given;
                continue;
            }
        }
        if (arg == "--json") {
            options.Json = true;
        } else if (arg == "--seconds") {
            if (!value(text)) {
                return std::nullopt;
            }
            char* end = nullptr;
            // The empty check is needed because strtod on "" leaves end on the terminator and
            // would pass as 0. isfinite rejects "inf" and also "nan", which the range test would
            // let through. Fractions such as "1.5" are allowed, up to one year (31536000 s).
            const double s = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0' || !std::isfinite(s) || s < 0 || s > 86400 * 365) {
                error = "bad --seconds \"" + text + "\"";
                return std::nullopt;
            }
            options.Seconds = s;
        } else if (options.Command != CC_Demo && arg == "--serial") {
            if (!value(options.SerialPath) || options.SerialPath.empty()) {
                error = "--serial needs a device path";
                return std::nullopt;
            }
            lineGiven = true;
        } else if (options.Command != CC_Demo && arg == "--udp") {
            if (!value(text)) {
                return std::nullopt;
            }
            // rfind splits at the last colon, so "::1:4000" gives host "::1" and port 4000. A
            // colon at 0 means an empty host; "conv:" fails because the empty port does not parse.
            const auto colon = text.rfind(':');
            if (colon == std::string::npos || colon == 0 ||
                !ParseInt(text.substr(colon + 1), 1, 65535, options.UdpPort)) {
                error = "bad --udp \"" + text + "\" (HOST:PORT)";
                return std::nullopt;
            }
            options.UdpHost = text.substr(0, colon);
            lineGiven = true;
        } else if (options.Command != CC_Demo && arg == "--port") {
            if (!value(text) || !ParseInt(text, 1, 254, options.Port)) {
                error = "bad --port \"" + text + "\" (1..254)";
                return std::nullopt;
            }
        } else if (options.Command != CC_Demo && arg == "--baud") {
            constexpr int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
            // The range check comes first, then membership: 9601 is in range but not in the table,
            // so it is refused.
            if (!value(text) || !ParseInt(text, 1, 115200, options.Baud) ||
                std::find(std::begin(rates), std::end(rates), options.Baud) == std::end(rates)) {
                error = "bad --baud \"" + text + "\" (" + BaudRateList + ")";
                return std::nullopt;
            }
        } else if (options.Command != CC_Demo && arg == "--protocol") {
            if (!value(text)) {
                return std::nullopt;
            }
            if (text == "velta") {
                options.Protocol = PT_Velta;
            } else if (text == "veltapro") {
                options.Protocol = PT_VeltaPro;
            } else {
                error = "bad --protocol \"" + text + "\" (velta or veltapro)";
                return std::nullopt;
            }
        } else if (const auto report = options.Command == CC_Report
                                           ? ParseReportOption(args, i, options.Report, error)
                                           : ROP_NotReport;
                   report != ROP_NotReport) {
            if (report == ROP_Error) {
                return std::nullopt;
            }
        } else if (const auto mon = options.Command == CC_Monitor
                                        ? ParseMonitorOption(args, i, options.Monitor, error)
                                        : MOP_NotMonitor;
                   mon != MOP_NotMonitor) {
            if (mon == MOP_Error) {
                return std::nullopt;
            }
        } else if (const auto hub = options.Command != CC_Demo
                                        ? ParseHubOption(args, i, options.Hub, error)
                                        : HOP_NotHub;
                   hub != HOP_NotHub) {
            if (hub == HOP_Error) {
                return std::nullopt;
            }
        } else {
            error = "unknown option \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Runs even without --hub, so the hub options are always in a finished state.
    if (!FinishHubOptions(options.Hub, error)) {
        return std::nullopt;
    }
    if (options.Command == CC_Monitor) {
        if (const std::string problem =
                MonitorLineProblem(options.Hub.Given, options.Protocol == PT_VeltaPro);
            !problem.empty()) {
            error = problem;
            return std::nullopt;
        }
    }
    // A hub run returns here, before the line checks below.
    if (options.Hub.Given) {
        if (options.Command == CC_Stats) {
            error = "stats needs a line: a hub shows no frames, so it keeps no line statistics";
            return std::nullopt;
        }
        if (lineGiven || options.XmlRpc.MacGiven || options.XmlRpc.CallbackGiven) {
            error = "give either a line or --hub, not both";
            return std::nullopt;
        }
        return options;
    }
    // demo skips every line check.
    if (options.Command != CC_Demo) {
        if (!lineGiven) {
            error = "no line given (--serial PATH, --udp HOST:PORT, --xmlrpc HOST:PORT or --hub "
                    "HOST[:PORT])";
            return std::nullopt;
        }
        // The booleans add up as integers, so --serial with --udp gives 2 and is refused. A
        // repeated --serial still counts as 1.
        if (!options.SerialPath.empty() + !options.UdpHost.empty() + options.XmlRpc.Given > 1) {
            error = "give one of --serial, --udp and --xmlrpc";
            return std::nullopt;
        }
        if (const std::string xr = CheckXmlRpcOptions(options.XmlRpc); !xr.empty()) {
            error = xr;
            return std::nullopt;
        }
        // The device line itself always runs at 9600 baud; only a console link has a
        // speed of its own.
        if (options.Protocol == PT_Velta && options.Baud != 9600) {
            error = "--baud is for console lines (--protocol veltapro); devices talk at 9600";
            return std::nullopt;
        }
    }
    return options;
}
