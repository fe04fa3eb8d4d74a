#pragma once
// Once per suite for the window tests: the program's data files (from ZONARI_BIN) with a
// temporary home and registry: the shipped device descriptions and the language module.
// Call under ASSERT_NO_FATAL_FAILURE.

#include "support/DataPaths.h"
#include "support/LangDataModule.h"
#include "support/ShippedDescriptions.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>

inline void LoadWindowTestProgram() {
    // The program folders are resolved once per process, possibly from this home: it stays
    // until the process ends, so that later suites still find their log folder.
    static const TTempFolder home;
    setenv("ZONARI_HOME", home.Path().c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(LoadShippedDescriptions());
    TLangDataModule::CreateInstance((BinFolder() / "Lang").string() + "/", 1);
}
