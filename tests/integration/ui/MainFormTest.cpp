// The main window on the offscreen platform against velta-sim: reading the checked rows,
// periodic reading, events in the list and the log, check keys, menus and boxes.

#include "ui/main/MainForm.h"

#include "common/ProgramFolders.h"
#include "core/Device.h"
#include "core/DeviceController.h"
#include "core/DeviceElement.h"
#include "core/EventLog.h"
#include "support/FileContent.h"
#include "support/PumpEvents.h"
#include "support/SimLineWindowTest.h"
#include "ui/main/EventListModel.h"
#include "ui/main/EventListView.h"
#include "ui/main/LoopTableModel.h"
#include "ui/main/LoopTableView.h"
#include "ui/monitor/LineMonitorDock.h"
#include "ui/trends/TrendDock.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The port given to StartLineAndWindow and OpenLineAndShowAll; the device event test expects the
// event path in the list to start with "[/0/5/1".
constexpr int Port = 5;

// One message box as ShowMessage received it. The fixture stores these instead of showing dialogs,
// so a test counts the boxes and checks their kind, title and text.
struct TBox {
    EMessageBoxKind Kind;
    QString Title, Text;
};

// Runs the main window on the simulated line and records message boxes and document openings in
// the fields below, so no dialog blocks the event loop and no outside viewer is started.
class MainFormTest : public TSimLineWindowTest {
protected:
    // The services must be filled in before StartLineAndWindow, because the window is built with
    // them there; the lambdas capture `this`, so they write into this fixture's vectors.
    void SetUp() override {
        // Devices 1 (nine elements, an event three seconds in) and 2 of the demo line.
        TMainFormServices services;
        // The parent widget is ignored; each call adds exactly one TBox, so a count of boxes
        // equals the number of messages the window tried to show.
        services.ShowMessage = [this](QWidget*, EMessageBoxKind kind, const QString& title,
                                      const QString& text) {
            boxes.push_back({kind, title, text});
        };
        // Records every path the window asks to open and answers with viewerOpens, which lets a
        // test act as if no viewer could open the file.
        services.OpenDocument = [this](const QString& path) {
            opened.push_back(path);
            return viewerOpens;
        };
        // ASSERT_NO_FATAL_FAILURE stops SetUp if the helper failed, so no test body runs against a
        // half-started line.
        ASSERT_NO_FATAL_FAILURE(StartLineAndWindow(Port, services, {1, 2}));
        // The manual is looked for in the temporary folder, where no test has written it yet; the
        // help action therefore reports a missing file until a test writes one.
        form->SetManualPath(QString::fromStdString((temp.Path() / "manual.pdf").string()));
    }
    // The base class tears down first; the language is then set back to 1, so a test that switched
    // to the second language leaves nothing English behind for the next test.
    void TearDown() override {
        TSimLineWindowTest::TearDown();
        languages().SetActiveLanguage(1);
    }

    // Opens the line, waits for both devices and shows all their elements.
    void ShowBothDevices() {
        // Failures inside the helper are fatal only in the helper, so ASSERT_NO_FATAL_FAILURE
        // carries them out and stops the calling test.
        ASSERT_NO_FATAL_FAILURE(OpenLineAndShowAll(Port, true, 12));
        // One loop row per selected element: if the counts differ, a row was lost or doubled on
        // the way to the table.
        ASSERT_EQ(form->Rows().LoopCount(), controller().SelectedList().size());
    }
    // Indexes SelectedElementList without a bounds check; `loop` must be below LoopCount.
    TDeviceElement& ElementOfLoop(std::size_t loop) { return *form->SelectedElementList()[loop]; }
    // Sends only a key press, straight to the table rather than to the focused widget; sendEvent
    // is synchronous, so its effect is visible when Key returns.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(form->Table(), &press);
    }
    // The old selection is cleared first; an empty list therefore leaves nothing selected, which
    // the space test relies on.
    void SelectLoops(std::initializer_list<std::size_t> loops) {
        form->Table()->clearSelection();
        for (std::size_t loop : loops) {
            form->Table()->selectionModel()->select(form->TableModel()->LoopIndex(loop),
                                                    QItemSelectionModel::Select |
                                                        QItemSelectionModel::Rows);
        }
    }

    // Makes the event list exactly `lines` lines high while it has no horizontal scroll
    // bar, so that a bar that comes takes at least one line away.
    void FitEventListTo(int lines) {
        // The list is the second pane of Splitter1, so its height is set through the splitter.
        TEventListView* list = form->EventList();
        auto* splitter = form->findChild<QSplitter*>("Splitter1");
        ASSERT_NE(splitter, nullptr);
        const QList<int> sizes = splitter->sizes();
        // Two frame widths plus whole text lines; with a 1-pixel frame, a 16-pixel font and 4
        // lines: 2 + 64 = 66 pixels.
        const int height = 2 * list->frameWidth() + lines * list->fontMetrics().height();
        // The two panes keep their total height: the list gets exactly `height`, the first pane
        // the rest.
        splitter->setSizes({sizes[0] + sizes[1] - height, height});
        // The splitter applies the new sizes only after the event loop has run.
        QApplication::processEvents();
        // With a horizontal bar already shown the list would lose a line, and the tests that
        // expect a bar to take a line away could not see the change.
        ASSERT_FALSE(list->horizontalScrollBar()->isVisible());
        // VisibleLines must match the requested count exactly, so later checks can count on one
        // line being lost.
        ASSERT_EQ(list->VisibleLines(), lines);
    }
    // Each line starts with the row count at the moment it is appended, so all lines differ: 20
    // "short" lines into an empty list read "0 short" to "19 short".
    void AppendEvents(int count, const QString& text) {
        for (int i = 0; i < count; ++i) {
            form->Events()->Append(QString("%1 %2").arg(form->Events()->rowCount()).arg(text));
        }
    }
    // A line of `text` repeated until it is wider than `pixels` in the list's font.
    QString LineWiderThan(int pixels, const QString& text = "0123456789 ") const {
        // Starts empty; a negative `pixels` returns the empty string, since an empty line is
        // already wider.
        QString line;
        // Adds whole copies of `text` until the width in the list's own font exceeds `pixels`, so
        // the result is wider by less than one copy.
        while (form->EventList()->fontMetrics().horizontalAdvance(line) <= pixels) {
            line += text;
        }
        return line;
    }
    // The last line is in sight, whole, above a horizontal scroll bar.
    void ExpectTheNewestLineInSight() const {
        // Without this the scroll bars could still have their old range and the position checks
        // would read stale values.
        QApplication::processEvents(); // the scroll bars are laid out after the lines came
        const TEventListView* list = form->EventList();
        // The list must have more lines than fit, or there is nothing to scroll and the check
        // below would pass trivially.
        const int lines = form->Events()->rowCount();
        ASSERT_GT(lines, list->VisibleLines());
        // The last line is the bottom one shown: with 21 lines and 3 that fit, the first line in
        // sight must be 18.
        EXPECT_EQ(list->FirstLine() + list->VisibleLines(), lines)
            << "first line in sight " << list->FirstLine() << " of " << lines << ", "
            << list->VisibleLines() << " lines fit";
        // All counted lines fit inside the viewport, so the newest line is not half hidden under a
        // horizontal scroll bar.
        EXPECT_LE(list->VisibleLines() * list->fontMetrics().height(), list->viewport()->height());
    }
    // One notch of the mouse wheel over `widget`: up (towards older lines) or down.
    static void Wheel(QWidget* widget, bool up) {
        // The event is aimed at the centre of the widget; the callers pass the list's viewport,
        // which handles the wheel.
        const QPointF at = QRectF(widget->rect()).center();
        // An angle delta of 120 is one notch; a positive y scrolls up, towards older lines.
        QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, up ? 120 : -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }

    // Every message box the window showed, in order.
    std::vector<TBox> boxes;
    // What OpenDocument reports back; false acts as if no program could open the file.
    bool viewerOpens = true;
    // Every path the window asked to open, in order.
    std::vector<QString> opened;
};

