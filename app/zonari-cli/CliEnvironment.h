#pragma once
// The program's environment as every run of zonari-cli uses it, on a line or on a hub.

#include "local/AppLifetime.h"

class TMRSS;

// No lines of an earlier run, local lines on manager, start messages on standard error.
TAppEnvironment CliEnvironment(TMRSS& manager);
