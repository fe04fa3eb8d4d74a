// The zone selection window on the offscreen platform against velta-sim: the devices of
// an open line arrive while it is open, the ticked loops reach the main window with OK,
// cancel keeps the table, a reopened window shows the last choice, and the line set is
// saved and loaded through it.

#include "core/BaseLine.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "support/UserAnswers.h"
#include "ui/main/MainForm.h"
#include "ui/zones/ZoneTreeModel.h"
#include "ui/zones/frmDeviceTree.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeView>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int Port = 6;

class DeviceTreeFormTest : public TSimLineWindowTest {
protected:
    void SetUp() override {
        TMainFormServices services;
        services.ShowMessage = [](QWidget*, EMessageBoxKind, const QString&, const QString&) {};
        // The window as the program opens it; the test acts while it is open.
        services.OpenZoneSelection = [this](QWidget* mainWindow) {
            TDeviceTreeFormServices zoneServices = ZoneServices();
            zoneServices.ResetMainWindow = [this] {
                ++resets;
                form->WMRESETDATA();
            };
            TDeviceTreeForm zones(controller(), languages(), settings, zoneServices, mainWindow);
            zones.show();
            whileOpen(zones);
            return zones.result() == QDialog::Accepted;
        };
        ASSERT_NO_FATAL_FAILURE(StartLineAndWindow(Port, services, {1, 2}));
    }
    TDeviceTreeFormServices ZoneServices() {
        TDeviceTreeFormServices s;
        KeepBoxesAndAnswer(s, boxes, questions, overwrite);
        s.SaveFileName = [this](QWidget*, const QString& filter) {
            filters.push_back(filter);
            return QString::fromStdString(configFile.string());
        };
        s.OpenFileName = [this](QWidget*, const QString& filter) {
            filters.push_back(filter);
            return QString::fromStdString(configFile.string());
        };
        return s;
    }
    // Opens the zone window through the main window's menu, runs `act` while it is open.
    void OpenZones(std::function<void(TDeviceTreeForm&)> act) {
        whileOpen = std::move(act);
        form->Action("mnusearch")->trigger();
    }
    // The element nodes of the line in tree order, once both devices and their loops are
    // in the window's tree.
    static std::vector<TZoneNode*> LoopNodes(TDeviceTreeForm& zones) {
        std::vector<TZoneNode*> loops;
        TZoneNode* line = zones.Tree().FindExact("/0/" + std::to_string(Port));
        if (line == nullptr) {
            return loops;
        }
        for (auto& device : line->Children) {
            for (auto& element : device->Children) {
                loops.push_back(element.get());
            }
        }
        return loops;
    }
    static void Tick(TDeviceTreeForm& zones, TZoneNode& node, Qt::CheckState state) {
        // What a click on the check box does.
        ASSERT_TRUE(zones.Model()->setData(zones.Model()->IndexOf(node), static_cast<int>(state),
                                           Qt::CheckStateRole));
    }

    void TearDown() override {
        TSimLineWindowTest::TearDown();
        languages().SetActiveLanguage(1);
    }

    fs::path configFile = temp.Path() / "lines.json";
    std::function<void(TDeviceTreeForm&)> whileOpen;
    std::vector<QString> boxes, questions, filters;
    bool overwrite = true;
    int resets = 0;
};

