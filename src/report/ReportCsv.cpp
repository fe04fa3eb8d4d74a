#include "report/ReportCsv.h"

#include "common/CsvText.h"
#include "report/ReportTable.h"
#include "report/ReportTexts.h"

std::string ReportCsv(const TServiceReport& report) {
    std::string out = CsvByteOrderMark;
    CsvRecord(out, {ReportText(EReportText::Title), report.Site});
    CsvRecord(out, {ReportText(EReportText::Created), report.Created});
    CsvRecord(out, {ReportText(EReportText::Program), report.ProgramVersion});
    out += "\r\n";
    for (const TReportTable& table : ReportTables(report)) {
        CsvRecord(out, {table.Caption});
        CsvRecord(out, table.Headers);
        for (const auto& row : table.Rows) {
            CsvRecord(out, row);
        }
        out += "\r\n";
    }
    return out;
}

bool WriteReportCsv(const TServiceReport& report, const std::string& path, std::string& error) {
    return WriteCsvText(ReportCsv(report), path, error);
}
