#pragma once
// The options of zonari-cli report: [--pdf FILE] [--csv FILE] [--site NAME]
// [--compare SNAPSHOT].

#include <string>
#include <vector>

struct TCliReportOptions {
    std::string Pdf;
    std::string Csv;
    std::string Site;    // the site's name for its snapshots; empty: the line's
    std::string Compare; // a snapshot to compare with in place of the site's last one
};

enum EReportOptionParse { ROP_NotReport, ROP_Taken, ROP_Error };

// Takes args[i] (and its value) when it is a report option.
EReportOptionParse ParseReportOption(const std::vector<std::string>& args, std::size_t& i,
                                     TCliReportOptions& report, std::string& error);

extern const char* CliReportUsageText;