TEST_F(DeviceTreeFormTest, TickedLoopsAreExactlyWhatTheMainWindowShows) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
    std::vector<ITreeInterface*> ticked;
    OpenZones([&](TDeviceTreeForm& zones) {
        // The window opened before the search ended: the devices come by notification.
        ASSERT_TRUE(PumpUntil([&] { return LoopNodes(zones).size() >= 12; }, 60s))
            << LoopNodes(zones).size();
        TZoneNode* line = zones.Tree().FindExact("/0/" + std::to_string(Port));
        ASSERT_EQ(line->Children.size(), 2u);
        EXPECT_TRUE(zones.View()->isExpanded(zones.Model()->IndexOf(*line)));
        const QString caption =
            zones.Model()
                ->data(zones.Model()->IndexOf(*line->Children[1]), Qt::DisplayRole)
                .toString();
        EXPECT_TRUE(caption.startsWith(
            QString::fromStdString("[" + line->Children[1]->Object->GetPath() + "] ")))
            << caption.toStdString();

        // The second device wholly, the first device's second loop.
        Tick(zones, *line->Children[1], Qt::Checked);
        Tick(zones, *line->Children[0]->Children[1], Qt::Checked);
        EXPECT_EQ(zones.Model()
                      ->data(zones.Model()->IndexOf(*line->Children[0]), Qt::CheckStateRole)
                      .toInt(),
                  Qt::PartiallyChecked);
        EXPECT_EQ(zones.Model()->data(zones.Model()->IndexOf(*line), Qt::CheckStateRole).toInt(),
                  Qt::PartiallyChecked);
        ticked.push_back(line->Children[0]->Children[1]->Object);
        for (auto& element : line->Children[1]->Children) {
            ticked.push_back(element->Object);
        }
        zones.OkButton()->click();
    });
    ASSERT_FALSE(ticked.empty());
    const auto& shown = form->SelectedElementList();
    ASSERT_EQ(shown.size(), ticked.size());
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        EXPECT_EQ(static_cast<ITreeInterface*>(shown[i]), ticked[i]) << i;
    }
    EXPECT_EQ(form->Rows().LoopCount(), ticked.size());
    EXPECT_EQ(controller().SelectedList(), ticked);

    // Reopened: the last choice is checked; cancel keeps the table.
    OpenZones([&](TDeviceTreeForm& zones) {
        const auto loops = LoopNodes(zones);
        std::vector<ITreeInterface*> checked;
        for (TZoneNode* loop : loops) {
            if (loop->Check == ZC_Checked) {
                checked.push_back(loop->Object);
            }
        }
        EXPECT_EQ(checked, ticked);
        Tick(zones, *loops.front(), Qt::Checked);
        zones.CancelButton()->click();
    });
    EXPECT_EQ(form->Rows().LoopCount(), ticked.size());
    EXPECT_EQ(controller().SelectedList(), ticked);
    EXPECT_EQ(resets, 0);
}

// The names of the data source, devices and elements found before a switch to English read
// English in the tree, and Russian again after switching back.
TEST_F(DeviceTreeFormTest, NodesFoundBeforeALanguageSwitchFollowIt) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
    const auto captions = [](TDeviceTreeForm& zones) {
        std::vector<QString> all;
        std::vector<TZoneNode*> nodes = {zones.Tree().FindExact("/0")};
        if (nodes.front() == nullptr) {
            return all;
        }
        while (!nodes.empty()) {
            TZoneNode* node = nodes.back();
            nodes.pop_back();
            all.push_back(
                zones.Model()->data(zones.Model()->IndexOf(*node), Qt::DisplayRole).toString());
            for (auto& child : node->Children) {
                nodes.push_back(child.get());
            }
        }
        return all;
    };
    const auto russian = [](const QString& text) {
        return std::any_of(text.begin(), text.end(),
                           [](QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF; });
    };
    std::vector<QString> before, english, again;
    OpenZones([&](TDeviceTreeForm& zones) {
        ASSERT_TRUE(PumpUntil([&] { return LoopNodes(zones).size() >= 12; }, 60s))
            << LoopNodes(zones).size();
        before = captions(zones);
        zones.CancelButton()->click();
    });
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front().toStdString(), "[/0] Локальный компьютер");
    EXPECT_GT(std::count_if(before.begin(), before.end(), russian), 12);

    form->Action("Language2")->trigger();
    OpenZones([&](TDeviceTreeForm& zones) {
        english = captions(zones);
        zones.CancelButton()->click();
    });
    ASSERT_EQ(english.size(), before.size());
    EXPECT_EQ(english.front().toStdString(), "[/0] Local computer");
    for (const QString& caption : english) {
        EXPECT_FALSE(russian(caption)) << caption.toStdString();
    }

    form->Action("Language1")->trigger();
    OpenZones([&](TDeviceTreeForm& zones) {
        again = captions(zones);
        zones.CancelButton()->click();
    });
    EXPECT_EQ(again, before);
}

