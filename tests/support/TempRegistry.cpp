#include "support/TempRegistry.h"

#include "common/Registry.h"
#include "support/TempFolder.h"

#include <cstdlib>
#include <gtest/gtest.h>

const std::filesystem::path& TemporaryRegistryFile() {
    // Made before the store, so it outlives the store at the program's end.
    static const TTempFolder folder;
    static const std::filesystem::path file = [] {
        std::filesystem::path path = folder.Path() / "registry.ini";
        ::setenv("ZONARI_REGISTRY", path.c_str(), 1);
        return path;
    }();
    return file;
}

void UseTemporaryRegistry() {
    const std::filesystem::path& file = TemporaryRegistryFile();
    ASSERT_EQ(TRegistryStore::Default().FileName(), file.string());
}
