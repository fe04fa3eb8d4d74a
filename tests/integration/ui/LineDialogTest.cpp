// The line dialogs opened from the zone selection window on the offscreen platform: a
// line added on velta-sim's pseudo-terminal appears in the tree and its devices are
// found; the delete dialog asks and removes it.

#include "core/DeviceController.h"
#include "local/LineSettingsStore.h"
#include "support/FileContent.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "support/UserAnswers.h"
#include "support/WithDialog.h"
#include "ui/linedialogs/LineDialogHooks.h"
#include "ui/linedialogs/frmDeleteLine.h"
#include "ui/linedialogs/frmLineDialog.h"
#include "ui/zones/frmDeviceTree.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int Port = 9;

class LineDialogTest : public TSimLineWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(StartLine(Port, {1, 2}));
        KeepBoxesAndAnswer(services, boxes, questions, AlwaysYes);
        services.ResetMainWindow = [this] {
            TLineInfo info;
            lineAtReset.push_back(local->GetLineInfo(Port, info) ? std::optional(info.protocol)
                                                                 : std::nullopt);
        };
        SetLineDialogHooks(services, controller(), languages(), settings);
    }
    static std::size_t DeviceCount(TDeviceTreeForm& zones) {
        TZoneNode* line = zones.Tree().FindExact("/0/" + std::to_string(Port));
        return line == nullptr ? 0 : line->Children.size();
    }

    TDeviceTreeFormServices services;
    std::vector<QString> boxes, questions;
    // The protocol of line Port at each reset of the main window; nothing: no such line.
    std::vector<std::optional<EProtocolType>> lineAtReset;
};

TEST_F(LineDialogTest, ALineAddedThroughTheDialogIsSearchedAndDeletedAgain) {
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    ASSERT_TRUE(zones.Action("acCOM_Add")->isEnabled());

    WithDialog<TfrmLineDialog>(zones.Action("acCOM_Add"), [&](TfrmLineDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Добавление линии");
        EXPECT_EQ(dialog.ProtocolSelector()->count(), 2);
        // 255 is accepted by the field and refused by the data source.
        dialog.NumberEditor()->setValue(255);
        dialog.OkButton()->click();
        EXPECT_TRUE(dialog.isVisible());
        dialog.NumberEditor()->setValue(Port);
        dialog.ProtocolSelector()->setCurrentIndex(1);
        EXPECT_TRUE(dialog.BaudRateSelector()->isEnabled());
        EXPECT_EQ(dialog.BaudRateSelector()->currentText(), "9600");
        // The simulated line has no console: plain Velta, at the default speed.
        dialog.ProtocolSelector()->setCurrentIndex(0);
        EXPECT_FALSE(dialog.BaudRateSelector()->isEnabled());
        // Events stay off for a new line, and the dialog says what that means; switched on,
        // it says what reading them costs.
        EXPECT_FALSE(dialog.ReadEventsBox()->isChecked());
        EXPECT_FALSE(dialog.ReadEventsNote()->isHidden());
        EXPECT_TRUE(dialog.ReadEventsNote()->text().startsWith("События не читаются"))
            << dialog.ReadEventsNote()->text().toStdString();
        dialog.ReadEventsBox()->click();
        EXPECT_FALSE(dialog.ReadEventsNote()->isHidden());
        EXPECT_TRUE(dialog.ReadEventsNote()->text().startsWith("Прочитанные события удаляются"))
            << dialog.ReadEventsNote()->text().toStdString();
        dialog.ReadEventsBox()->click();
        EXPECT_FALSE(dialog.ReadEventsBox()->isChecked());
        dialog.OkButton()->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Неверно указан адрес линии.");
    ASSERT_EQ(local->ChildCount(), 1u);
    EXPECT_EQ(local->Child(0)->TreeID(), static_cast<std::uint32_t>(Port));
    ASSERT_TRUE(PumpUntil([&] { return DeviceCount(zones) >= 2; }, 60s))
        << "devices in the tree: " << DeviceCount(zones);

    WithDialog<TfrmDeleteLine>(zones.Action("acCOM_Del"), [&](TfrmDeleteLine& dialog) {
        ASSERT_EQ(dialog.LineSelector()->count(), 1);
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        dialog.LineSelector()->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Вы действительно хотите удалить выбранные линии?");
    EXPECT_EQ(local->ChildCount(), 0u);
    // The main window let go of the line's elements before the line was released.
    ASSERT_FALSE(lineAtReset.empty());
    EXPECT_EQ(lineAtReset.front(), PT_Velta);
    EXPECT_TRUE(PumpUntil(
        [&] { return zones.Tree().FindExact("/0/" + std::to_string(Port)) == nullptr; }, 10s));
}

TEST_F(LineDialogTest, TheEditDialogChangesTheProtocolOfTheChosenLine) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, false));
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    WithDialog<TfrmLineDialog>(zones.Action("acCOM_Edit"), [&](TfrmLineDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Редактирование линии");
        EXPECT_FALSE(dialog.OkButton()->isEnabled());
        ASSERT_EQ(dialog.LineSelector()->count(), 1);
        dialog.LineSelector()->setCurrentIndex(0);
        EXPECT_TRUE(dialog.OkButton()->isEnabled());
        dialog.ProtocolSelector()->setCurrentIndex(1);
        dialog.BaudRateSelector()->setCurrentText("19200");
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    TLineInfo info;
    ASSERT_TRUE(local->GetLineInfo(Port, info));
    EXPECT_EQ(info.protocol, PT_VeltaPro);
    // The edit replaced the line after the main window had let go of its elements.
    ASSERT_FALSE(lineAtReset.empty());
    EXPECT_EQ(lineAtReset.front(), PT_Velta);
    EXPECT_EQ(info.portBaudRate, 19200);
    // The dialog's layout is kept under its name.
    EXPECT_NE(ReadWholeFile(settings.SettingsFilePath()).find("TfrmLineDialog"), std::string::npos);
}

// Cyrillic letters (U+0400..U+04FF): a text the program words itself in Russian.
bool IsRussian(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF; });
}

// Every text of a dialog: its title, and each child's text, items, placeholder and tool tip.
std::vector<QString> DialogTexts(const QDialog& dialog) {
    std::vector<QString> texts{dialog.windowTitle()};
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        texts.push_back(child->toolTip());
        if (const auto* label = qobject_cast<const QLabel*>(child)) {
            texts.push_back(label->text());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            texts.push_back(button->text());
        } else if (const auto* box = qobject_cast<const QComboBox*>(child)) {
            for (int i = 0; i < box->count(); ++i) {
                texts.push_back(box->itemText(i));
            }
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(child)) {
            texts.push_back(edit->placeholderText());
        }
    }
    return texts;
}