TEST_F(DeviceTreeFormTest, TheLineSetIsSavedAndLoadedWithTheMainWindowResetFirst) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
    OpenZones([&](TDeviceTreeForm& zones) {
        ASSERT_TRUE(PumpUntil([&] { return LoopNodes(zones).size() >= 12; }, 60s));
        zones.Action("NSaveConfig")->trigger();
        ASSERT_TRUE(fs::exists(configFile));
        EXPECT_TRUE(questions.empty()); // a new file is not asked about
        // An existing file: asked, and a No keeps it as it was.
        fs::resize_file(configFile, 0);
        overwrite = false;
        zones.Action("NSaveConfig")->trigger();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_TRUE(questions[0].contains(QString::fromStdString(configFile.string())));
        EXPECT_EQ(fs::file_size(configFile), 0u);
        overwrite = true;
        zones.Action("NSaveConfig")->trigger();
        EXPECT_GT(fs::file_size(configFile), 0u);

        zones.Action("NLoadConfig")->trigger();
        EXPECT_EQ(resets, 1);
        EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
        // The reloaded line is in the tree again and finds its devices anew.
        ASSERT_TRUE(PumpUntil([&] { return LoopNodes(zones).size() >= 12; }, 60s));
        zones.CancelButton()->click();
    });
    for (const QString& filter : filters) {
        EXPECT_EQ(filter, "Файл сохранённой конфигурации (*.json)");
    }
    EXPECT_EQ(filters.size(), 4u);
}

TEST_F(DeviceTreeFormTest, ShiftChecksAndCtrlUnchecksTheSelectedNodes) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
    bool opened = false;
    OpenZones([&](TDeviceTreeForm& zones) {
        opened = true;
        ASSERT_TRUE(PumpUntil([&] { return LoopNodes(zones).size() >= 12; }, 60s));
        TZoneNode* line = zones.Tree().FindExact("/0/" + std::to_string(Port));
        TZoneNode& first = *line->Children[0];
        // Opening a device in the view opens its node in the tree.
        zones.View()->expand(zones.Model()->IndexOf(first));
        EXPECT_TRUE(first.Expanded);
        auto* selection = zones.View()->selectionModel();
        for (std::size_t row : {0u, 2u}) {
            selection->select(zones.Model()->IndexOf(*first.Children[row]),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        auto key = [&](int code, Qt::KeyboardModifiers modifiers) {
            QKeyEvent press(QEvent::KeyPress, code, modifiers);
            QApplication::sendEvent(zones.View(), &press);
        };
        // Shift with another modifier held does nothing.
        key(Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier);
        EXPECT_EQ(first.Children[0]->Check, ZC_Unchecked);
        key(Qt::Key_Shift, Qt::ShiftModifier);
        EXPECT_EQ(first.Children[0]->Check, ZC_Checked);
        EXPECT_EQ(first.Children[1]->Check, ZC_Unchecked);
        EXPECT_EQ(first.Children[2]->Check, ZC_Checked);
        EXPECT_EQ(first.Check, ZC_Mixed);
        key(Qt::Key_Control, Qt::ControlModifier);
        EXPECT_EQ(first.Children[0]->Check, ZC_Unchecked);
        EXPECT_EQ(first.Children[2]->Check, ZC_Unchecked);
        EXPECT_EQ(first.Check, ZC_Unchecked);
        zones.CancelButton()->click();
    });
    EXPECT_TRUE(opened);
}

TEST_F(DeviceTreeFormTest, AClickOnTheLinesSearchIconRunsTheFastSearchWithItsProgress) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, true));
    bool opened = false;
    OpenZones([&](TDeviceTreeForm& zones) {
        opened = true;
        ASSERT_TRUE(PumpUntil([&] { return LoopNodes(zones).size() >= 12; }, 60s));
        TZoneNode* line = zones.Tree().FindExact("/0/" + std::to_string(Port));
        auto& lineObject = dynamic_cast<TBaseLine&>(*line->Object);
        ASSERT_TRUE(PumpUntil([&] { return lineObject.getSearchState() == LSS_BASESEARCH; }, 60s));
        const QRect status = zones.View()->visualRect(zones.Model()->IndexOf(*line, 1));
        auto click = [&](int x) {
            const QPointF at(status.left() + x, status.center().y());
            QMouseEvent press(QEvent::MouseButtonPress, at,
                              zones.View()->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(zones.View()->viewport(), &press);
        };
        // Right of the icon a click does nothing.
        click(80);
        EXPECT_EQ(lineObject.getSearchState(), LSS_BASESEARCH);
        click(6);
        EXPECT_EQ(lineObject.getSearchState(), LSS_FASTSEARCH);
        // The probed addresses arrive while it runs and column 1 counts them.
        ASSERT_TRUE(PumpUntil([&] { return line->Progress > 3; }, 60s));
        const QString text =
            zones.Model()->data(zones.Model()->IndexOf(*line, 1), Qt::DisplayRole).toString();
        EXPECT_TRUE(text.endsWith(" из 127)")) << text.toStdString();
        click(6);
        EXPECT_EQ(lineObject.getSearchState(), LSS_BASESEARCH);
        zones.CancelButton()->click();
    });
    EXPECT_TRUE(opened);
}

