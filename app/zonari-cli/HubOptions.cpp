/*
 * Parses the hub options of the command line into a TCliHubOptions, checks them together, and
 * reads passwords without taking them from the arguments. The caller's argument loop calls
 * ParseHubOption for each argument. It consumes a hub option and its value, advancing i, and
 * leaves other arguments to other parsers. FinishHubOptions runs once after the loop to reject hub
 * options given without --hub and to fill the default port. NormaliseFingerprint turns a typed MD5
 * fingerprint into the upper-case colon form kept in TrustFingerprint, and ReadSecret takes a
 * password from the environment or from the terminal with echo off.
 */
#include "HubOptions.h"

#include "common/OptionValue.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <termios.h>
#include <unistd.h>

// main appends this to the other usage texts to build the help printed for the whole program.
const char* CliHubUsageText =
    R"(Over a hub:
  zonari-cli scan   HUB [--seconds S] [--json]
  zonari-cli events HUB [--seconds S] [--json]
HUB := --hub HOST[:PORT] [--login USER] [--tls] [--trust-certificate MD5]
       [--proxy HOST:PORT [--proxy-login USER]]
PORT defaults to 80, or 443 with --tls. The password comes from ZONARI_HUB_PASSWORD
(the proxy's from ZONARI_PROXY_PASSWORD), else from the terminal, else it is empty.
--trust-certificate trusts that MD5 fingerprint for this host and port, for this run.
A lost hub is tried again after 1 s, the pause doubling up to 30 s, until it is back;
events prints "refused" with the reason (a changed certificate with its fingerprint, a
refused login, the resolver's or the socket's reason) when it does not come back.
)";

namespace {

// The whole text must be digits of one number from 1 to 65535: "80" gives 80, while "8080x",
// "+80", "0", "70000" and "" are all refused and leave port unchanged.
bool ParsePort(const std::string& text, int& port) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < 1 ||
        v > 65535) {
        return false;
    }
    port = v;
    return true;
}

// HOST or HOST:PORT (portRequired: HOST:PORT only).
bool ParseEndpoint(const std::string& text, bool portRequired, std::string& host, int& port) {
    // The last colon splits host from port, so "hub:8080" gives host "hub" and port 8080.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos) {
        // Without a colon, port is left as it was (0 until FinishHubOptions fills the default); an
        // empty text names no host and is refused.
        if (portRequired || text.empty()) {
            return false;
        }
        host = text;
        return true;
    }
    // A leading colon (":80") leaves no host, and "hub:" gives ParsePort an empty text; both are
    // refused before host is touched.
    if (colon == 0 || !ParsePort(text.substr(colon + 1), port)) {
        return false;
    }
    host = text.substr(0, colon);
    return true;
}

} // namespace

// Walks exactly 16 pairs of hex digits, each pair after the first preceded by one colon,
// upper-casing as it copies. "ab:cd:…" of 47 characters gives "AB:CD:…", and any other separator,
// a missing digit or a short text gives empty.
std::string NormaliseFingerprint(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    for (int byte = 0; byte < 16; ++byte) {
        if (byte > 0) {
            if (i >= text.size() || text[i] != ':') {
                return {};
            }
            out += ':';
            ++i;
        }
        for (int digit = 0; digit < 2; ++digit, ++i) {
            if (i >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i]))) {
                return {};
            }
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        }
    }
    // Characters left after the sixteenth pair, such as a trailing colon, make the whole text
    // invalid.
    return i == text.size() ? out : std::string();
}

EHubOptionParse ParseHubOption(const std::vector<std::string>& args, std::size_t& i,
                               TCliHubOptions& hub, std::string& error) {
    const std::string& arg = args[i];
    const bool known = arg == "--hub" || arg == "--login" || arg == "--tls" ||
                       arg == "--trust-certificate" || arg == "--proxy" || arg == "--proxy-login";
    // Unknown arguments return without moving i, so the caller can offer the same argument to its
    // other option parsers.
    if (!known) {
        return HOP_NotHub;
    }
    // --tls is a flag with no value, so i stays on it.
    if (arg == "--tls") {
        hub.Tls = true;
        return HOP_Taken;
    }
    std::string text;
    if (!TakeOptionValue(args, i, text, error)) {
        return HOP_Error;
    }
    // A repeated --hub overwrites the host, but the port only when given: "--hub a:81 --hub b"
    // ends with host b on port 81.
    if (arg == "--hub") {
        if (!ParseEndpoint(text, false, hub.Host, hub.Port)) {
            error = "bad --hub \"" + text + "\" (HOST[:PORT])";
            return HOP_Error;
        }
        hub.Given = true;
    } else if (arg == "--login") {
        hub.Login = text;
    } else if (arg == "--trust-certificate") {
        // Kept in normalised form, so the trust list is later given the upper-case colon spelling
        // whatever case was typed.
        hub.TrustFingerprint = NormaliseFingerprint(text);
        if (hub.TrustFingerprint.empty()) {
            error = "bad --trust-certificate \"" + text + "\" (16 hex bytes, AA:BB:...)";
            return HOP_Error;
        }
    } else if (arg == "--proxy") {
        if (!ParseEndpoint(text, true, hub.ProxyHost, hub.ProxyPort)) {
            error = "bad --proxy \"" + text + "\" (HOST:PORT)";
            return HOP_Error;
        }
    } else {
        // Only --proxy-login is left among the known options here.
        hub.ProxyLogin = text;
    }
    return HOP_Taken;
}

bool FinishHubOptions(TCliHubOptions& hub, std::string& error) {
    if (!hub.Given) {
        // Without --hub, any other hub option is an error rather than being ignored.
        if (hub.Tls || !hub.Login.empty() || !hub.TrustFingerprint.empty() ||
            !hub.ProxyHost.empty() || !hub.ProxyLogin.empty()) {
            error = "hub options need --hub HOST[:PORT]";
            return false;
        }
        return true;
    }
    if (!hub.ProxyLogin.empty() && hub.ProxyHost.empty()) {
        error = "--proxy-login needs --proxy HOST:PORT";
        return false;
    }
    // Port 0 means none was given: "--hub h --tls" gets 443, "--hub h" gets 80, and "--hub h:8443"
    // keeps 8443.
    if (hub.Port == 0) {
        hub.Port = hub.Tls ? 443 : 80;
    }
    return true;
}

std::string ReadSecret(const char* environmentName, const std::string& prompt) {
    // A set variable wins even when it is empty, so the terminal is never asked then.
    if (const char* value = std::getenv(environmentName)) {
        return value;
    }
    // Without a terminal on standard input, nothing can be typed in answer, so the password is
    // empty.
    if (!::isatty(STDIN_FILENO)) {
        return {};
    }
    termios old{};
    // Echo is restored later only if the old settings could be read.
    const bool restore = ::tcgetattr(STDIN_FILENO, &old) == 0;
    if (restore) {
        termios quiet = old;
        // Only echo is turned off; TCSAFLUSH also drops input typed before the prompt.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // The prompt goes to standard error so that standard output carries only the program's
    // results, JSON included.
    std::cerr << prompt << std::flush;
    std::string secret;
    std::getline(std::cin, secret);
    // With echo off, the typed Enter shows no line break, so one is written here.
    std::cerr << std::endl;
    if (restore) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    }
    return secret;
}
