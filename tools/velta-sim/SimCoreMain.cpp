#include "SimCoreMain.h"

#include "SimCore.h"

#include <cstdio>
#include <cstdlib>

namespace {

bool Share(const char* text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || v < 0 || v > 1)
        return false;
    out = v;
    return true;
}

} // namespace

bool ParseSimCoreOption(const std::string& option, const std::function<const char*()>& value,
                        TSimCoreArgs& args, std::string& error) {
    if (option == "--core") {
        std::string v = value();
        const auto colon = v.rfind(':');
        if (colon != std::string::npos) {
            args.Host = v.substr(0, colon);
            v = v.substr(colon + 1);
        }
        char* end = nullptr;
        const long port = std::strtol(v.c_str(), &end, 10);
        if (v.empty() || *end != '\0' || port < 0 || port > 65535) {
            error = "--core needs HOST:PORT (port 0: any free one)";
            return true;
        }
        args.Port = static_cast<int>(port);
        args.On = true;
        return true;
    }
    double* share = option == "--core-no-answer"      ? &args.NoAnswer
                    : option == "--core-wrong-number" ? &args.WrongNumber
                    : option == "--core-delay"        ? &args.Delayed
                    : option == "--core-cut"          ? &args.Cut
                                                      : nullptr;
    if (share == nullptr) {
        if (option != "--core-delay-ms")
            return false;
        char* end = nullptr;
        const char* text = value();
        const long ms = std::strtol(text, &end, 10);
        if (end == text || *end != '\0' || ms < 0 || ms > 600000)
            error = "--core-delay-ms needs milliseconds";
        else
            args.DelayMs = static_cast<int>(ms);
        return true;
    }
    if (!Share(value(), *share))
        error = option + " needs a share between 0 and 1";
    return true;
}

int RunSimCore(const TSimScenario& scenario, const TSimCoreArgs& args, const sigset_t& signals) {
    TSimCore core(scenario);
    core.SetFaults({args.NoAnswer, args.WrongNumber, args.Delayed, args.DelayMs, args.Cut});
    std::string error;
    if (!core.Start(args.Host, args.Port, &error)) {
        std::fprintf(stderr, "velta-sim: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s:%d\n", args.Host.c_str(), core.Port());
    std::fflush(stdout);
    for (;;) {
        const int sig = sigwaitinfo(&signals, nullptr);
        if (sig == SIGINT || sig == SIGTERM)
            break;
        if (sig == SIGUSR2) {
            const auto addresses = core.Line().Addresses();
            core.SendState(6, 1,
                           {"velta-sim", addresses.empty() ? "" : TSimCore::MacOf(addresses[0])});
        }
        if (sig == SIGUSR1) {
            const TSimCoreCounters c = core.Counters();
            std::fprintf(stderr,
                         "core: subscribed %llu, packets %llu, answered %llu, no answer %llu, "
                         "wrong number %llu, delayed %llu, cut %llu, reused numbers %llu\n",
                         static_cast<unsigned long long>(c.Subscribed),
                         static_cast<unsigned long long>(c.Packets),
                         static_cast<unsigned long long>(c.Answered),
                         static_cast<unsigned long long>(c.NoAnswer),
                         static_cast<unsigned long long>(c.WrongNumber),
                         static_cast<unsigned long long>(c.Delayed),
                         static_cast<unsigned long long>(c.Cut),
                         static_cast<unsigned long long>(c.ReusedNumbers));
        }
    }
    core.Stop();
    return 0;
}
