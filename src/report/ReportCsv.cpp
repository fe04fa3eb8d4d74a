#include "report/ReportCsv.h"

#include "report/ReportTable.h"
#include "report/ReportTexts.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace {

std::string Field(const std::string& text) {
    if (text.find_first_of(";\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') {
            quoted += '"';
        }
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

void CsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ';';
        }
        out += Field(fields[i]);
    }
    out += "\r\n";
}

std::string ReportCsv(const TServiceReport& report) {
    std::string out = "\xEF\xBB\xBF";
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

bool WriteCsvText(const std::string& text, const std::string& path, std::string& error) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
