#pragma once
// Builds the service report from the devices as they were read: every device with its
// versions and static information, every element with its rows, and the summary of what
// needs attention.

#include "report/ServiceReport.h"

#include <optional>
#include <string>
#include <vector>

class TDevice;
class TStateKinds;

struct TReportInput {
    std::string Site;
    std::string Created; // local date and time as it is shown
    std::string ProgramVersion;
    // Detectors whose dustiness is above this value need cleaning.
    double DustinessLimit = 0;
    std::vector<TReportLostDevice> LostDuringRun;
    std::optional<std::vector<TReportQualityEntry>> LineQuality;
};

// The devices in the order they are listed (tree order); states are judged by `states`.
TServiceReport BuildServiceReport(const std::vector<const TDevice*>& devices, TReportInput input,
                                  const TStateKinds& states);

// The program's version as the report shows it.
std::string ReportProgramVersion();
