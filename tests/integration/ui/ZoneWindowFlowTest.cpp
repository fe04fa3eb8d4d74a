// The zone selection window's whole flow as a user goes through it, on the offscreen
// platform against velta-sim: opened from the main window, a serial line added through the
// line dialog, its devices found by the fast search started from the line's status icon,
// loops ticked, OK, and the main window's loop table holds exactly those loops; then the
// line set saved to a file, the line deleted, the file loaded, and the same line comes
// back with the same devices.

#include "core/BaseLine.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "support/UserAnswers.h"
#include "support/WithDialog.h"
#include "ui/linedialogs/LineDialogHooks.h"
#include "ui/linedialogs/frmDeleteLine.h"
#include "ui/linedialogs/frmLineDialog.h"
#include "ui/main/LoopRows.h"
#include "ui/zones/ZoneTreeModel.h"
#include "ui/zones/frmDeviceTree.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int Port = 7;

class ZoneWindowFlowTest : public TSimLineWindowTest {
protected:
    void SetUp() override {
        TMainFormServices services;
        services.ShowMessage = [this](QWidget*, EMessageBoxKind, const QString&,
                                      const QString& text) { boxes.push_back(text); };
        // The window as the program opens it, with the line dialogs plugged in.
        services.OpenZoneSelection = [this](QWidget* mainWindow) {
            TDeviceTreeFormServices zoneServices;
            KeepBoxesAndAnswer(zoneServices, boxes, questions, AlwaysYes);
            zoneServices.SaveFileName = [this](QWidget*, const QString&) {
                return QString::fromStdString(configFile.string());
            };
            zoneServices.OpenFileName = [this](QWidget*, const QString&) {
                return QString::fromStdString(configFile.string());
            };
            zoneServices.ResetMainWindow = [this] {
                linesAtReset.push_back(local->ChildCount());
                form->WMRESETDATA();
            };
            SetLineDialogHooks(zoneServices, controller(), languages(), settings);
            TDeviceTreeForm zones(controller(), languages(), settings, zoneServices, mainWindow);
            zones.show();
            whileOpen(zones);
            return zones.result() == QDialog::Accepted;
        };
        ASSERT_NO_FATAL_FAILURE(StartLineAndWindow(Port, services, {1, 2}));
    }

    // Opens the zone window through the main window's menu, runs `act` while it is open.
    void OpenZones(std::function<void(TDeviceTreeForm&)> act) {
        bool opened = false;
        whileOpen = [&](TDeviceTreeForm& zones) {
            opened = true;
            act(zones);
        };
        form->Action("mnusearch")->trigger();
        EXPECT_TRUE(opened);
    }
    static TZoneNode* LineNode(TDeviceTreeForm& zones) {
        return zones.Tree().FindExact("/0/" + std::to_string(Port));
    }
    static std::size_t LoopCount(TDeviceTreeForm& zones) {
        std::size_t loops = 0;
        if (TZoneNode* line = LineNode(zones)) {
            for (auto& device : line->Children) {
                loops += device->Children.size();
            }
        }
        return loops;
    }
    // "[path] name" of the line's devices as the window shows them, sorted.
    static std::vector<std::string> DeviceCaptions(TDeviceTreeForm& zones) {
        std::vector<std::string> captions;
        if (TZoneNode* line = LineNode(zones)) {
            for (auto& device : line->Children) {
                captions.push_back(zones.Model()
                                       ->data(zones.Model()->IndexOf(*device), Qt::DisplayRole)
                                       .toString()
                                       .toStdString());
            }
        }
        std::sort(captions.begin(), captions.end());
        return captions;
    }
    static void Tick(TDeviceTreeForm& zones, TZoneNode& node) {
        // What a click on the check box does.
        ASSERT_TRUE(zones.Model()->setData(zones.Model()->IndexOf(node),
                                           static_cast<int>(Qt::Checked), Qt::CheckStateRole));
    }

    fs::path configFile = temp.Path() / "lines.json";
    std::function<void(TDeviceTreeForm&)> whileOpen;
    std::vector<QString> boxes, questions;
    std::vector<std::size_t> linesAtReset; // the local data source's lines at each reset
};

