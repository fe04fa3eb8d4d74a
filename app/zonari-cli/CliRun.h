#pragma once
// One run of zonari-cli on a line: start-up shared with the desktop program, the line
// opened on the local data source, then a scan and/or following events.

#include "CliOptions.h"

#include <string>

class THubCliSession;
struct TCliScanHooks;

// Runs the command on the line the options name (the demo passes its own pty, and may add
// a hub to the run). With hooks, the scanned devices go to them instead of being printed.
// Returns the process exit code.
int RunCliOnLine(const TCliOptions& options, bool scan, bool events, double eventSeconds,
                 THubCliSession* hub = nullptr, const TCliScanHooks* hooks = nullptr);
