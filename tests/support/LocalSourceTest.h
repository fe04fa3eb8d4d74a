#pragma once
// A test whose device controller holds one local data source on its own multi-port
// manager, with the shipped device descriptions loaded. A test that adds its own TearDown
// calls this one first: the controller lets go of the lines before the simulators stop.

#include "core/DeviceController.h"
#include "line/MRSS.h"
#include "local/LocalDataSource.h"
#include "support/ShippedDescriptions.h"

#include <gtest/gtest.h>
#include <memory>

class TLocalSourceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions()); }
    void SetUp() override {
        manager = std::make_unique<TMRSS>();
        auto source = std::make_unique<TLocalDataSource>(0, nullptr, *manager);
        local = source.get();
        ASSERT_TRUE(controller().AddAdapter(source));
    }
    void TearDown() override {
        controller().clear();
        manager.reset();
    }
    static TDeviceController& controller() { return TDeviceController::GetController(); }

    std::unique_ptr<TMRSS> manager;
    TLocalDataSource* local = nullptr;
};
