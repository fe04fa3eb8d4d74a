/*
 * Parses the graphical program's options into a TAppOptions in one pass, then checks which options
 * need each other. Each option either sets a flag or takes the next argument as its value, checked
 * where it is read. Any unknown argument, bad value or broken pairing returns nullopt with error
 * set. The options after the first pass are the demo's: screenshot, time limits, language, window,
 * and a demo line or hub with its certificate.
 */
#include "AppOptions.h"

#include "common/OptionValue.h"

#include <cstdlib>
#include <vector>

std::optional<TAppOptions> ParseAppOptions(int argc, char** argv, std::string& error) {
    TAppOptions options;
    // argv[0] is the program's own path, so only the arguments after it are parsed.
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The lambda shares i with the loop, so a value taken by TakeOptionValue is skipped by the
        // next iteration.
        auto value = [&](std::string& out) { return TakeOptionValue(args, i, out, error); };
        std::string text;
        if (arg == "--demo") {
            options.Demo = true;
        } else if (arg == "--screenshot") {
            if (!value(options.Screenshot)) {
                return std::nullopt;
            }
        } else if (arg == "--after" || arg == "--seconds") {
            if (!value(text)) {
                return std::nullopt;
            }
            double& seconds = arg == "--after" ? options.AfterSeconds : options.Seconds;
            char* end = nullptr;
            // strtod must use the whole text and give no negative value: "2.5" passes, while "",
            // "abc", "5s" and "-1" are refused.
            seconds = std::strtod(text.c_str(), &end);
            if (end == text.c_str() || *end != '\0' || seconds < 0) {
                error = arg + " takes a number of seconds";
                return std::nullopt;
            }
        } else if (arg == "--language") {
            if (!value(text)) {
                return std::nullopt;
            }
            // atoi gives 0 for text without a leading number, which the check below refuses along
            // with 0 and negatives.
            options.Language = std::atoi(text.c_str());
            if (options.Language < 1) {
                error = "--language takes a language number from 1";
                return std::nullopt;
            }
        } else if (arg == "--window") {
            if (!value(options.Window)) {
                return std::nullopt;
            }
            if (options.Window != "main" && options.Window != "devices" &&
                options.Window != "zones" && options.Window != "trends") {
                error = "unknown window " + options.Window;
                return std::nullopt;
            }
        } else if (arg == "--demo-line") {
            if (!value(options.DemoLine)) {
                return std::nullopt;
            }
        } else if (arg == "--demo-hub") {
            if (!value(text)) {
                return std::nullopt;
            }
            // The port after the last colon must lie in 1 to 65535: "h:8443" passes, while "h" (no
            // colon, port 0), ":8443" (no host) and "h:70000" are refused.
            const auto colon = text.rfind(':');
            const int port = colon == std::string::npos ? 0 : std::atoi(text.c_str() + colon + 1);
            if (colon == 0 || port <= 0 || port > 65535) {
                error = "--demo-hub takes HOST:PORT";
                return std::nullopt;
            }
            options.DemoHubHost = text.substr(0, colon);
            options.DemoHubPort = port;
        } else if (arg == "--trust-certificate") {
            if (!value(options.DemoHubCertificate)) {
                return std::nullopt;
            }
        } else {
            error = "unknown argument " + arg;
            return std::nullopt;
        }
    }
    // These options only shape a demo run, so without --demo they are errors rather than ignored.
    if (!options.Screenshot.empty() && !options.Demo) {
        error = "--screenshot works with --demo";
        return std::nullopt;
    }
    // Only a positive value counts, so "--seconds 0" passes without --demo.
    if (options.Seconds > 0 && !options.Demo) {
        error = "--seconds works with --demo";
        return std::nullopt;
    }
    if ((!options.DemoLine.empty() || !options.DemoHubHost.empty()) && !options.Demo) {
        error = "--demo-line and --demo-hub work with --demo";
        return std::nullopt;
    }
    // The demo hub and its fingerprint must come together: either one alone is refused.
    if (options.DemoHubHost.empty() != options.DemoHubCertificate.empty()) {
        error = "--demo-hub needs --trust-certificate with the hub's MD5 fingerprint";
        return std::nullopt;
    }
    return options;
}
