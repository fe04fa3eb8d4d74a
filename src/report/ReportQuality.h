#pragma once
// The report's line-quality section from the sessions' counters: a row for each line the
// devices are on (its totals, busy share and poll rate) and a row for each device (its
// polls, misses, checksum errors, answer latency and losses). A device whose misses or
// checksum errors are above the limits, or that was lost, is marked for the summary.
// Devices nobody counts frames of (behind a hub, which passes only its raw commands'
// answers, or behind a console) get a row that says so instead of zeros.

#include "line/LineQuality.h"
#include "report/ReportSettings.h"
#include "report/ServiceReport.h"

#include <optional>
#include <string>
#include <vector>

// The names of an entry's measures.
inline constexpr const char* QualityMeasurePolls = "polls";
inline constexpr const char* QualityMeasureMisses = "misses";
inline constexpr const char* QualityMeasureCrcErrors = "crcErrors";
inline constexpr const char* QualityMeasureLost = "lost";
inline constexpr const char* QualityMeasureLatencyMean = "latencyMeanMs";
inline constexpr const char* QualityMeasureLatencyMax = "latencyMaxMs";
inline constexpr const char* QualityMeasureMissPercent = "missPercent";
inline constexpr const char* QualityMeasureCrcPercent = "crcPercent";
inline constexpr const char* QualityMeasureBusyPercent = "busyPercent";
inline constexpr const char* QualityMeasurePollRate = "pollRate";

class TDevice;
class TDeviceController;

// The row of a line: its totals from the snapshot.
TReportQualityEntry LineQualityEntry(const std::string& linePath, const TLineQualitySnapshot& line);
// The row of a device; without counters, one that says there are none.
TReportQualityEntry DeviceQualityEntry(const std::string& devicePath,
                                       const std::optional<TQualityCounters>& counters,
                                       const TQualityLimits& limits);

// The rows of the devices in their order, each line's row before its first device; one
// snapshot per line, taken from the data source that keeps the counters.
std::vector<TReportQualityEntry> CollectReportQuality(const TDeviceController& controller,
                                                      const std::vector<const TDevice*>& devices,
                                                      const TQualityLimits& limits);