// Reads the checked rows once with the Read button and checks that only those rows get values.
TEST_F(MainFormTest, ReadButtonReadsTheCheckedRowsAgainstTheLine) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    EXPECT_TRUE(form->RefreshButton()->isEnabled());
    // Rows of a fixed type: their values are empty until read.
    std::vector<std::size_t> fixed;
    // Only elements of a known type with at least one value are used; their values are empty until
    // a reading fills them.
    for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
        if (ElementOfLoop(loop).IsGoodType() && ElementOfLoop(loop).Count() > 0) {
            fixed.push_back(loop);
        }
    }
    // At least three: one is left unchecked and at least two must still be read.
    ASSERT_GE(fixed.size(), 3u);
    const std::size_t skipped = fixed.front();
    // The first such row is unchecked before the click, so the reading must pass it by.
    form->Rows().UserCheck(skipped, false);
    form->RefreshButton()->click();
    // The button stays disabled while the cycle runs.
    EXPECT_FALSE(form->RefreshButton()->isEnabled());
    // The cycle starts within the click, so updates are already pending when it returns.
    EXPECT_GT(form->Cycle().UpdateCount(), 0);
    // All answers from the simulator can take a while; the cycle ends when no update is left.
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));
    EXPECT_TRUE(form->RefreshButton()->isEnabled());
    for (std::size_t loop : fixed) {
        SCOPED_TRACE(ElementOfLoop(loop).GetPath());
        // Column 2 is the values column, whose header reads "Values" in English.
        const QModelIndex value = form->TableModel()->LoopIndex(loop, 2);
        if (loop == skipped) {
            // The unchecked element was never read, so its value is still empty.
            EXPECT_EQ(ElementOfLoop(loop).GetValue(0), "");
            EXPECT_EQ(value.data().toString(), "") << "an unchecked row shows no value";
        } else {
            EXPECT_NE(ElementOfLoop(loop).GetValue(0), "");
            EXPECT_EQ(value.data().toString().toStdString(), ElementOfLoop(loop).GetValue(0));
            // The first value sits on the loop row itself and the others become child rows: an
            // element with 4 values shows 3 child rows.
            EXPECT_EQ(form->TableModel()->rowCount(form->TableModel()->LoopIndex(loop)),
                      static_cast<int>(ElementOfLoop(loop).Count()) - 1);
        }
    }
}

// With periodic reading, the next cycle is timed from the end of the last one, not from its start.
TEST_F(MainFormTest, PeriodicReadingStartsAgainOnePeriodAfterTheLastAnswer) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    // One second; the interval in the cycle follows the field, as the period test shows.
    form->PeriodField()->setValue(1);
    form->PeriodButton()->click();
    EXPECT_TRUE(form->PeriodButton()->isChecked());
    EXPECT_FALSE(form->RefreshButton()->isEnabled());
    // The first cycle does not wait for the timer.
    ASSERT_GT(form->Cycle().UpdateCount(), 0) << "the first cycle starts at once";
    // While a cycle runs, the timer is not armed; it is armed only when the last answer arrives.
    EXPECT_FALSE(form->PeriodTimerActive());
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));
    const auto ended = std::chrono::steady_clock::now();
    // Armed by the last answer, so the next cycle starts one period after it.
    EXPECT_TRUE(form->PeriodTimerActive()) << "armed by the last answer";
    // The timer fires and a new cycle begins.
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() > 0; }, 30s));
    // The timer starts with the last answer, a little before `ended` was taken.
    EXPECT_GE(std::chrono::steady_clock::now() - ended, 900ms);
    // Switched off while reading: the button comes back only with the last answer.
    form->PeriodButton()->click();
    // Unchecking the button while a cycle is running does not stop the reading that is already
    // under way.
    EXPECT_FALSE(form->PeriodButton()->isChecked());
    // The Read button stays disabled until that cycle ends.
    EXPECT_FALSE(form->RefreshButton()->isEnabled());
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));
    // The last answer brings the button back.
    EXPECT_TRUE(form->RefreshButton()->isEnabled());
    // With periodic reading off, the last answer no longer arms the timer.
    EXPECT_FALSE(form->PeriodTimerActive());
}

