#include "ReportOptions.h"

#include "common/OptionValue.h"

const char* CliReportUsageText =
    R"(report  scans like scan (S bounds the search, or the hub's connection), then writes the
        service report of the site: the devices with their versions and static
        information, every element with its rows, and what needs attention (states that
        are alarms or faults, detectors dustier than [Report] DustinessLimit of
        zonari.ini, default 70, sensors with fault flags, devices lost during the run).
        --pdf and --csv write it as an A4 PDF and as CSV (UTF-8, ";"); without them it
        is printed as text, or with --json as one JSON object.
)";

EReportOptionParse ParseReportOption(const std::vector<std::string>& args, std::size_t& i,
                                     TCliReportOptions& report, std::string& error) {
    const std::string& arg = args[i];
    std::string* target = arg == "--pdf" ? &report.Pdf : arg == "--csv" ? &report.Csv : nullptr;
    if (target == nullptr) {
        return ROP_NotReport;
    }
    if (!TakeOptionValue(args, i, *target, error)) {
        return ROP_Error;
    }
    if (target->empty()) {
        error = arg + " needs a file name";
        return ROP_Error;
    }
    return ROP_Taken;
}
