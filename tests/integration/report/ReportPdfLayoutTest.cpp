// The report's PDF read back as text page by page: each table row on one page, each
// header word whole, in both languages of the language file.

#include "report/ReportPdf.h"
#include "report/ReportTable.h"
#include "report/ReportTexts.h"
#include "support/DataPaths.h"
#include "support/LangDataModule.h"
#include "support/TempFolder.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;

// The words pdftotext reads from one page (1-based); empty past the last page.
std::set<std::string> PageWords(const fs::path& pdf, int page) {
    QProcess p;
    p.start("pdftotext", {"-f", QString::number(page), "-l", QString::number(page),
                          QString::fromStdString(pdf.string()), "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    std::set<std::string> words;
    // Compatibility forms read as their letters: the font's "ﬁ" ligature is "fi".
    for (const QString& word : QString::fromUtf8(p.readAllStandardOutput())
                                   .normalized(QString::NormalizationForm_KC)
                                   .split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
        words.insert(word.toStdString());
    }
    return words;
}

std::string RowTag(std::size_t row, char end) {
    return "r" + std::to_string(row) + end;
}

// Devices with long names and elements whose values wrap to several lines: a row of the
// element table is opened by the word "r<n>a" and closed by "r<n>z".
TServiceReport WrappingReport(std::size_t& rows) {
    TServiceReport report;
    report.Site = "COM3 (/dev/ttyUSB0)";
    report.Created = "2026-12-13 10:00:00";
    report.ProgramVersion = "1.0";
    rows = 0;
    for (int address = 1; address <= 6; ++address) {
        TReportDevice d;
        d.Path = "/0/3/" + std::to_string(address);
        d.Address = address;
        d.Type = 30;
        d.Name = "Power supply unit with battery monitoring and two outputs";
        d.Version = "3.12";
        d.Loader = address == 6;
        for (int e = 1; e <= 5; ++e) {
            TReportElement element;
            element.Path = d.Path + "/" + std::to_string(e);
            element.Name = "Output channel number " + std::to_string(e);
            element.Type = 4;
            element.State = "Norm";
            for (int r = 0; r < 4; ++r) {
                const std::size_t n = rows++;
                element.Rows.push_back(
                    {"Voltage on the output line",
                     RowTag(n, 'a') +
                         " measured twenty four point one volts within limits of the "
                         "supply " +
                         RowTag(n, 'z'),
                     "", false});
            }
            d.Elements.push_back(std::move(element));
        }
        report.Devices.push_back(std::move(d));
    }
    report.Attention.push_back({EReportAttention::InLoader, "/0/3/6", "Power supply [/0/3/6]",
                                ReportText(EReportText::InLoader)});
    return report;
}

class ReportPdfLayout : public testing::TestWithParam<int> {
protected:
    void SetUp() override {
        TLangDataModule::CreateInstance((SourceFolder() / "data" / "lang").string() + "/",
                                        GetParam());
    }
    void TearDown() override { TLangDataModule::ReleaseInstance(); }

    const TTempFolder temp;
};

TEST_P(ReportPdfLayout, RowsStayWholeAndHeadersKeepTheirWords) {
    std::size_t rows = 0;
    const TServiceReport report = WrappingReport(rows);
    const fs::path pdf = temp.Path() / "report.pdf";
    std::string error;
    ASSERT_TRUE(WriteReportPdf(report, pdf.string(), error)) << error;

    std::vector<std::set<std::string>> pages;
    for (int page = 1;; ++page) {
        std::set<std::string> words = PageWords(pdf, page);
        if (words.empty()) {
            break;
        }
        pages.push_back(std::move(words));
    }
    ASSERT_GE(pages.size(), 2u) << "the fixture fills more than one page";

    // Every row opens and closes on the same page.
    for (std::size_t n = 0; n < rows; ++n) {
        int opened = -1;
        int closed = -1;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            if (pages[p].count(RowTag(n, 'a'))) {
                opened = static_cast<int>(p);
            }
            if (pages[p].count(RowTag(n, 'z'))) {
                closed = static_cast<int>(p);
            }
        }
        ASSERT_GE(opened, 0) << "row " << n;
        EXPECT_EQ(opened, closed) << "row " << n << " is split between pages";
    }

    // Every word of every header stands whole on the page, and the element table's header
    // is repeated on each page it continues on.
    std::set<std::string> all;
    for (const auto& page : pages) {
        all.insert(page.begin(), page.end());
    }
    for (const TReportTable& table : ReportTables(report)) {
        for (const std::string& header : table.Headers) {
            for (const QString& word : QString::fromStdString(header).split(' ')) {
                EXPECT_TRUE(all.count(word.toStdString())) << "header word broken: " << header;
            }
        }
    }
    const std::string valueHeader = ReportText(EReportText::ColValue);
    for (std::size_t p = 1; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].count(valueHeader)) << "page " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Report, ReportPdfLayout, testing::Values(1, 2),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? "Russian" : "English";
                         });

} // namespace