// Device 1 of the demo line sends an event a few seconds in; it must show in the event list and in
// the daily log file.
TEST_F(MainFormTest, DeviceEventReachesTheListAndTheDailyLog) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    // Waits for the event from the simulator; nothing else writes to the list in this test.
    ASSERT_TRUE(PumpUntil([&] { return form->Events()->rowCount() > 0; }, 60s));
    const std::string line = form->Events()->Line(0).toStdString();
    // rfind from position 0 returns 0 only if the line starts with the text, so this is a prefix
    // check.
    EXPECT_EQ(line.rfind("[/0/5/1", 0), 0u) << line;
    // The log file sits in the program's log folder, named by EventLogFileName for the current
    // time.
    const fs::path log =
        fs::path(TProgramFolders::Instance().LogFolder()) / EventLogFileName(Now());
    // ReadWholeFile reads the whole log as text, so the checks below can search it for the event.
    const std::string text = ReadWholeFile(log);
    // The log line is the list's line, a blank and the raw bytes.
    EXPECT_NE(text.find(line + " "), std::string::npos) << text;
    // Log lines end in CR LF.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
}

// Space toggles the checks of the selected rows only; Ctrl+C copies those rows.
TEST_F(MainFormTest, SpaceTogglesTheSelectedRowsAndCtrlCCopiesThem) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    // Rows 1 and 2 are selected; row 0 is not.
    SelectLoops({1, 2});
    Key(Qt::Key_Space);
    // All the demo rows start checked, so one press unchecks both selected rows.
    EXPECT_FALSE(form->Rows().Checked(1));
    EXPECT_FALSE(form->Rows().Checked(2));
    // The unselected row keeps its check.
    EXPECT_TRUE(form->Rows().Checked(0));
    // A second press checks them again.
    Key(Qt::Key_Space);
    EXPECT_TRUE(form->Rows().Checked(1));
    SelectLoops({});
    // With no selection, Space must not touch any row.
    Key(Qt::Key_Space); // nothing selected: nothing changes
    EXPECT_TRUE(form->Rows().Checked(1));
    SelectLoops({1, 2});
    QApplication::clipboard()->clear();
    // The shortcut goes to the table itself, not to a menu action.
    Key(Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    // Two selected rows give two lines, each ending in CR LF.
    EXPECT_EQ(copied.count("\r\n"), 2) << copied.toStdString();
    // Each copied line carries the element's path.
    EXPECT_TRUE(copied.contains(QString::fromStdString(ElementOfLoop(1).GetPath())))
        << copied.toStdString();
}

// With no manual file, the help action shows an error box and opens nothing; once the file exists
// it is opened with no box.
TEST_F(MainFormTest, ManualBoxWhileNoManualIsInstalled) {
    // The manual path set in SetUp does not exist yet.
    form->Action("NHelp_instruction")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MBK_Error);
    // The box takes the window's title.
    EXPECT_EQ(boxes[0].Title, form->windowTitle());
    const QString path = QString::fromStdString((temp.Path() / "manual.pdf").string());
    // The message names the full path of the missing file in brackets.
    EXPECT_EQ(boxes[0].Text, "Не найден файл справки [" + path + "]");
    // Nothing is handed to a viewer when the file is missing.
    EXPECT_TRUE(opened.empty());
    // Only the file's existence matters; a bare PDF header is enough.
    WriteWholeFile(temp.Path() / "manual.pdf", "%PDF-1.4\n");
    form->Action("NHelp_instruction")->trigger();
    // No new box: the count is still the one from the first attempt.
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_EQ(opened.size(), 1u);
    // The same path the error named is handed to the viewer.
    EXPECT_EQ(opened[0], path);
}

// The file exists but no viewer opens it: the window then shows an information box naming the
// path.
TEST_F(MainFormTest, ManualWithoutAViewerSaysWhereItIs) {
    const QString path = QString::fromStdString((temp.Path() / "manual.pdf").string());
    WriteWholeFile(temp.Path() / "manual.pdf", "%PDF-1.4\n");
    viewerOpens = false;
    form->Action("NHelp_instruction")->trigger();
    // The window still tries to open the file first.
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(boxes.size(), 1u);
    // Information, not error: the file is there, only the viewer failed.
    EXPECT_EQ(boxes[0].Kind, MBK_Information);
    EXPECT_TRUE(boxes[0].Text.contains(path)) << boxes[0].Text.toStdString();
}

// The hint over the empty table names the shortcut and the add command, follows the language and
// hides while rows are shown.
TEST_F(MainFormTest, AnEmptyTableSaysHowToPickZonesAndAddALine) {
    auto* hint = form->findChild<QLabel*>("EmptyHint");
    ASSERT_NE(hint, nullptr);
    // The window has no rows yet, so the hint is shown.
    EXPECT_TRUE(hint->isVisible());
    // The hint must mention the Ctrl+F shortcut.
    EXPECT_TRUE(hint->text().contains("Ctrl+F")) << hint->text().toStdString();
    EXPECT_TRUE(hint->text().contains("Добавить")) << hint->text().toStdString();
    // It covers the table's empty area.
    EXPECT_EQ(hint->geometry(), form->Table()->viewport()->rect());
    // The hint follows the language switch at once.
    form->Action("Language2")->trigger();
    EXPECT_TRUE(hint->text().contains("Ctrl+F") && hint->text().contains("Add"))
        << hint->text().toStdString();
    // Back to the first language before the rows are shown.
    form->Action("Language1")->trigger();
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    // With rows in the table, the hint is hidden.
    EXPECT_FALSE(hint->isVisible());
    form->WMRESETDATA();
    // Resetting the data empties the table, so the hint shows again.
    EXPECT_TRUE(hint->isVisible());
}

// The manual of the second language is opened when its file exists; otherwise the first language's
// manual is opened, with no box either way.
TEST_F(MainFormTest, ManualOfTheActiveLanguageElseTheRussianOne) {
    const QString russian = QString::fromStdString((temp.Path() / "manual.pdf").string());
    const QString english = QString::fromStdString((temp.Path() / "zonari-manual-en.pdf").string());
    WriteWholeFile(temp.Path() / "manual.pdf", "%PDF-1.4\n");
    ASSERT_NE(form->Action("Language2"), nullptr);
    form->Action("Language2")->trigger();
    // The English file does not exist yet, so the Russian manual is opened.
    form->Action("NHelp_instruction")->trigger();
    WriteWholeFile(temp.Path() / "zonari-manual-en.pdf", "%PDF-1.4\n");
    // Now the English file exists and is opened.
    form->Action("NHelp_instruction")->trigger();
    form->Action("Language1")->trigger();
    // Back in the first language, the Russian manual is opened again.
    form->Action("NHelp_instruction")->trigger();
    // No box was shown in any of the three openings.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(opened, (std::vector<QString>{russian, english, russian}));
}

