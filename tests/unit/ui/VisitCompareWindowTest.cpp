// The window of "Сравнить с прошлым визитом...": three visits of a site held in memory, the
// last two compared at first, another pair chosen, the PDF of the changes, and one row's
// values across the visits as a chart and as CSV.

#include "ui/visits/VisitCompareWindow.h"

#include "report/ReportRowKinds.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <QChart>
#include <QComboBox>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

// A visit of one device with one loop whose dustiness reads `dust` (empty: the device
// did not answer).
TSiteSnapshot Visit(const std::string& created, const std::string& dust,
                    const std::string& version = "4.10") {
    TSiteSnapshot s;
    s.SiteName = "Школа 5";
    s.Report.Created = created;
    TReportDevice d;
    d.Path = "/0/1/8";
    d.Address = 8;
    d.Type = 7;
    d.Name = "Прибор";
    d.Version = version;
    d.Lost = dust.empty();
    TReportElement e;
    e.Path = "/0/1/8/3";
    e.Name = "Извещатель 3";
    TReportRow row;
    row.Name = "Запылённость";
    row.Value = dust.empty() ? "нет связи" : dust;
    row.Kind = RowKindDustiness;
    e.Rows.push_back(row);
    d.Elements.push_back(e);
    s.Report.Devices.push_back(d);
    return s;
}

std::vector<TSiteSnapshot> ThreeVisits() {
    return {Visit("2025-01-10 10:00:00", "10,00 %"), Visit("2025-04-10 10:00:00", ""),
            Visit("2025-07-10 10:00:00", "30,00 %", "4.20")};
}

TEST(VisitCompareWindow, ComparesTheLastTwoVisitsAndAnyOtherPair) {
    std::vector<QString> asked;
    TVisitCompareWindow window(ThreeVisits(), TCompareThresholds{},
                               [&](QWidget*, const QString& title, const QString&, const QString&) {
                                   asked.push_back(title);
                                   return QString();
                               });
    EXPECT_EQ(window.OlderBox()->currentText(), "2025-04-10 10:00:00");
    EXPECT_EQ(window.NewerBox()->currentText(), "2025-07-10 10:00:00");
    // The firmware changed; the dustiness is not compared with a visit the device missed.
    ASSERT_EQ(window.Comparison().Changes.size(), 1u);
    EXPECT_EQ(window.Comparison().Changes[0].Kind, ESnapshotChange::Firmware);
    ASSERT_EQ(window.ChangesTable()->rowCount(), 1);
    EXPECT_EQ(window.ChangesTable()->item(0, 4)->text(), "4.10");
    EXPECT_EQ(window.ChangesTable()->item(0, 5)->text(), "4.20");

    window.OlderBox()->setCurrentIndex(0);
    ASSERT_EQ(window.Comparison().Changes.size(), 2u);
    EXPECT_EQ(window.Comparison().Changes[1].Kind, ESnapshotChange::RowChanged);
    EXPECT_EQ(window.ChangesTable()->rowCount(), 2);
    EXPECT_EQ(window.ChangesTable()->item(1, 5)->text(), "30,00 %");

    // A cancelled file dialog writes nothing.
    auto* pdf = window.findChild<QPushButton*>("SaveComparisonPdf");
    ASSERT_NE(pdf, nullptr);
    pdf->click();
    EXPECT_EQ(asked.size(), 1u);

    const TTempFolder temp;
    const std::string file = temp.File("changes.pdf");
    EXPECT_EQ(window.SavePdf(file), "");
    QProcess text;
    text.start("pdftotext", {QString::fromStdString(file), "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const std::string content = text.readAllStandardOutput().toStdString();
    EXPECT_NE(content.find("2025-01-10 10:00:00"), std::string::npos) << content;
    EXPECT_NE(content.find("30,00 %"), std::string::npos) << content;
}

TEST(VisitCompareWindow, ShowsARowAcrossTheVisits) {
    TVisitCompareWindow window(ThreeVisits(), TCompareThresholds{}, {});
    ASSERT_EQ(window.RowBox()->count(), 1);
    EXPECT_EQ(window.RowBox()->currentText().toStdString(),
              "Прибор [/0/1/8] / Извещатель 3 / Запылённость");
    // Three visits, of which the middle one has no reading: two points on the chart.
    ASSERT_EQ(window.TrendPoints().size(), 3u);
    EXPECT_FALSE(window.TrendPoints()[1].Number);
    const auto series = window.TrendChart()->series();
    ASSERT_FALSE(series.isEmpty());
    const auto* line = qobject_cast<QLineSeries*>(series.front());
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(line->count(), 2);
    EXPECT_EQ(line->at(0).y(), 10.0);
    EXPECT_EQ(line->at(1).y(), 30.0);

    const TTempFolder temp;
    const std::string file = temp.File("trend.csv");
    EXPECT_EQ(window.SaveTrendCsv(file), "");
    const std::string csv = ReadWholeFile(file);
    EXPECT_NE(csv.find("\r\n2025-01-10 10:00:00;10;10,00 %\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n2025-04-10 10:00:00;;\r\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("\r\n2025-07-10 10:00:00;30;30,00 %\r\n"), std::string::npos) << csv;
}

} // namespace
