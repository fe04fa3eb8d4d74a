// The main window's service report on the offscreen platform against velta-sim: the menu
// item asks for a file through the window's services, reads every element of the shown
// devices and writes the report there.

#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "report/ReportTexts.h"
#include "report/Snapshot.h"
#include "support/FileContent.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "ui/main/ServiceReportRun.h"
#include "ui/visits/VisitCompareWindow.h"

#include <QAction>
#include <QComboBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int Port = 6;

class ServiceReportMenu : public TSimLineWindowTest {
protected:
    // The panel (its loop 3 broken) and device 2 of the demo line.
    virtual std::vector<int> Addresses() const { return {1, 2}; }

    void SetUp() override {
        TMainFormServices services;
        services.ShowMessage = [this](QWidget*, EMessageBoxKind, const QString&,
                                      const QString& text) { boxes.push_back(text); };
        services.SaveFileName = [this](QWidget*, const QString& title, const QString&,
                                       const QString& filters) {
            asked.push_back(title + " | " + filters);
            return answer;
        };
        services.ShowSavedFile = [this](QWidget*, const TSavedFileBox& box) {
            saved.push_back(box);
        };
        ASSERT_NO_FATAL_FAILURE(StartLineAndWindow(Port, services, Addresses()));
        ASSERT_NO_FATAL_FAILURE(OpenLineAndShowAll(Port, false, 12));
    }

    QProgressDialog* Progress() const {
        return form->findChild<QProgressDialog*>("ReportProgress");
    }
    std::size_t ElementsBeingRead() const {
        const auto& elements = form->SelectedElementList();
        return static_cast<std::size_t>(
            std::count_if(elements.begin(), elements.end(),
                          [](const TDeviceElement* e) { return e->IsUpdate(); }));
    }

    QString answer;
    std::vector<QString> asked;
    std::vector<QString> boxes;
    std::vector<TSavedFileBox> saved;
};

// The demo line with its device in the firmware loader beside the two shown.
class ServiceReportMenuWithLoader : public ServiceReportMenu {
protected:
    std::vector<int> Addresses() const override { return {1, 2, 14}; }
};

TEST_F(ServiceReportMenu, TheMenuItemWritesTheCsvOfTheShownDevices) {
    QAction* item = form->Action("miServiceReport");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), "Отчёт об обслуживании...");
    const fs::path csv = temp.Path() / "visit.csv";
    answer = QString::fromStdString(csv.string());
    item->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].contains("*.pdf") && asked[0].contains("*.csv")) << asked[0].toStdString();
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(csv) && fs::file_size(csv) > 0; }, 120s));
    const std::string text = ReadWholeFile(csv);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // Both devices in the device table, and the broken loop of the panel in the summary.
    const std::string port = std::to_string(Port);
    EXPECT_NE(text.find("\r\n/0/" + port + "/1;1;0;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n/0/" + port + "/2;2;1;"), std::string::npos) << text;
    EXPECT_NE(
        text.find("\r\n" + ReportText(EReportText::KindStateNotNormal) + ";/0/" + port + "/1/3;"),
        std::string::npos)
        << text;
    // Its rows were read for the report: the loop's value is there.
    EXPECT_NE(text.find(";507\r\n"), std::string::npos) << text;
    // The line session's counters: the line's row, then each device's with its polls.
    const std::size_t quality = text.find("\r\n" + ReportText(EReportText::LineQuality) + "\r\n" +
                                          ReportText(EReportText::ColPath) + ";" +
                                          ReportText(EReportText::QualityPolls) + ";");
    ASSERT_NE(quality, std::string::npos) << text;
    for (const std::string& path : {"/0/" + port, "/0/" + port + "/1", "/0/" + port + "/2"}) {
        const std::size_t row = text.find("\r\n" + path + ";", quality);
        ASSERT_NE(row, std::string::npos) << path;
        const char first = text[row + 3 + path.size()];
        EXPECT_TRUE(first >= '1' && first <= '9') << path << ": " << text.substr(row, 60);
    }
    EXPECT_TRUE(boxes.empty());
    // The end says where the file is, with a way to open it or its folder.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].Path, answer);
    EXPECT_TRUE(saved[0].Text.contains(answer)) << saved[0].Text.toStdString();
    EXPECT_FALSE(saved[0].OpenFile.isEmpty());
    EXPECT_FALSE(saved[0].OpenFolder.isEmpty());
    EXPECT_TRUE(PumpUntil([&] { return Progress() == nullptr; }, 5s));
}

TEST_F(ServiceReportMenu, TheReadingShowsItsProgressAndCancelStopsIt) {
    const fs::path csv = temp.Path() / "cancelled.csv";
    answer = QString::fromStdString(csv.string());
    form->Action("miServiceReport")->trigger();
    QProgressDialog* progress = Progress();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    const std::size_t elements = form->SelectedElementList().size();
    EXPECT_EQ(progress->maximum(), static_cast<int>(elements));
    EXPECT_TRUE(progress->labelText().contains(QString::number(elements)))
        << progress->labelText().toStdString();
    // Only a few elements are asked at a time, so that cancelling leaves the line at once.
    const std::size_t asked = ElementsBeingRead();
    EXPECT_GT(asked, 0u);
    EXPECT_LT(asked, elements);
    auto* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    // The answers on their way come in; nothing more is asked and nothing is written.
    ASSERT_TRUE(PumpUntil([&] { return ElementsBeingRead() == 0; }, 30s));
    PumpUntil([] { return false; }, 1500ms);
    EXPECT_EQ(ElementsBeingRead(), 0u);
    EXPECT_FALSE(fs::exists(csv));
    EXPECT_TRUE(saved.empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(Progress(), nullptr);

    // A report asked for again runs to its end.
    form->Action("miServiceReport")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !saved.empty(); }, 120s));
    EXPECT_TRUE(fs::exists(csv));
}