// Restoring the default layouts needs the settings file; without it the window reports the path
// and stops saving settings.
TEST_F(MainFormTest, RestoringLayoutsWithoutSettingsFileStopsSaving) {
    // Removes the file that the default layouts are read from.
    fs::remove(settings.SettingsFilePath());
    form->Action("nnDefault")->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, MBK_Error);
    // The error names the settings file it could not find.
    EXPECT_TRUE(boxes[0].Text.contains(QString::fromStdString(settings.SettingsFilePath())));
    // After the error, settings are no longer saved.
    EXPECT_TRUE(settings.DontSave());
}

// Each settings menu item writes its own option, and the popup copy of the type option does not
// write the setting.
TEST_F(MainFormTest, SettingsMenusStoreTheirOptions) {
    struct Case {
        const char* action;
        int option;
    };
    // Pairs each menu action's object name with the option it stores.
    const Case cases[] = {
        {"IsUpdateType", SO_DeviceTypeUpdate},     {"IsColor", SO_ColorEnable},
        {"mmSaveWindowState", SO_SaveWindowState}, {"mmSaveLastLineParams", SO_SaveLastLineParam},
        {"nnAutoLoad", SO_LastParamAutoLoad},      {"mmWordWrap", SO_WordWrap}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        // The option as stored before this step.
        const bool before = settings.GetOption(c.option);
        EXPECT_EQ(form->Action(c.action)->isChecked(),
                  c.option == SO_DeviceTypeUpdate || c.option == SO_ColorEnable ? false : before);
        form->Action(c.action)->trigger();
        // One trigger flips the stored option.
        EXPECT_EQ(settings.GetOption(c.option), !before);
    }
    // The context menu's copy of the type option flips the menu item, not the setting.
    const bool stored = settings.GetOption(SO_DeviceTypeUpdate);
    // The popup item is first put against the main item's state; whatever the trigger does to the
    // popup item, the stored option must stay as it was.
    form->Action("PopupIsUpdateType")->setChecked(!form->Action("IsUpdateType")->isChecked());
    form->Action("PopupIsUpdateType")->trigger();
    EXPECT_EQ(settings.GetOption(SO_DeviceTypeUpdate), stored);
}

// Switching the language changes the title, the buttons and the table headers at once, and stores
// the choice in the settings.
TEST_F(MainFormTest, LanguageSwitchesTextsAtOnceAndIsKept) {
    // The title in the first language, which SetUp starts with.
    EXPECT_EQ(form->windowTitle(), "Состояние шлейфов приборов:");
    ASSERT_NE(form->Action("Language2"), nullptr);
    form->Action("Language2")->trigger();
    EXPECT_EQ(form->windowTitle(), "Loop state of the devices:");
    EXPECT_EQ(form->RefreshButton()->text(), "Read");
    EXPECT_EQ(form->TableModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(),
              "Values");
    // The choice is stored under MAIN; the default 0 would mean nothing was written.
    EXPECT_EQ(settings.Ini().ReadInteger("MAIN", TMainForm::LanguageKey, 0), 2);
}

// Cyrillic letters (U+0400..U+04FF): a text the program words itself in Russian.
bool IsRussian(const QString& text) {
    // True as soon as one character is Cyrillic; an empty text has none and counts as not Russian.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x400 && c.unicode() <= 0x4FF; });
}

// Every loop row names its path, device and element; a switch to English turns the rows
// on screen English at once, before the next reading: loop titles and parameter names
// (the values stay as read until they are read again).
TEST_F(MainFormTest, RowsOnScreenNameTheirDeviceAndFollowALanguageSwitchAtOnce) {
    // Every loop row shows its path, device and element; switching to English changes those texts
    // at once, without a new reading.
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    // One reading first, so the child rows show values and parameter names.
    form->RefreshButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));
    const TLoopTableModel& model = *form->TableModel();
    // Collects column 0 and column 1 of each loop row and column 1 of each of its child rows,
    // always in the same order, so the two languages compare text by text.
    const auto texts = [&] {
        std::vector<QString> all;
        for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
            const QModelIndex title = model.LoopIndex(loop, 0);
            all.push_back(title.data().toString());
            all.push_back(title.siblingAtColumn(1).data().toString());
            for (int child = 0; child < model.rowCount(title); ++child) {
                all.push_back(model.index(child, 1, title).data().toString());
            }
        }
        return all;
    };
    for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
        const TDeviceElement& element = ElementOfLoop(loop);
        // A loop element's parent must be a device; a failed cast gives null and stops the test.
        const auto* device = dynamic_cast<const TDevice*>(element.Parent());
        ASSERT_NE(device, nullptr);
        // Title format: path in brackets, the device name, a middle dot (U+00B7) and the element
        // name.
        EXPECT_EQ(model.LoopIndex(loop, 0).data().toString().toStdString(),
                  "[" + element.GetPath() + "] " + device->NameOnly() + " \u00B7 " +
                      element.name());
    }
    // At the designed size every title is whole, beside room for the values.
    ASSERT_EQ(form->size(), QSize(760, 560));
    // The condition is never true, so this only runs the event loop for 100 ms to let the layout
    // settle; the result is ignored.
    PumpUntil([] { return false; }, 100ms);
    TLoopTableView& table = *form->Table();
    // At the designed size the table needs no horizontal scroll bar.
    EXPECT_FALSE(table.horizontalScrollBar()->isVisible());
    // The values column keeps at least its minimum width.
    EXPECT_GE(table.header()->sectionSize(2), table.header()->minimumSectionSize());
    for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
        const QModelIndex title = model.LoopIndex(loop, 0);
        // CutText returns the full text only when the column cuts it, so an empty result means the
        // title shows whole.
        EXPECT_EQ(table.CellDelegate()->CutText(table, title), QString())
            << title.data().toString().toStdString();
    }

    const std::vector<QString> russian = texts();
    // More than two texts per loop means the child rows were collected too.
    ASSERT_GT(russian.size(), 2 * form->Rows().LoopCount());
    // At least one text is Russian, so the English check below means something.
    ASSERT_TRUE(std::any_of(russian.begin(), russian.end(), IsRussian));

    form->Action("Language2")->trigger();
    const std::vector<QString> english = texts();
    // The language switch must not add or drop any row.
    ASSERT_EQ(english.size(), russian.size());
    for (std::size_t i = 0; i < english.size(); ++i) {
        // After the switch, no text on screen is left in Russian.
        EXPECT_FALSE(IsRussian(english[i])) << english[i].toStdString();
        // An empty text stays empty and a filled one stays filled.
        EXPECT_EQ(english[i].isEmpty(), russian[i].isEmpty()) << russian[i].toStdString();
    }

    form->Action("Language1")->trigger();
    // Switching back gives exactly the first texts again.
    EXPECT_EQ(texts(), russian);
}

