#pragma once
// One run of zonari-cli on a hub: the same start-up as on a line, the hub added as a data
// source, then a scan of every hub line and/or following events (reconnecting after a
// loss).

#include "CliOptions.h"

// Returns the process exit code.
int RunCliOnHub(const TCliOptions& options, bool scan, bool events, double eventSeconds);
