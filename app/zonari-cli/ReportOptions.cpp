/*
 * Parses the four options of the report command, each taking one non-empty text value.
 * ParseReportOption maps the option's name to the field it fills, then shares one path for taking
 * and checking the value. It returns ROP_NotReport for other arguments without moving i, ROP_Taken
 * after consuming the value, or ROP_Error with a message. A repeated option overwrites the earlier
 * value.
 */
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
        Every report is also kept as a snapshot of the site (JSON, in the folder
        zonari-snapshots/NAME/ of the program folder, or snapshots/NAME/ of the state
        folder when installed); --site NAME names the site (default: the line). The
        report begins with the changes since the site's last snapshot, or since the
        snapshot --compare SNAPSHOT gives.
compare OLD NEW [--json] [--csv FILE] [--pdf FILE]
        lists what changed between two snapshots of a site: devices removed, added,
        moved to another address or replaced, firmware and configuration versions,
        dustiness, resistance, ADC and voltage rows that moved further than
        [Report] Compare... of zonari.ini, findings new, cleared and still open, and
        the line quality. As text, or as JSON, CSV or an A4 PDF.
)";

EReportOptionParse ParseReportOption(const std::vector<std::string>& args, std::size_t& i,
                                     TCliReportOptions& report, std::string& error) {
    const std::string& arg = args[i];
    // Choosing the target field first lets all four options share the value handling below; any
    // other argument gets nullptr.
    std::string* target = arg == "--pdf"       ? &report.Pdf
                          : arg == "--csv"     ? &report.Csv
                          : arg == "--site"    ? &report.Site
                          : arg == "--compare" ? &report.Compare
                                               : nullptr;
    if (target == nullptr) {
        return ROP_NotReport;
    }
    // The value is written straight into the chosen field, even when it is then refused below.
    if (!TakeOptionValue(args, i, *target, error)) {
        return ROP_Error;
    }
    // An empty value is refused, with the message naming a name for --site and a file name for the
    // others.
    if (target->empty()) {
        error = arg + (arg == "--site" ? " needs a name" : " needs a file name");
        return ROP_Error;
    }
    return ROP_Taken;
}
