/*
 * Parses the three XML-RPC options into TCliXmlRpc. ParseXmlRpcOption claims --xmlrpc, --mac and
 * --callback, takes each one's value, and checks HOST:PORT values through SplitHostPort.
 * CheckXmlRpcOptions then rejects --mac or --callback when they are given without --xmlrpc.
 */
#include "CliXmlRpc.h"

#include "common/OptionValue.h"

#include <charconv>

namespace {

// HOST:PORT with a port in low..65535.
bool SplitHostPort(const std::string& text, int low, std::string& host, int& port) {
    // Splitting at the last colon keeps a bracketed IPv6 host whole: "[::1]:8080" gives host "::1"
    // and port 8080. A colon at position 0 means an empty host, which is rejected.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    const std::string digits = text.substr(colon + 1);
    int value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Every character after the colon must be a digit and the port must lie in low..65535, so
    // "h:80x", "h:" and "h:70000" all fail.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        value < low || value > 65535) {
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        // The brackets are stripped only when something lies inside them, so "[]" stays as it is.
        host = host.substr(1, host.size() - 2);
    }
    port = value;
    return true;
}

} // namespace

ECliXmlRpcParse ParseXmlRpcOption(const std::vector<std::string>& args, std::size_t& i,
                                  TCliXmlRpc& out, std::string& error) {
    const std::string& arg = args[i];
    // Any other argument returns XR_NotMine with i left unchanged.
    if (arg != "--xmlrpc" && arg != "--mac" && arg != "--callback") {
        return XR_NotMine;
    }
    std::string text;
    if (!TakeOptionValue(args, i, text, error)) {
        return XR_Bad;
    }
    if (arg == "--xmlrpc") {
        // --xmlrpc needs a port of 1 or more, while --callback also accepts 0.
        if (!SplitHostPort(text, 1, out.CoreHost, out.CorePort)) {
            error = "bad --xmlrpc \"" + text + "\" (HOST:PORT)";
            return XR_Bad;
        }
        out.Given = true;
    } else if (arg == "--mac") {
        if (text.empty()) {
            error = "--mac needs the device's MAC";
            return XR_Bad;
        }
        out.MAC = text;
        out.MacGiven = true;
    } else {
        if (!SplitHostPort(text, 0, out.CallbackHost, out.CallbackPort)) {
            error = "bad --callback \"" + text + "\" (HOST:PORT, port 0 for any free one)";
            return XR_Bad;
        }
        out.CallbackGiven = true;
    }
    return XR_Taken;
}

std::string CheckXmlRpcOptions(const TCliXmlRpc& options) {
    if (!options.Given && (options.MacGiven || options.CallbackGiven)) {
        return "--mac and --callback belong to --xmlrpc";
    }
    return std::string();
}