// At the window's minimum size with the trend and line monitor panes open (through the View
// menu, in both languages), every control can be reached: it is in the window, or a pane
// scrolls it there, and then shown whole at no less than its own minimum size; a list or
// chart shows at least a few lines of itself.
TEST_F(MainFormTest, EveryControlIsReachableAtTheMinimumSizeWithBothPanesOpen) {
    // Rows are shown first, so the table holds data while the layout is measured.
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    // Both panes are opened through their view actions, as the View menu does.
    form->Trends()->toggleViewAction()->trigger();
    form->LineMonitor()->toggleViewAction()->trigger();
    // The monitor lists the open line soon after its pane is shown; the combo box grows then.
    auto* lines = form->LineMonitor()->findChild<QComboBox*>("MonitorLine");
    ASSERT_NE(lines, nullptr);
    // The line list fills in after the pane is shown; the controls are measured only once it has.
    ASSERT_TRUE(PumpUntil([&] { return lines->count() > 0; }, std::chrono::seconds(10)));
    // Texts differ in width between languages, so the whole check runs in both.
    for (const char* language : {"Language1", "Language2"}) {
        SCOPED_TRACE(language);
        form->Action(language)->trigger();
        // The window cannot go smaller than its minimum size.
        form->resize(form->minimumSize());
        // Layouts settle in rounds: a pane's controls ask their scroll area, which asks the pane.
        for (int round = 0; round < 3; ++round) {
            // One round per level of nested layouts, as the comment above says.
            QApplication::processEvents();
        }
        // The minimum size the layout must come to in both languages.
        ASSERT_EQ(form->size(), QSize(419, 469));
        ASSERT_TRUE(form->Trends()->isVisible());
        ASSERT_TRUE(form->LineMonitor()->isVisible());
        int controls = 0;
        for (QWidget* control : form->findChildren<QWidget*>()) {
            // A line edit inside a spin box or combo box is part of that control and is not
            // measured on its own.
            const bool inner =
                qobject_cast<QAbstractSpinBox*>(control->parentWidget()) != nullptr ||
                qobject_cast<QComboBox*>(control->parentWidget()) != nullptr;
            // Lists and tables are views; their headers and plain scroll-area containers are not.
            const bool view = qobject_cast<QAbstractScrollArea*>(control) != nullptr &&
                              qobject_cast<QHeaderView*>(control) == nullptr &&
                              qobject_cast<QScrollArea*>(control) == nullptr;
            const bool isControl = qobject_cast<QAbstractButton*>(control) != nullptr ||
                                   qobject_cast<QComboBox*>(control) != nullptr ||
                                   qobject_cast<QAbstractSpinBox*>(control) != nullptr ||
                                   (qobject_cast<QLineEdit*>(control) != nullptr && !inner) || view;
            // Hidden widgets and widgets that are not controls are skipped.
            if (!isControl || !control->isVisible()) {
                continue;
            }
            // Counted so the final check can tell the filter above found real controls.
            ++controls;
            // The class name and object name identify the control in failure messages.
            const std::string name = control->metaObject()->className() + std::string(" ") +
                                     control->objectName().toStdString();
            // Finds the nearest scroll area above the control, if there is one.
            for (QWidget* above = control->parentWidget(); above != form.get();
                 above = above->parentWidget()) {
                if (auto* scroll = qobject_cast<QScrollArea*>(above)) {
                    // The whole control (a line edit alone asks only for its cursor).
                    const QPoint centre =
                        control->mapTo(scroll->widget(), control->rect().center());
                    // Margins of half the size plus one make the whole rectangle visible: an 80 by
                    // 20 control centred at (200, 50) needs x 159 to 241 and y 39 to 61.
                    scroll->ensureVisible(centre.x(), centre.y(), control->width() / 2 + 1,
                                          control->height() / 2 + 1);
                    // The scroll takes effect before the control is measured.
                    QApplication::processEvents();
                    // Only the nearest scroll area is scrolled.
                    break;
                }
            }
            // A control whose contents changed meanwhile (the monitor's line list) is laid
            // out again before it is measured, as the next pass of the event loop would.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            // The part of the control its parents do not cut off, in the window.
            QRect place(control->mapTo(form.get(), QPoint(0, 0)), control->size());
            // Each parent cuts the control's rectangle down to the part that lies within that
            // parent.
            for (QWidget* above = control->parentWidget(); above != form.get();
                 above = above->parentWidget()) {
                place &= QRect(above->mapTo(form.get(), QPoint(0, 0)), above->size());
            }
            // The visible part, in the control's own coordinates.
            const QRect shown(control->mapFrom(form.get(), place.topLeft()), place.size());
            // The visible part must lie within the window.
            EXPECT_TRUE(form->rect().contains(place))
                << name << " at " << place.x() << "," << place.y() << " " << place.width() << "x"
                << place.height() << " in " << form->width() << "x" << form->height();
            if (view) {
                // Three lines of the view's font, or its whole height if it is smaller than that.
                const int lines = 3 * control->fontMetrics().height();
                EXPECT_GE(shown.height(), std::min(lines, control->height())) << name;
                // At least 100 pixels wide, or its whole width.
                EXPECT_GE(shown.width(), std::min(100, control->width())) << name;
                // A view is not squeezed below its minimum height.
                EXPECT_GE(control->height(), control->minimumHeight()) << name;
            } else {
                // Any other control must be shown whole.
                EXPECT_EQ(shown, control->rect()) << name;
                // The title buttons of a pane are drawn smaller than their hint by Qt itself.
                if (!control->objectName().startsWith("qt_dockwidget_")) {
                    // The minimum size hint is the size below which the control's text or frame is
                    // cut.
                    EXPECT_GE(control->width(), control->minimumSizeHint().width()) << name;
                    EXPECT_GE(control->height(), control->minimumSizeHint().height()) << name;
                }
            }
        }
        // More than 15 controls guards against a filter that matches nearly nothing.
        EXPECT_GT(controls, 15);
    }
}