TEST_F(DeviceTreeFormTest, KeepsTheSizeTheUserGaveItWhenClosed) {
    bool opened = false;
    OpenZones([&](TDeviceTreeForm& zones) {
        opened = true;
        zones.resize(700, 450);
        QApplication::processEvents();
        zones.CancelButton()->click();
    });
    ASSERT_TRUE(opened);
    OpenZones([&](TDeviceTreeForm& zones) {
        EXPECT_EQ(zones.size(), QSize(700, 450));
        zones.CancelButton()->click();
    });
}

TEST_F(DeviceTreeFormTest, ADataSourceErrorIsShownWithTheSourcesName) {
    bool opened = false;
    OpenZones([&](TDeviceTreeForm& zones) {
        opened = true;
        ASSERT_TRUE(local->OnAdapterError());
        local->OnAdapterError()(0, 3, "Connection refused");
        local->OnAdapterError()(0, 3, "something odd");
        local->OnAdapterError()(0, 56, "10.0.0.9");
        zones.CancelButton()->click();
    });
    ASSERT_TRUE(opened);
    const std::string name = local->name();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromStdString(name + ":\r#10061")))
        << boxes[0].toStdString();
    EXPECT_EQ(boxes[1].toStdString(), name + ":\rsomething odd");
    EXPECT_EQ(boxes[2].toStdString(), "56:10.0.0.9");
    // Closed, the window hears no more.
    local->OnAdapterError()(0, 3, "after close");
    EXPECT_EQ(boxes.size(), 3u);
}

TEST_F(DeviceTreeFormTest, DialogActionsStayDisabledWithoutTheirDialogs) {
    bool opened = false;
    OpenZones([&](TDeviceTreeForm& zones) {
        opened = true;
        for (const char* name :
             {"acCOM_Add", "acCOM_Edit", "acCOM_Del", "acHUB_Add", "acHUB_Edit", "acHUB_Del"}) {
            EXPECT_FALSE(zones.Action(name)->isEnabled()) << name;
        }
        EXPECT_TRUE(zones.Action("NSaveConfig")->isEnabled());
        EXPECT_EQ(zones.windowTitle(), "Выбор зон");
        zones.CancelButton()->click();
    });
    EXPECT_TRUE(opened);
}

} // namespace
