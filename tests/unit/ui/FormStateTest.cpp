// Window layouts on real widgets (offscreen platform): a window's splitter, table columns,
// size and position are written on close and come back in a new window.

#include "ui/layout/FormState.h"

#include "common/IniFile.h"
#include "support/TempFolder.h"
#include "ui/layout/QtWindowLayout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTreeView>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A main window as the program builds one: a table over an event list in a splitter.
class TTestWindow : public QMainWindow {
public:
    // Builds the designed layout first and only then attaches TFormState. SaveState("", true)
    // records this design, and LoadState then applies whatever layout was saved. Loading first
    // would put a saved layout into the widgets before the design is recorded.
    explicit TTestWindow(TIniSettings& settings) {
        setObjectName("MainForm");
        resize(700, 500);
        auto* splitter = new QSplitter(Qt::Vertical, this);
        splitter->setObjectName("Splitter1");
        FModel.setColumnCount(3);
        FModel.setRowCount(4);
        FTable = new QTreeView(splitter);
        FTable->setObjectName("TVout");
        FTable->setModel(&FModel);
        // With stretching off, the last column keeps its width of 140 instead of filling the view.
        FTable->header()->setStretchLastSection(false);
        FTable->header()->resizeSection(0, 162);
        FTable->header()->resizeSection(1, 191);
        FTable->header()->resizeSection(2, 140);
        FEvents = new QListWidget(splitter);
        FEvents->setObjectName("EventList");
        splitter->addWidget(FTable);
        splitter->addWidget(FEvents);
        splitter->setSizes({380, 97});
        setCentralWidget(splitter);
        FSplitter = splitter;
        FState = new TFormState(*this, "MainForm", WP_ScreenCenter, settings);
        FState->SaveState("", true);
        FState->LoadState();
    }

    QStandardItemModel FModel;
    QTreeView* FTable = nullptr;
    QListWidget* FEvents = nullptr;
    QSplitter* FSplitter = nullptr;
    TFormState* FState = nullptr;
};

class FormStateTest : public ::testing::Test {
protected:
    // Expected positions are computed from the primary screen's available area, which differs
    // between machines.
    void SetUp() override {
        ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
        FWorkArea = QGuiApplication::primaryScreen()->availableGeometry();
    }

    // Each test gets its own temporary folder and settings file, so saved layouts never pass
    // between tests.
    TTempFolder FTemp;
    TIniSettings FSettings{FTemp.File("zonari.ini")};
    QRect FWorkArea;
};

// With nothing saved, the window is centred in the work area: left = area.left + (area.width -
// 700) / 2. For a 1920x1080 area at the origin that gives (610, 290).
TEST_F(FormStateTest, ANewWindowIsCentredByItsDesignedRule) {
    TTestWindow window(FSettings);
    EXPECT_EQ(window.geometry().size(), QSize(700, 500));
    EXPECT_EQ(window.geometry().topLeft(),
              QPoint(FWorkArea.left() + (FWorkArea.width() - 700) / 2,
                     FWorkArea.top() + (FWorkArea.height() - 500) / 2));
    // Constructing the window already wrote the designed column widths to the default section.
    EXPECT_TRUE(TIniFile(FSettings.SettingsFilePath())
                    .ValueExists(TWindowState::DefaultSection, "MainForm.TVout.Column[1].Width"));
}

TEST_F(FormStateTest, ALayoutLeftByTheUserComesBackInANewWindow) {
    QRect geometry;
    QList<int> panes;
    {
        TTestWindow window(FSettings);
        window.show();
        // The user drags the window, makes it larger, moves the splitter, widens a column.
        window.setGeometry(QRect(FWorkArea.left() + 40, FWorkArea.top() + 30, 640, 420));
        window.FSplitter->setSizes({250, 150});
        window.FTable->header()->resizeSection(1, 260);
        QApplication::processEvents();
        geometry = window.geometry();
        panes = window.FSplitter->sizes();
        window.FState->SaveState();
    }
    // SaveState after a move marks the window as moved in the last-state section, and that mark
    // lets a new window take the saved geometry.
    EXPECT_EQ(TIniFile(FSettings.SettingsFilePath())
                  .ReadString(TWindowState::LastSection, "MainForm.Moved", ""),
              "1");
    TTestWindow window(FSettings);
    // The geometry is applied during construction and survives the window being shown.
    EXPECT_EQ(window.geometry(), geometry);
    window.show();
    QApplication::processEvents();
    EXPECT_EQ(window.geometry(), geometry);
    EXPECT_EQ(window.FSplitter->sizes(), panes);
    // Columns the user did not touch keep their designed widths of 162 and 140.
    EXPECT_EQ(window.FTable->header()->sectionSize(0), 162);
    EXPECT_EQ(window.FTable->header()->sectionSize(1), 260);
    EXPECT_EQ(window.FTable->header()->sectionSize(2), 140);
}