TEST_F(ZoneWindowFlowTest, AddSearchTickOkThenSaveDeleteAndLoadTheLineSet) {
    std::vector<ITreeInterface*> ticked;
    std::vector<std::string> devices;
    OpenZones([&](TDeviceTreeForm& zones) {
        EXPECT_EQ(LineNode(zones), nullptr);
        WithDialog<TfrmLineDialog>(zones.Action("acCOM_Add"), [&](TfrmLineDialog& dialog) {
            dialog.NumberEditor()->setValue(Port);
            dialog.ProtocolSelector()->setCurrentIndex(0); // Velta: the line has no console
            dialog.OkButton()->click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        });
        TZoneNode* line = LineNode(zones);
        ASSERT_NE(line, nullptr) << "the added line is in the tree at once";
        auto& lineObject = dynamic_cast<TBaseLine&>(*line->Object);

        // The fast search, started from the line's status icon, runs over every address.
        ASSERT_TRUE(PumpUntil([&] { return lineObject.getSearchState() == LSS_BASESEARCH; }, 60s));
        ASSERT_TRUE(zones.RunStatusAction(*line));
        EXPECT_EQ(lineObject.getSearchState(), LSS_FASTSEARCH);
        ASSERT_TRUE(PumpUntil([&] { return lineObject.getSearchState() == LSS_BASESEARCH; }, 90s))
            << "the fast search did not end";
        ASSERT_TRUE(PumpUntil([&] { return LoopCount(zones) >= 12; }, 60s)) << LoopCount(zones);
        line = LineNode(zones);
        ASSERT_EQ(line->Children.size(), 2u);
        devices = DeviceCaptions(zones);

        // The first and the last loop of the first device, and the second device wholly.
        TZoneNode& first = *line->Children[0];
        ASSERT_GE(first.Children.size(), 3u);
        Tick(zones, *first.Children.front());
        Tick(zones, *first.Children.back());
        Tick(zones, *line->Children[1]);
        ticked.push_back(first.Children.front()->Object);
        ticked.push_back(first.Children.back()->Object);
        for (auto& element : line->Children[1]->Children) {
            ticked.push_back(element->Object);
        }
        zones.OkButton()->click();
    });
    ASSERT_FALSE(ticked.empty());
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    const auto& shown = form->SelectedElementList();
    ASSERT_EQ(shown.size(), ticked.size());
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        EXPECT_EQ(static_cast<ITreeInterface*>(shown[i]), ticked[i]) << i;
    }
    EXPECT_EQ(form->Rows().LoopCount(), ticked.size());

    TLineInfo saved;
    ASSERT_TRUE(local->GetLineInfo(Port, saved));
    EXPECT_EQ(saved.protocol, PT_Velta);
    OpenZones([&](TDeviceTreeForm& zones) {
        zones.Action("NSaveConfig")->trigger();
        ASSERT_TRUE(fs::exists(configFile));

        WithDialog<TfrmDeleteLine>(zones.Action("acCOM_Del"), [&](TfrmDeleteLine& dialog) {
            ASSERT_EQ(dialog.LineSelector()->count(), 1);
            dialog.LineSelector()->item(0)->setCheckState(Qt::Checked);
            dialog.OkButton()->click();
        });
        ASSERT_EQ(local->ChildCount(), 0u);
        // The main window let go of the loops while the line was still there.
        ASSERT_FALSE(linesAtReset.empty());
        EXPECT_EQ(linesAtReset.front(), 1u);
        EXPECT_TRUE(form->SelectedElementList().empty());
        EXPECT_EQ(form->Rows().LoopCount(), 0u);
        ASSERT_TRUE(PumpUntil([&] { return LineNode(zones) == nullptr; }, 10s));

        linesAtReset.clear();
        zones.Action("NLoadConfig")->trigger();
        EXPECT_EQ(linesAtReset.size(), 1u) << "the load empties the main window first";
        ASSERT_NE(LineNode(zones), nullptr) << "the loaded line is in the tree";
        ASSERT_TRUE(PumpUntil([&] { return DeviceCaptions(zones).size() >= 2; }, 60s));
        EXPECT_EQ(DeviceCaptions(zones), devices);
        zones.CancelButton()->click();
    });
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    ASSERT_EQ(local->ChildCount(), 1u);
    TLineInfo loaded;
    ASSERT_TRUE(local->GetLineInfo(Port, loaded));
    EXPECT_EQ(loaded.protocol, saved.protocol);
    EXPECT_EQ(loaded.portBaudRate, saved.portBaudRate);
    EXPECT_EQ(loaded.lineType, saved.lineType);
    EXPECT_EQ(loaded.allowReadEvent, saved.allowReadEvent);
}

} // namespace
