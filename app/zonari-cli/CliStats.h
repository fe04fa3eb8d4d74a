#pragma once
// Line-quality statistics in zonari-cli: the "stats" command (the line runs for S seconds,
// then the counters per device and for the line are printed) and the counters that scan
// adds to each device.

#include "CliOptions.h"
#include "CliShared.h"
#include "line/LineQuality.h"

#include <optional>
#include <string>

class TLocalDataSource;
class TDevice;

// {"polls", "commands", "answers", "misses", "crcErrors", "lengthErrors", "otherErrors",
//  "retries", "lost", "found", "latencyUs": {"count", "min", "mean", "max"}}
TJson QualityJson(const TQualityCounters& counters);
// The line's totals with its wall time, busy ratio and poll rate.
TJson LineQualityJson(const TLineQualitySnapshot& line);
// One line of text: "polls 120, answers 118, misses 1, crc 1, ..., latency 1.2/4.0 ms".
std::string QualityText(const TQualityCounters& counters);

// The counters of a device of the local data source: nothing for a device of another data
// source (a hub keeps no frame-level statistics) or one not polled directly.
std::optional<TQualityCounters> LocalDeviceQuality(const TLocalDataSource& local,
                                                   const TDevice& device);

// The stats command once the line is open: runs it for `seconds` and prints the
// statistics. Returns the exit code.
int RunCliStats(const TCliOptions& options, double seconds, TLocalDataSource& local);
