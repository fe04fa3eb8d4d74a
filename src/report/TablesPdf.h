#pragma once
// Tables as an A4 PDF drawn through QPdfWriter: each table as wide as the page with columns
// as wide as their longest word at least, no row split between pages, the header row
// repeated on each page a table continues on, and the page number at the foot. Needs a
// QGuiApplication (the offscreen platform will do: no display is used).

#include "report/ReportTable.h"

#include <string>
#include <vector>

// One table of a PDF: its rows in red when they call for attention; with no rows, the
// caption and EmptyNote in place of the table when the note is not empty.
struct TReportPdfTable {
    TReportTable Table;
    bool Attention = false;
    std::string EmptyNote;
};

// What a PDF of the report's kind shows: the title (at the top and at each page's foot),
// the lines under it, then the tables.
struct TReportPdfDocument {
    std::string Title;
    std::vector<std::string> Lines;
    std::vector<TReportPdfTable> Tables;
};

// False, with the reason in `error`, when the file cannot be written.
bool WriteTablesPdf(const TReportPdfDocument& document, const std::string& path,
                    std::string& error);
