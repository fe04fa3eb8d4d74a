#pragma once
// A small storage document and a fake data source registered with the process-wide
// controller, for the builder, row and dynamic loop tests.

#include "core/DeviceController.h"
#include "descriptions/StorageStructs.h"
#include "unit/core/FakeNodes.h"
#include "unit/descriptions/ElementBuilderStorage.h"

#include <gtest/gtest.h>
#include <memory>

// Loads the builder storage document into the storage and registers a fake data source (id 0) with
// the controller, so that rows and loops can send commands and get answers.
class TBuilderFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t kAdapter = 0;
    static constexpr std::int32_t kDevice = 42;

    void SetUp() override {
        TStorage::GetInstance().Clear();
        ASSERT_TRUE(TStorage::GetInstance().LoadFromText(kBuilderStorage));
        auto source = std::make_unique<TFakeDataSource>(kAdapter);
        FSource = source.get();
        ASSERT_TRUE(GetController().AddAdapter(source));
    }

    void TearDown() override {
        GetController().clear();
        TStorage::GetInstance().Clear();
    }

    // Answers the last command sent.
    void AnswerLast(const TStringBytes& answer) {
        ASSERT_FALSE(FSource->FCommands.empty());
        FSource->Answer(FSource->FCommands.size() - 1, answer);
    }

    TFakeDataSource* FSource = nullptr;
};
