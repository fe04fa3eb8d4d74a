#pragma once
// zonari-cli report: a scan of the line or hub as `scan` makes it, then the service
// report written as PDF and/or CSV, or printed as text or JSON.

#include "CliOptions.h"

// Makes the run's application (a QGuiApplication on the offscreen platform only when a
// PDF is asked for, so that CSV and text need no display) and returns the exit code.
int RunCliReport(const TCliOptions& options, char** argv);
