#pragma once
// Once per suite for tests that show devices: a temporary registry, and the device
// descriptions shipped beside the program under test (zonari.bin in ZONARI_BIN) loaded into
// the storage and the state parser. Call under ASSERT_NO_FATAL_FAILURE.

#include "descriptions/StateParser.h"
#include "descriptions/StorageFile.h"
#include "descriptions/StorageStructs.h"
#include "support/TempRegistry.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

inline void LoadShippedDescriptions() {
    ASSERT_NO_FATAL_FAILURE(UseTemporaryRegistry());
    const std::filesystem::path bin = std::getenv("ZONARI_BIN");
    TStorage::GetInstance().Clear();
    ASSERT_TRUE(LoadStorageFile((bin / "zonari.bin").string(), TStorage::GetInstance()));
    TStateParser::Init(bin.string() + "/");
}