// The reset message empties the table and the element list, but leaves the period field enabled.
TEST_F(MainFormTest, ResetMessageEmptiesTheTableAndKeepsTheControls) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    EXPECT_TRUE(form->PeriodField()->isEnabled());
    form->WMRESETDATA();
    EXPECT_EQ(form->TableModel()->rowCount(), 0);
    EXPECT_TRUE(form->SelectedElementList().empty());
    EXPECT_TRUE(form->PeriodField()->isEnabled());
}

} // namespace

namespace {

// Clicks on the first header cycle through three sort states; the mark shows only for the first
// two.
TEST_F(MainFormTest, HeaderClicksCycleTheSortAndItsMark) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    QHeaderView* header = form->Table()->header();
    // The row at position 0 is unchecked, so the checked-first sort moves it.
    form->Rows().UserCheck(form->Rows().LoopAt(0), false);
    // Keeps the loop index, since its position changes with each sort.
    const std::size_t unchecked = form->Rows().LoopAt(0);
    struct Step {
        bool mark;
        std::size_t position; // of the unchecked row
    };
    // Position of the last row.
    const std::size_t last = form->Rows().LoopCount() - 1;
    // SS_Ask: checked rows first; SS_Desc: the reverse; SS_None: the elements' order.
    const Step steps[] = {{true, last}, {true, 0}, {false, 0}};
    for (const Step& step : steps) {
        // Emits the signal directly instead of clicking the header with the mouse.
        emit header->sectionClicked(0);
        EXPECT_EQ(header->isSortIndicatorShown(), step.mark);
        // The sorted order and the model row must agree for the unchecked loop.
        EXPECT_EQ(form->Rows().PositionOf(unchecked), step.position);
        EXPECT_EQ(form->TableModel()->LoopIndex(unchecked).row(), static_cast<int>(step.position));
    }
}

// With word wrap on, a narrow title column makes rows taller; turning it off brings back the
// single-line height.
TEST_F(MainFormTest, WordWrapMakesRowsAsHighAsTheirWrappedText) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    const QModelIndex first = form->TableModel()->LoopIndex(form->Rows().LoopAt(0));
    // The row height without wrap.
    EXPECT_EQ(form->Table()->visualRect(first).height(), 18);
    // A column of 60 pixels is too narrow for the title on one line.
    form->Table()->setColumnWidth(0, 60);
    form->Action("mmWordWrap")->trigger();
    QApplication::processEvents();
    // More than 10 pixels taller means at least one wrapped extra line.
    EXPECT_GT(form->Table()->visualRect(first).height(), 18 + 10)
        << "the element's title wraps onto several lines in a narrow column";
    form->Action("mmWordWrap")->trigger();
    QApplication::processEvents();
    // Turning wrap off brings back the single-line height.
    EXPECT_EQ(form->Table()->visualRect(first).height(), 18);
}

// While the uncheck-all button runs, it is disabled; it is enabled again when done.
TEST_F(MainFormTest, CheckAllButtonIsDisabledWhileItRunsAndComesBack) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    auto* uncheck = form->findChild<QToolButton*>("UncheckedAll");
    auto* check = form->findChild<QToolButton*>("CheckAll");
    ASSERT_NE(uncheck, nullptr);
    ASSERT_NE(check, nullptr);
    // Stays true only if the button was enabled at every change the model reported; if no change
    // came, it also stays true and the check below fails.
    bool enabledDuring = true;
    QObject::connect(form->TableModel(), &QAbstractItemModel::dataChanged,
                     [&] { enabledDuring = enabledDuring && uncheck->isEnabled(); });
    uncheck->click();
    // The button was disabled at least once during the run.
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(uncheck->isEnabled());
    for (std::size_t loop = 0; loop < form->Rows().LoopCount(); ++loop) {
        EXPECT_FALSE(form->Rows().Checked(loop));
    }
    // With nothing checked, the Read button starts no reading and stays enabled.
    form->RefreshButton()->click();
    EXPECT_EQ(form->Cycle().UpdateCount(), 0) << "nothing checked: nothing read";
    EXPECT_TRUE(form->RefreshButton()->isEnabled());
    // Check all checks the rows again.
    check->click();
    EXPECT_TRUE(form->Rows().Checked(0));
}

} // namespace

namespace {

// A cell gets a tool tip only when its column cuts the text.
TEST_F(MainFormTest, ToolTipsOnlyForTextsTheColumnCuts) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    TLoopTableView* table = form->Table();
    // 120 pixels cuts the loop titles.
    table->setColumnWidth(0, 120); // the titles do not fit
    // 400 pixels fits the parameter names.
    table->setColumnWidth(1, 400); // the parameter names do
    // The new widths take effect once the event loop runs.
    QApplication::processEvents();
    const QModelIndex title = form->TableModel()->LoopIndex(form->Rows().LoopAt(0), 0);
    const QModelIndex name = title.siblingAtColumn(1);
    ASSERT_FALSE(name.data().toString().isEmpty());
    auto tipAt = [&](const QModelIndex& index) {
        // CutText returns the whole text when the column cuts it and an empty string when it fits.
        return table->CellDelegate()->CutText(*table, index);
    };
    EXPECT_EQ(tipAt(title), title.data().toString());
    EXPECT_EQ(tipAt(name), QString());
}

} // namespace