// After a switch to English both modes of the line dialog word everything in English: the
// title, the labels (the edit mode's own), line types, protocols, the baud-rate placeholder.
TEST_F(LineDialogTest, BothModesAreEnglishAfterALanguageSwitch) {
    ASSERT_TRUE(local->AddComLine(Port, PT_Velta, 9600, false));
    ASSERT_TRUE(languages().SetActiveLanguage(2));
    struct TBackToRussian {
        ~TBackToRussian() { languages().SetActiveLanguage(1); }
    } backToRussian;
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    for (const char* action : {"acCOM_Add", "acCOM_Edit"}) {
        SCOPED_TRACE(action);
        WithDialog<TfrmLineDialog>(zones.Action(action), [&](TfrmLineDialog& dialog) {
            const bool edit = std::string(action) == "acCOM_Edit";
            EXPECT_EQ(dialog.LineSelector()->isVisible(), edit);
            if (edit) {
                EXPECT_EQ(dialog.windowTitle(), "Edit line");
                dialog.LineSelector()->setCurrentIndex(0);
            } else {
                EXPECT_EQ(dialog.windowTitle(), "Add line");
                EXPECT_EQ(dialog.BaudRateSelector()->currentText(), "Default");
            }
            const std::vector<QString> texts = DialogTexts(dialog);
            EXPECT_GT(texts.size(), 10u);
            for (const QString& text : texts) {
                EXPECT_FALSE(IsRussian(text)) << text.toStdString();
            }
            EXPECT_NE(std::find(texts.begin(), texts.end(), "COM port"), texts.end());
            EXPECT_NE(std::find(texts.begin(), texts.end(), "Velta PRO"), texts.end());
        });
    }
}

TEST_F(LineDialogTest, APortWithoutALineGetsAFreeNumberThatNamesItByItsStableName) {
    ASSERT_TRUE(TRegistryStore::Default().DeleteValue(PortRegistryKey(Port), "DEVICE"));
    // The simulator's terminal behind a stable name of its own, as udev gives an adapter.
    const fs::path stable = temp.Path() / "usb-Sim_Adapter-if00-port0";
    fs::create_symlink(sim->SlavePath(), stable);
    const TSerialPort adapter{"/dev/ttyUSB5", stable.string(), 0};
    TDeviceTreeForm zones(controller(), languages(), settings, services);
    zones.show();
    int number = 0;
    WithDialog<TfrmLineDialog>(zones.Action("acCOM_Add"), [&](TfrmLineDialog& dialog) {
        dialog.SetSerialPorts({adapter});
        ASSERT_TRUE(dialog.PortSelector()->isVisible());
        EXPECT_EQ(dialog.PortSelector()->itemText(0).toStdString(), stable.string());
        // What a user's choice does: the item becomes current and is activated.
        dialog.PortSelector()->setCurrentIndex(0);
        emit dialog.PortSelector()->activated(0);
        number = dialog.NumberEditor()->value();
        ASSERT_GT(number, 0);
        EXPECT_TRUE(LineSettingsStore::ReadDevicePath(TRegistryStore::Default(), number).empty());
        // A refused number leaves no name behind.
        dialog.NumberEditor()->setValue(255);
        dialog.OkButton()->click();
        EXPECT_FALSE(TRegistryStore::Default().ValueExists(PortRegistryKey(255), "DEVICE"));
        dialog.NumberEditor()->setValue(number);
        dialog.OkButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    });
    EXPECT_EQ(LineSettingsStore::ReadDevicePath(TRegistryStore::Default(), number),
              stable.string());
    ASSERT_EQ(local->ChildCount(), 1u);
    EXPECT_EQ(local->Child(0)->TreeID(), static_cast<std::uint32_t>(number));
    TZoneNode* line = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            line = zones.Tree().FindExact("/0/" + std::to_string(number));
            return line != nullptr && line->Children.size() >= 2;
        },
        60s))
        << "line " << number << (line == nullptr ? " not in the tree" : " without its devices");
    TRegistryStore::Default().DeleteValue(PortRegistryKey(number), "DEVICE");
}

} // namespace
