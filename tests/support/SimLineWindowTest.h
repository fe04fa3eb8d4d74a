#pragma once
// The window tests' common ground: the program's data files (WindowTestProgram.h); per
// test velta-sim's demo devices on a pseudo-terminal that the registry names as a line port,
// the local data source as data source 0, and (unless a test opens its windows itself) the
// main window over them. A test with a TearDown of its own calls this one first: the window
// lets go of the elements, the controller of the line, before the simulator stops.

#include "SimScenarioJson.h"
#include "VeltaSim.h"
#include "common/Registry.h"
#include "core/CollectElements.h"
#include "core/DeviceController.h"
#include "line/ComPortProperty.h"
#include "line/MRSS.h"
#include "local/LineSettingsStore.h"
#include "local/LocalDataSource.h"
#include "support/IniSettings.h"
#include "support/LangDataModule.h"
#include "support/PumpEvents.h"
#include "support/SimScenarios.h"
#include "support/TempFolder.h"
#include "support/WindowTestProgram.h"
#include "ui/main/MainForm.h"

#include <chrono>
#include <cstddef>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class TSimLineWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadWindowTestProgram()); }

    // velta-sim serves the demo line's devices at `addresses` (fast line) on a terminal that
    // the registry gives line `port`; the main window, made with `services`, is shown. The
    // line itself is not opened.
    void StartLineAndWindow(int port, TMainFormServices services,
                            const std::vector<int>& addresses = {1, 2}) {
        ASSERT_NO_FATAL_FAILURE(StartLine(port, addresses));
        form =
            std::make_unique<TMainForm>(controller(), settings, languages(), std::move(services));
        form->show();
    }
    // The same without the main window, for tests of windows opened on their own.
    void StartLine(int port, const std::vector<int>& addresses = {1, 2}) {
        sim = std::make_unique<TVeltaSim>(
            LoadSimScenarioFile(WriteDemoLineScenario(temp.Path(), addresses).string()));
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        ASSERT_TRUE(TRegistryStore::Default().WriteString(PortRegistryKey(port), "DEVICE",
                                                          sim->SlavePath()));
        manager = std::make_unique<TMRSS>();
        auto source = std::make_unique<TLocalDataSource>(0, nullptr, *manager);
        local = source.get();
        ASSERT_TRUE(controller().AddAdapter(source));
    }
    // Opens line `port` as a Velta line (`fast` or not), waits until it has found at least
    // `elements` elements and shows all of them in the main window.
    void OpenLineAndShowAll(int port, bool fast, std::size_t elements) {
        ASSERT_TRUE(local->AddComLine(port, PT_Velta, 9600, fast));
        ASSERT_TRUE(PumpUntil([&] { return ElementCount() >= elements; }, std::chrono::seconds(60)))
            << ElementCount();
        auto& list = controller().SelectedList();
        list.clear();
        CollectElements(*controller().AdapterByID(0), list);
        form->ShowSelection();
    }
    // The elements found so far below data source 0.
    static std::size_t ElementCount() {
        TDeviceController::TSelectedList list;
        CollectElements(*controller().AdapterByID(0), list);
        return list.size();
    }
    void TearDown() override {
        if (form) {
            form->RemoveListeners();
        }
        controller().clear();
        form.reset();
        manager.reset();
        sim.reset();
    }
    static TDeviceController& controller() { return TDeviceController::GetController(); }
    static TLangDispatcher& languages() {
        return TLangDataModule::GetInstance().MainLangDispatcher();
    }

    TTempFolder temp;
    TIniSettings settings{(temp.Path() / "zonari.ini").string()};
    std::unique_ptr<TVeltaSim> sim;
    std::unique_ptr<TMRSS> manager;
    TLocalDataSource* local = nullptr;
    std::unique_ptr<TMainForm> form;
};