namespace {

// A click on a row's status icon reads that row alone; a click on its text reads nothing.
TEST_F(MainFormTest, ClickOnTheStatusIconReadsThatRowOnly) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    TLoopTableView* table = form->Table();
    const std::size_t loop = form->Rows().LoopAt(1);
    const QModelIndex row = form->TableModel()->LoopIndex(loop);
    // The icon's place in the row, in viewport coordinates.
    const QRect icon = table->StatusIconRect(row);
    ASSERT_FALSE(icon.isEmpty());
    // A full left click: a press and then a release, sent to the viewport at viewport coordinates.
    auto click = [&](QPoint at) {
        QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &press);
        QApplication::sendEvent(table->viewport(), &release);
    };
    // The name column, away from the icon, starts no reading.
    click(table->visualRect(row.siblingAtColumn(1)).center()); // the text: no reading
    EXPECT_EQ(form->Cycle().UpdateCount(), 0);
    click(icon.center());
    // Exactly one element is queued for reading.
    EXPECT_EQ(form->Cycle().UpdateCount(), 1);
    // The clicked element is marked for update.
    EXPECT_TRUE(ElementOfLoop(loop).IsUpdate());
    // The click reads the row without touching its check.
    EXPECT_TRUE(form->Rows().Checked(loop)) << "the icon is not the check box";
    ASSERT_TRUE(PumpUntil([&] { return form->Cycle().UpdateCount() == 0; }, 60s));
    // The answer fills the value.
    EXPECT_NE(ElementOfLoop(loop).GetValue(0), "");
}

} // namespace

namespace {

// The list follows new lines only while its end is in sight; scrolled up, it stays where the user
// put it.
TEST_F(MainFormTest, EventListFollowsNewLinesWhileItsEndIsInSight) {
    TEventListView* list = form->EventList();
    // Far more lines than fit, so the list has to scroll.
    for (int i = 0; i < 500; ++i) {
        form->Events()->Append(QString("line %1").arg(i));
    }
    const int visible = list->VisibleLines();
    ASSERT_LT(visible, 500);
    // Following the end: the last `visible` lines are shown.
    EXPECT_EQ(list->FirstLine(), 500 - visible);
    list->verticalScrollBar()->setValue(10); // the user reads older lines
    form->Events()->Append("line 500");
    // Scrolled away from the end, a new line does not move the view.
    EXPECT_EQ(list->FirstLine(), 10) << "the view stays where the user put it";
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    form->Events()->Append("line 501");
    // Back at the end, the view follows again: with 502 lines the first shown is 502 minus the
    // visible count.
    EXPECT_EQ(list->FirstLine(), 502 - visible);
}

// A line wider than the list brings a horizontal bar, which takes a line away, and the list must
// still show the newest line.
TEST_F(MainFormTest, EventListFollowsPastTheFirstLineWiderThanTheList) {
    ASSERT_NO_FATAL_FAILURE(FitEventListTo(4));
    TEventListView* list = form->EventList();
    AppendEvents(20, "short");
    ExpectTheNewestLineInSight();
    // Twice the viewport's width, so the line cannot fit at any scroll position.
    const QString wide = LineWiderThan(2 * list->viewport()->width());
    form->Events()->Append(wide);
    // The scroll bar shows only after the layout has run.
    ASSERT_TRUE(PumpUntil([&] { return list->horizontalScrollBar()->isVisible(); }, 5s));
    ASSERT_LT(list->VisibleLines(), 4) << "the scroll bar takes a line";
    // Follows even after the bar has taken a line away.
    ExpectTheNewestLineInSight();
    // The wide line shows whole in its tool tip; a line that fits has none.
    const int height = list->fontMetrics().height();
    // The wide line is the last one.
    const int wideRow = form->Events()->rowCount() - 1;
    // The middle of the wide row: with wideRow 20, FirstLine 18 and a 16-pixel font, y = 2 * 16 +
    // 8 = 40.
    EXPECT_EQ(list->CutLineAt(QPoint(10, (wideRow - list->FirstLine()) * height + height / 2)),
              wide);
    // One pixel into the row above, a short line that fits, so no tool tip.
    EXPECT_EQ(list->CutLineAt(QPoint(10, (wideRow - 1 - list->FirstLine()) * height + 1)),
              QString());
    // Following goes on after the wide line.
    AppendEvents(10, "short");
    ExpectTheNewestLineInSight();
}

// When the window narrows, lines stop fitting and a horizontal bar comes, yet the list keeps
// showing its newest line.
TEST_F(MainFormTest, EventListFollowsWhenTheWindowIsNarrowed) {
    ASSERT_NO_FATAL_FAILURE(FitEventListTo(4));
    TEventListView* list = form->EventList();
    // Lines that fit the designed width, not the smallest.
    const QString text = LineWiderThan(form->minimumWidth());
    // With 100 pixels to spare, the lines fit at the current width.
    ASSERT_LT(list->fontMetrics().horizontalAdvance(text) + 100, list->viewport()->width());
    AppendEvents(20, text);
    QApplication::processEvents();
    // With no bar yet, four lines are shown.
    ASSERT_FALSE(list->horizontalScrollBar()->isVisible());
    ExpectTheNewestLineInSight();
    // At the minimum width the lines no longer fit.
    form->resize(form->minimumWidth(), form->height());
    ASSERT_TRUE(PumpUntil([&] { return list->horizontalScrollBar()->isVisible(); }, 5s));
    ExpectTheNewestLineInSight();
    // New lines are followed after the narrowing too.
    AppendEvents(5, text);
    ExpectTheNewestLineInSight();
}

// Scrolled up, the list shows a note with the number of new events; back at the end or on a click
// of the note, it follows again.
TEST_F(MainFormTest, EventListScrolledUpSaysItIsPausedAndFollowsAgainAtTheEnd) {
    // The events are appended directly; no line or device is opened here.
    TEventListView* list = form->EventList();
    AppendEvents(50, "event");
    // Fifty lines are more than fit, so the list is scrolled to the end.
    ExpectTheNewestLineInSight();
    auto* note = list->findChild<QToolButton*>("FollowNote");
    ASSERT_NE(note, nullptr);
    // At the end, the note is hidden.
    EXPECT_FALSE(note->isVisible());

    // The user scrolls up: the list stays, says so and counts what comes.
    Wheel(list->viewport(), true);
    // The first line after one notch up.
    const int first = list->FirstLine();
    // The end is out of sight, so the list stops following.
    ASSERT_LT(first + list->VisibleLines(), 50);
    AppendEvents(3, "event");
    // The note's position and text are laid out in the event loop.
    QApplication::processEvents();
    // The view stays where the user put it.
    EXPECT_EQ(list->FirstLine(), first);
    EXPECT_TRUE(note->isVisible());
    // The count in the note is 3, the events appended since the list stopped.
    EXPECT_EQ(note->text(), "Прокрутка остановлена, новых событий: 3");
    // The note sits inside the viewport.
    EXPECT_TRUE(list->viewport()->geometry().contains(note->geometry()));

    // Scrolled back to the end, it follows again.
    while (list->FirstLine() + list->VisibleLines() < form->Events()->rowCount()) {
        // Steps down a notch at a time until the last line is in sight.
        Wheel(list->viewport(), false);
    }
    // At the end, the note hides.
    EXPECT_FALSE(note->isVisible());
    AppendEvents(2, "event");
    ExpectTheNewestLineInSight();

    // A click on the note brings it back as well.
    Wheel(list->viewport(), true);
    // The count starts over each time following stops: one new event.
    AppendEvents(1, "event");
    EXPECT_EQ(note->text(), "Прокрутка остановлена, новых событий: 1");
    // A click on the note scrolls to the end.
    note->click();
    EXPECT_FALSE(note->isVisible());
    // The list is at its end after the click.
    ExpectTheNewestLineInSight();
    AppendEvents(4, "event");
    // After the click, new events are followed again.
    ExpectTheNewestLineInSight();

    // The note speaks the language of the window.
    Wheel(list->viewport(), true);
    // Two events come while the list is scrolled up.
    AppendEvents(2, "event");
    ASSERT_NE(form->Action("Language2"), nullptr);
    form->Action("Language2")->trigger();
    // The note changes language at once and keeps its count.
    EXPECT_EQ(note->text(), "Scrolling paused, new events: 2");
}

} // namespace