TEST_F(FormStateTest, AWindowNotMovedKeepsItsPlaceAndGetsItsPanesBack) {
    QList<int> panes;
    {
        TTestWindow window(FSettings);
        window.show();
        QApplication::processEvents();
        window.FSplitter->setSizes({300, 100});
        window.FTable->header()->resizeSection(2, 90);
        panes = window.FSplitter->sizes();
        window.FState->SaveState();
    }
    TTestWindow window(FSettings);
    window.show();
    QApplication::processEvents();
    // Without the moved mark, the window is centred again, yet its splitter panes and column width
    // still come back.
    EXPECT_EQ(window.geometry().topLeft(),
              QPoint(FWorkArea.left() + (FWorkArea.width() - 700) / 2,
                     FWorkArea.top() + (FWorkArea.height() - 500) / 2));
    EXPECT_EQ(window.FSplitter->sizes(), panes);
    EXPECT_EQ(window.FTable->header()->sectionSize(2), 90);
}

TEST_F(FormStateTest, AMaximisedWindowOpensMaximisedAndRestoresToItsSize) {
    QRect normal;
    {
        TTestWindow window(FSettings);
        window.show();
        window.setGeometry(QRect(FWorkArea.left() + 10, FWorkArea.top() + 20, 600, 400));
        QApplication::processEvents();
        normal = window.geometry();
        window.showMaximized();
        QApplication::processEvents();
        ASSERT_TRUE(window.isMaximized());
        window.FState->SaveState();
    }
    TTestWindow window(FSettings);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.isMaximized());
    window.showNormal();
    QApplication::processEvents();
    // The normal geometry saved with a maximised window is what showNormal returns to.
    EXPECT_EQ(window.geometry(), normal);
}

TEST_F(FormStateTest, AWindowLeftOffTheScreenIsBroughtBack) {
    {
        TTestWindow window(FSettings);
        window.show();
        window.setGeometry(QRect(FWorkArea.right() + 500, FWorkArea.bottom() + 500, 600, 400));
        QApplication::processEvents();
        window.FState->SaveState();
    }
    TTestWindow window(FSettings);
    // A window saved outside the work area is placed so that its right and bottom edges meet the
    // area's: left = area.left + area.width - 600.
    EXPECT_EQ(window.geometry(), QRect(FWorkArea.left() + FWorkArea.width() - 600,
                                       FWorkArea.top() + FWorkArea.height() - 400, 600, 400));
}

TEST_F(FormStateTest, RestoringTheDesignBringsBackTheDesignedSizeCentred) {
    TTestWindow window(FSettings);
    window.show();
    window.setGeometry(QRect(FWorkArea.left() + 5, FWorkArea.top() + 5, 500, 300));
    window.FTable->header()->resizeSection(0, 50);
    QApplication::processEvents();
    // DefaultState puts back the recorded design: the size of 700x500, centred, and the column
    // widths.
    window.FState->DefaultState();
    QApplication::processEvents();
    EXPECT_EQ(window.geometry(), QRect(FWorkArea.left() + (FWorkArea.width() - 700) / 2,
                                       FWorkArea.top() + (FWorkArea.height() - 500) / 2, 700, 500));
    EXPECT_EQ(window.FTable->header()->sectionSize(0), 162);
}

} // namespace

namespace {

TEST_F(FormStateTest, AWindowWithoutItsOwnIsGivenOneUnderItsName) {
    QMainWindow window;
    window.setObjectName("MainForm");
    window.resize(500, 400);
    // For attaches one TFormState to the window and returns that same object on the next call,
    // even with a different position rule. Of finds it again.
    TFormState& state = TFormState::For(window, WP_ScreenCenter, FSettings);
    EXPECT_EQ(&TFormState::For(window, WP_DesktopCenter, FSettings), &state);
    EXPECT_EQ(TFormState::Of(window), &state);
    EXPECT_EQ(state.State().FormName(), "MainForm");
    // Saving the design writes the window's position rule under "MainForm.Position".
    state.SaveState("", true);
    EXPECT_EQ(TIniFile(FSettings.SettingsFilePath())
                  .ReadString(TWindowState::DefaultSection, "MainForm.Position", ""),
              "4");
    QMainWindow unnamed;
    // A window without an object name is named after its class.
    EXPECT_EQ(TFormState::For(unnamed, WP_ScreenCenter, FSettings).State().FormName(),
              "QMainWindow");
}

} // namespace
