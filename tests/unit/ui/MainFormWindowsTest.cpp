// The main window with the services of the other windows (offscreen platform): its layout
// kept and restored, and the device information window opened over it.

#include "ui/main/MainFormWindows.h"

#include "common/IniFile.h"
#include "core/DeviceController.h"
#include "support/LangDataModule.h"
#include "support/TempFolder.h"
#include "ui/deviceinfo/frmDeviceInfo.h"
#include "ui/layout/WindowState.h"
#include "ui/main/MainForm.h"
#include "ui/main/MainFormServices.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds the main window over a settings file in a temporary folder, collecting message box texts
// in FBoxes instead of showing them.
class MainFormWindowsTest : public ::testing::Test {
protected:
    // ShowMessage only records the text, so an error box neither blocks the test nor goes unseen.
    // The layouts are restored before show, and processEvents lets pending window events run
    // before the geometry is read.
    std::unique_ptr<TMainForm> MakeForm() {
        TMainFormServices services;
        services.ShowMessage = [this](QWidget*, EMessageBoxKind, const QString&,
                                      const QString& text) { FBoxes.push_back(text); };
        AddWindowServices(services, FController, FSettings);
        auto form = std::make_unique<TMainForm>(
            FController, FSettings, TLangDataModule::GetInstance().MainLangDispatcher(), services);
        form->RestoreLayouts();
        form->show();
        QApplication::processEvents();
        return form;
    }
    // Finds an action by its object name and records a test failure if there is none.
    QAction* Action(TMainForm& form, const char* name) {
        auto* action = form.findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    TTempFolder FTemp;
    // Declared after FTemp, so it is built once the temporary folder exists.
    TIniSettings FSettings{FTemp.File("zonari.ini")};
    TDeviceController FController;
    std::vector<QString> FBoxes;
    // The screen area the window is placed in; the designed window is centred in it.
    const QRect FArea = QGuiApplication::primaryScreen()->availableGeometry();
};

TEST_F(MainFormWindowsTest, TheMainWindowOpensAsItWasLeftAndGoesBackToItsDesign) {
    QRect designed;
    QRect left;
    QList<int> panes;
    {
        auto form = MakeForm();
        designed = form->geometry();
        // The designed window is centred horizontally: in an area 1920 wide a window 800 wide
        // starts 560 to the right of the area's left edge.
        EXPECT_EQ(designed.left(), FArea.left() + (FArea.width() - designed.width()) / 2);
        form->setGeometry(FArea.left() + 7, FArea.top() + 9, 600, 500);
        auto* splitter = form->findChild<QSplitter*>("Splitter1");
        ASSERT_NE(splitter, nullptr);
        splitter->setSizes({200, 180});
        QApplication::processEvents();
        left = form->geometry();
        panes = splitter->sizes();
        form->RemoveListeners();
        form->SaveLayout();
    }
    // A second window over the same settings file opens with the geometry and pane sizes that the
    // first one saved.
    auto form = MakeForm();
    EXPECT_EQ(form->geometry(), left);
    EXPECT_EQ(form->findChild<QSplitter*>("Splitter1")->sizes(), panes);

    // View, "restore the designed values".
    Action(*form, "nnDefault")->trigger();
    // Lets the restored geometry take effect before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(form->geometry(), designed);
    // Going back to the design also removes the saved last layout from the settings file, and no
    // message box appears.
    EXPECT_FALSE(TIniFile(FSettings.SettingsFilePath()).SectionExists(TWindowState::LastSection));
    EXPECT_TRUE(FBoxes.empty());
    form->RemoveListeners();
}

// Without the designed values in the settings file, the action reports one message naming that
// file and leaves the window where it was.
TEST_F(MainFormWindowsTest, ADamagedDesignIsReportedAndTheWindowStays) {
    auto form = MakeForm();
    const QRect before = form->geometry();
    ASSERT_TRUE(TIniFile(FSettings.SettingsFilePath()).EraseSection(TWindowState::DefaultSection));
    Action(*form, "nnDefault")->trigger();
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(FBoxes[0].contains(QString::fromStdString(FSettings.SettingsFilePath())))
        << FBoxes[0].toStdString();
    EXPECT_EQ(form->geometry(), before);
    form->RemoveListeners();
}

TEST_F(MainFormWindowsTest, TheDeviceInformationWindowOpensModallyOverTheMainWindow) {
    auto form = MakeForm();
    QWidget* parent = nullptr;
    bool modal = false;
    // The zero-delay callback fires when an event loop runs, which here is the loop of the modal
    // window that trigger opens. It notes the window's parent and modality and closes it, so
    // trigger can return.
    QTimer::singleShot(0, [&] {
        if (auto* window = qobject_cast<TfrmDeviceInfo*>(QApplication::activeModalWidget())) {
            parent = window->parentWidget();
            modal = window->isModal();
            window->close();
        }
    });
    Action(*form, "miDevInfo")->trigger();
    EXPECT_EQ(parent, form.get());
    EXPECT_TRUE(modal);
    // Closed, it has kept its layout.
    EXPECT_TRUE(TIniFile(FSettings.SettingsFilePath())
                    .ValueExists(TWindowState::LastSection, "frmDeviceInfo"));
    form->RemoveListeners();
}

} // namespace