namespace {

// The period field accepts 1 to 360, Esc sets it to 1, and the reading interval follows it in
// milliseconds.
TEST_F(MainFormTest, PeriodFieldTakesDigitsEscGivesOneAndTheIntervalFollows) {
    QSpinBox* period = form->PeriodField();
    // Enabled here directly, with no rows shown.
    period->setEnabled(true);
    period->setValue(42);
    // The value is in seconds: 42 gives 42000 ms.
    EXPECT_EQ(form->Cycle().IntervalMs(), 42000);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Esc is sent to the field itself.
    QApplication::sendEvent(period, &esc);
    EXPECT_EQ(period->value(), 1);
    // The interval follows Esc too.
    EXPECT_EQ(form->Cycle().IntervalMs(), 1000);
    EXPECT_EQ(period->minimum(), 1);
    EXPECT_EQ(period->maximum(), 360);
    // The field has no context menu.
    EXPECT_EQ(period->contextMenuPolicy(), Qt::NoContextMenu);
}

} // namespace

namespace {

// The expand button left of an extendable row adds its extra rows on the first click and removes
// them on the second.
TEST_F(MainFormTest, ExpandButtonOfAnExtendableRowTogglesItsExtendedRows) {
    ASSERT_NO_FATAL_FAILURE(ShowBothDevices());
    TLoopTableView* table = form->Table();
    // npos marks "no extendable element found".
    std::size_t loop = TLoopRows::npos;
    for (std::size_t l = 0; l < form->Rows().LoopCount(); ++l) {
        // The first extendable element in loop order.
        if (ElementOfLoop(l).IsExtendable()) {
            loop = l;
            break;
        }
    }
    // The demo line must offer such an element, or the test has nothing to check.
    ASSERT_NE(loop, TLoopRows::npos) << "the demo line has an element with extended rows";
    const QModelIndex row = form->TableModel()->LoopIndex(loop);
    // ExtendSignRole is 0 for an extendable row that is not extended.
    EXPECT_EQ(row.data(TLoopTableModel::ExtendSignRole).toInt(), 0);
    EXPECT_EQ(
        form->TableModel()->LoopIndex(form->Rows().LoopAt(0)).data(TLoopTableModel::ExtendSignRole),
        ElementOfLoop(form->Rows().LoopAt(0)).IsExtendable() ? QVariant(0) : QVariant(-1));
    // Scrolled into view so visualRect gives a real place to click.
    table->scrollTo(row);
    // The scroll takes effect before the place is measured.
    QApplication::processEvents();
    // Number of values before extending.
    const std::size_t base = ElementOfLoop(loop).Count();
    auto clickButton = [&] {
        const QRect cell = table->visualRect(form->TableModel()->LoopIndex(loop));
        // Half an indentation left of the cell, in the area where the expand button is drawn.
        const QPoint at(cell.left() - table->indentation() / 2, cell.center().y());
        QMouseEvent press(QEvent::MouseButtonPress, at, table->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, table->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &release);
        // Lets the model and view settle before the checks.
        QApplication::processEvents();
    };
    clickButton();
    // The first click extends the element.
    EXPECT_TRUE(ElementOfLoop(loop).extend());
    // Extending adds values.
    EXPECT_GT(ElementOfLoop(loop).Count(), base);
    // The role turns to 1 for an extended row.
    EXPECT_EQ(form->TableModel()->LoopIndex(loop).data(TLoopTableModel::ExtendSignRole).toInt(), 1);
    EXPECT_EQ(form->TableModel()->rowCount(form->TableModel()->LoopIndex(loop)),
              static_cast<int>(ElementOfLoop(loop).Count()) - 1);
    clickButton();
    // The second click collapses it.
    EXPECT_FALSE(ElementOfLoop(loop).extend());
    // Collapsing brings the count back to where it was.
    EXPECT_EQ(ElementOfLoop(loop).Count(), base);
    // The child rows shrink back with it.
    EXPECT_EQ(form->TableModel()->rowCount(form->TableModel()->LoopIndex(loop)),
              static_cast<int>(base) - 1);
}

} // namespace
