/*
 * Builds the report as one HTML string. ReportHtml writes the head and style from HtmlPageStart,
 * then a heading with the site, the creation time and the version. It adds the comparison section
 * when changes are given, then each table from ReportTables through ReportTableHtml. Every text of
 * the report and of its tables passes through HtmlEscape before it enters the markup. Only the
 * first table is drawn full width with the attention class, and only it gets the note for no rows.
 */
#include "report/ReportHtml.h"

#include "report/ReportTable.h"
#include "report/ReportTexts.h"
#include "report/SnapshotCompareWriters.h"

// Only the four characters that could open markup or end a double-quoted attribute are replaced. A
// single quote stays as it is, so the result fits text and double-quoted attributes.
std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string HtmlPageStart() {
    return "<html><head><meta charset=\"utf-8\"><style>"
           "h1 { font-size: 16pt; } h2 { font-size: 12pt; margin-top: 12px; }"
           "th { background-color: #e0e0e0; font-weight: bold; }"
           ".attention td { color: #a00000; }"
           "</style></head><body>";
}

std::string ReportTableHtml(const TReportTable& table, bool attention,
                            const std::string& emptyNote) {
    std::string html = "<h2>" + HtmlEscape(table.Caption) + "</h2>";
    // A table with no rows shows only its caption and the note. With an empty note it goes on and
    // draws a header row over an empty body.
    if (table.Rows.empty() && !emptyNote.empty()) {
        return html + "<p>" + HtmlEscape(emptyNote) + "</p>";
    }
    // The summary and the tables with column shares span the page; the others take the
    // width their texts need.
    const bool fullWidth = attention || !table.Widths.empty();
    html += std::string("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"") +
            (fullWidth ? " width=\"100%\"" : "") + (attention ? " class=\"attention\"" : "") +
            "><thead><tr>";
    for (std::size_t c = 0; c < table.Headers.size(); ++c) {
        // Widths holds per-cent shares. Headers past its end get no width attribute: shares {30,
        // 70} on three headers leave the third column's width to the viewer.
        const std::string width = c < table.Widths.size()
                                      ? " width=\"" + std::to_string(table.Widths[c]) + "%\""
                                      : std::string();
        html += "<th" + width + ">" + HtmlEscape(table.Headers[c]) + "</th>";
    }
    html += "</tr></thead><tbody>";
    const std::vector<std::string>* above = nullptr;
    for (const auto& row : table.Rows) {
        html += "<tr>";
        // The leading cells that repeat the row above (the same element, the same
        // device) are left empty, so that each group reads as one block.
        bool repeating = above != nullptr;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // Once a cell differs, repeating stays false for the rest of the row. The last two
            // cells are always written, since c + 2 < size fails for them. For example, rows [A,
            // D1, x, 1] then [A, D1, y, 2]: the second row shows empty, empty, y, 2.
            repeating = repeating && c + 2 < row.size() && (*above)[c] == row[c];
            html += "<td>" + (repeating ? std::string() : HtmlEscape(row[c])) + "</td>";
        }
        html += "</tr>";
        // Points at the element of table.Rows itself, which outlives the loop body, so the next
        // row compares against it.
        above = &row;
    }
    return html + "</tbody></table>";
}

std::string ReportHtml(const TServiceReport& report, const TSnapshotComparison* changes) {
    std::string html = HtmlPageStart();
    html += "<h1>" + HtmlEscape(ReportText(EReportText::Title)) + ": " + HtmlEscape(report.Site) +
            "</h1>";
    html += "<p>" + HtmlEscape(ReportText(EReportText::Created)) + ": " +
            HtmlEscape(report.Created) + "<br>" + HtmlEscape(ReportText(EReportText::Program)) +
            ": Zonari " + HtmlEscape(report.ProgramVersion) + "</p>";
    if (changes != nullptr) {
        html += ComparisonSectionHtml(*changes);
    }
    bool first = true;
    for (const TReportTable& table : ReportTables(report)) {
        // Only the table ReportTables returns first gets the attention style and the no-rows note.
        // The others get an empty note, so they always draw their table, even when it is empty.
        html += ReportTableHtml(table, first,
                                first ? ReportText(EReportText::NothingToNote) : std::string());
        first = false;
    }
    html += "</body></html>";
    return html;
}
