#pragma once
// The options of zonari-cli report: [--pdf FILE] [--csv FILE].

#include <string>
#include <vector>

struct TCliReportOptions {
    std::string Pdf;
    std::string Csv;
};

enum EReportOptionParse { ROP_NotReport, ROP_Taken, ROP_Error };

// Takes args[i] (and its value) when it is a report option.
EReportOptionParse ParseReportOption(const std::vector<std::string>& args, std::size_t& i,
                                     TCliReportOptions& report, std::string& error);

extern const char* CliReportUsageText;