TEST_F(ServiceReportMenuWithLoader, ADeviceInItsLoaderIsListedAndNeedsAttention) {
    // The loader device has no elements to show; it is on the line all the same.
    ASSERT_TRUE(PumpUntil(
        [&] { return TServiceReportRun::ReportDevicesOf(form->SelectedElementList()).size() == 3; },
        60s));
    const fs::path csv = temp.Path() / "loader.csv";
    answer = QString::fromStdString(csv.string());
    form->Action("miServiceReport")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return !saved.empty(); }, 120s));
    const std::string text = ReadWholeFile(csv);
    const std::string port = std::to_string(Port);
    EXPECT_NE(text.find("\r\n/0/" + port + "/14;14;7;"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\n" + ReportText(EReportText::KindInLoader) + ";/0/" + port + "/14;"),
              std::string::npos)
        << text;
}

TEST_F(ServiceReportMenu, APdfIsWrittenAndACancelledDialogWritesNothing) {
    QAction* item = form->Action("miServiceReport");
    ASSERT_NE(item, nullptr);
    answer.clear();
    item->trigger();
    ASSERT_EQ(asked.size(), 1u);
    PumpUntil([] { return false; }, 500ms);
    for (const auto& entry : fs::directory_iterator(temp.Path())) {
        const auto extension = entry.path().extension();
        EXPECT_TRUE(extension != ".pdf" && extension != ".csv") << entry.path();
    }

    const fs::path pdf = temp.Path() / "visit.pdf";
    answer = QString::fromStdString(pdf.string());
    item->trigger();
    ASSERT_TRUE(PumpUntil([&] { return fs::exists(pdf) && fs::file_size(pdf) > 0; }, 120s));
    // Written in one call on the main thread: the file is complete once it is there.
    QProcess text;
    text.start("pdftotext", {answer, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const std::string content = text.readAllStandardOutput().toStdString();
    EXPECT_NE(content.find(ReportText(EReportText::Title)), std::string::npos) << content;
    EXPECT_TRUE(boxes.empty());
}

// Each report is kept as a snapshot of its site (the line), and the menu item beside it
// opens the comparison of the last two visits in a window of its own.
TEST_F(ServiceReportMenu, EachReportIsASnapshotThatTheVisitsWindowCompares) {
    const std::string site = SiteSnapshotFolder(SnapshotsFolder(), "COM" + std::to_string(Port));
    const auto count = [&] { return ListSnapshots(site).size(); };
    const std::size_t before = count();
    QAction* report = form->Action("miServiceReport");
    ASSERT_NE(report, nullptr);
    for (const char* name : {"first.csv", "second.csv"}) {
        const fs::path csv = temp.Path() / name;
        answer = QString::fromStdString(csv.string());
        report->trigger();
        ASSERT_TRUE(PumpUntil([&] { return fs::exists(csv) && fs::file_size(csv) > 0; }, 120s));
    }
    // The snapshots lie in the site's folder, one per report, the folder named after the line.
    ASSERT_EQ(count(), before + 2) << site;
    std::string error;
    const auto last = ReadSnapshot(ListSnapshots(site).back(), error);
    ASSERT_TRUE(last) << error;
    EXPECT_EQ(last->SiteName, "COM" + std::to_string(Port));
    ASSERT_EQ(last->Report.Devices.size(), 2u);
    // The rows keep the answers their values came from: the panel's loop 1 reads 507.
    const std::vector<TReportRow>& rows = last->Report.Devices[0].Elements.at(0).Rows;
    const auto adc = std::find_if(rows.begin(), rows.end(),
                                  [](const TReportRow& row) { return row.Value == "507"; });
    ASSERT_NE(adc, rows.end());
    EXPECT_FALSE(adc->Raw.empty()) << adc->Name;

    QAction* compare = form->Action("miCompareVisits");
    ASSERT_NE(compare, nullptr);
    EXPECT_EQ(compare->text().toStdString(), "Сравнить с прошлым визитом...");
    compare->trigger();
    auto* window = form->findChild<TVisitCompareWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->NewerBox()->count(), static_cast<int>(before + 2));
    EXPECT_EQ(window->NewerBox()->currentText().toStdString(), last->Report.Created);
    // Nothing changed on the line between the two reports: the still open fault of the
    // panel's loop 3 is all the window lists.
    EXPECT_TRUE(window->Comparison().NothingChanged());
    ASSERT_EQ(window->ChangesTable()->rowCount(), 1);
    EXPECT_EQ(window->ChangesTable()->item(0, 1)->text().toStdString(),
              "/0/" + std::to_string(Port) + "/1/3");
    EXPECT_GT(window->RowBox()->count(), 0);
    window->close();
    EXPECT_TRUE(boxes.empty());
}

} // namespace
