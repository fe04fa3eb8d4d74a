#pragma once
// velta-sim --core: the options of the core-server mode and its run until a signal.

#include "SimScenario.h"

#include <csignal>
#include <functional>
#include <string>

struct TSimCoreArgs {
    bool On = false;
    std::string Host = "127.0.0.1";
    int Port = 0;
    double NoAnswer = 0, WrongNumber = 0, Delayed = 0;
    int DelayMs = 3000;
    double Cut = 0;
};

// Takes `option` (with its value from `value`) when it belongs to the core mode.
bool ParseSimCoreOption(const std::string& option, const std::function<const char*()>& value,
                        TSimCoreArgs& args, std::string& error);
// Serves until SIGINT or SIGTERM; SIGUSR2 sends OnState to the subscribers.
int RunSimCore(const TSimScenario& scenario, const TSimCoreArgs& args, const sigset_t& signals);
