/*
 * Tests TRegistryStore, which keeps registry-style keys and values in one INI file with one
 * section per key. Key names are normalized (outer backslashes stripped, "/" turned into "\") and,
 * like value names, matched without regard to case. A missing file reads as empty. Names or values
 * that would break the INI layout are refused. Reads see the file as it is on disk, and one store
 * is shared by several threads.
 */
#include "common/Registry.h"

#include "support/EnvironmentScope.h"
#include "support/FileContent.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

TEST(Registry, RoundTripThroughTheFile) {
    TTempFolder tmp;
    {
        // The first store lives in its own block, which ends before the file's text is compared.
        TRegistryStore store(tmp.File("registry.ini"));
        EXPECT_FALSE(store.KeyExists("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3"));
        EXPECT_TRUE(store.CreateKey("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3"));
        EXPECT_TRUE(
            store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3", "WORKTYPE", "ObmenEthernet"));
        EXPECT_TRUE(store.WriteInteger("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3", "ETHWAITTIME", 750));
        // The leading backslash is stripped. A new section keeps the case given at this first
        // write ("Software").
        EXPECT_TRUE(store.WriteInteger("\\Software\\KORDO\\VELTA\\RS", "TimeoutConstant", -5));
        EXPECT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS", "SmartPI", ""));
        EXPECT_TRUE(store.WriteString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT3", "PI", "KT50-ПИ"));
    }
    // Sections appear in the order they were created and values in the order they were written.
    // The UTF-8 text is kept byte for byte.
    EXPECT_EQ(ReadWholeFile(tmp.File("registry.ini")), "[SOFTWARE\\KORDO\\VELTA\\RS\\PORT3]\n"
                                                       "WORKTYPE=ObmenEthernet\n"
                                                       "ETHWAITTIME=750\n"
                                                       "PI=KT50-ПИ\n"
                                                       "[Software\\KORDO\\VELTA\\RS]\n"
                                                       "TimeoutConstant=-5\n"
                                                       "SmartPI=\n");

    const TRegistryStore store(tmp.File("registry.ini"));
    const char* port = "software\\kordo\\velta\\rs\\port3\\"; // case and edges do not matter
    EXPECT_TRUE(store.KeyExists(port));
    EXPECT_EQ(store.ReadString(port, "worktype"), "ObmenEthernet");
    EXPECT_EQ(store.ReadInteger(port, "ETHWAITTIME"), 750);
    // A value that does not parse as a number reads as absent, and with a fallback given it reads
    // as that fallback.
    EXPECT_EQ(store.ReadInteger(port, "WORKTYPE"), std::nullopt); // not a number
    EXPECT_EQ(store.ReadInteger(port, "WORKTYPE", 500), 500);
    EXPECT_EQ(store.ReadInteger(port, "Missing", 500), 500);
    EXPECT_EQ(store.ReadString(port, "Missing", "x"), "x");
    EXPECT_EQ(store.ReadString(port, "PI", ""), "KT50-ПИ");
    EXPECT_EQ(store.ReadInteger("SOFTWARE\\KORDO\\VELTA\\RS", "TimeoutConstant", 0), -5);
    // A present value, even an empty one, is present.
    EXPECT_TRUE(store.ValueExists("SOFTWARE\\KORDO\\VELTA\\RS", "SmartPI"));
    EXPECT_FALSE(store.ValueExists("SOFTWARE\\KORDO\\VELTA\\RS", "AllPause"));
    // A parent of stored keys has no section of its own, so it does not exist as a key.
    EXPECT_FALSE(store.KeyExists("SOFTWARE\\KORDO\\VELTA"));
    EXPECT_EQ(store.ValueNames(port), (std::vector<std::string>{"WORKTYPE", "ETHWAITTIME", "PI"}));
}

TEST(Registry, MissingFileReadsAsEmptyAndBadNamesAreRefused) {
    TTempFolder tmp;
    TRegistryStore store(tmp.File("none.ini"));
    EXPECT_FALSE(store.KeyExists("SOFTWARE\\KORDO\\VELTA_PRO"));
    EXPECT_EQ(store.ReadString("SOFTWARE\\KORDO\\VELTA_PRO", "BasePath"), std::nullopt);
    // An "=" in a value name, a line break in a value and an empty key are each refused.
    EXPECT_FALSE(store.WriteString("K", "a=b", "1"));
    EXPECT_FALSE(store.WriteString("K", "v", "1\n[Other]"));
    EXPECT_FALSE(store.WriteString("", "v", "1"));
    EXPECT_TRUE(store.WriteString("K", "v", "1"));
    EXPECT_TRUE(store.DeleteValue("K", "v"));
    // Deleting the only value leaves the key's section, so the key still exists.
    EXPECT_FALSE(store.ValueExists("K", "v"));
    EXPECT_TRUE(store.KeyExists("K"));
}

TEST(Registry, HandEditedValuesAreSeenAtTheNextRead) {
    TTempFolder tmp;
    // The store is made before the file is written by hand. Its read still sees the edit, with
    // CRLF and the spaces around the name and the value trimmed.
    const TRegistryStore store(tmp.File("r.ini"));
    WriteWholeFile(tmp.File("r.ini"),
                   "[SOFTWARE\\KORDO\\VELTA\\RS\\PORT1]\r\nDEVICE = /dev/pts/7 \r\n");
    EXPECT_EQ(store.ReadString("SOFTWARE\\KORDO\\VELTA\\RS\\PORT1", "DEVICE", ""), "/dev/pts/7");
}

TEST(Registry, NormalizeKey) {
    EXPECT_EQ(TRegistryStore::NormalizeKey("\\Software\\KORDO\\"), "Software\\KORDO");
    EXPECT_EQ(TRegistryStore::NormalizeKey("SOFTWARE/KORDO/VELTA"), "SOFTWARE\\KORDO\\VELTA");
    // A key made only of separators normalizes to the empty string.
    EXPECT_EQ(TRegistryStore::NormalizeKey("\\\\"), "");
}

TEST(Registry, DefaultFileFollowsTheEnvironment) {
    {
        const TEnvironmentScope registry("ZONARI_REGISTRY", "/tmp/some/registry-file.ini");
        // ZONARI_REGISTRY names the file directly. When it is unset, "registry.ini" goes in the
        // given folder.
        EXPECT_EQ(TRegistryStore::FileNameFor("/opt/z/"), "/tmp/some/registry-file.ini");
    }
    const TEnvironmentScope noRegistry("ZONARI_REGISTRY", std::nullopt);
    EXPECT_EQ(TRegistryStore::FileNameFor("/opt/z/"), "/opt/z/registry.ini");
}

TEST(Registry, ReadersAndWritersOnSeveralThreads) {
    TTempFolder tmp;
    TRegistryStore store(tmp.File("r.ini"));
    ASSERT_TRUE(store.WriteInteger("RS", "Shared", 1));
    std::vector<std::thread> threads;
    // Four threads each write their own key 20 times while reading one shared value, which must
    // never change.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i) {
                store.WriteInteger("RS\\PORT" + std::to_string(t), "N", i);
                EXPECT_EQ(store.ReadInteger("RS", "Shared", 0), 1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 4; ++t) {
        // Each key ends with 19, the last value its thread wrote.
        EXPECT_EQ(store.ReadInteger("RS\\PORT" + std::to_string(t), "N", -1), 19);
    }
}

} // namespace
