/*
 * Checks that the line dialog's last choices written to an INI file read back field for field. It
 * also checks that a deleted key, or one holding text where a number belongs, reads back as an
 * empty optional while the other fields still load.
 */
#include "ui/linedialogs/LastLineChoicesStore.h"

#include "common/IniFile.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(LastLineChoicesStore, WrittenChoicesReadBackAndMissingOnesStayMissing) {
    TTempFolder folder;
    TIniFile ini(folder.File("zonari.ini"));
    // A new file has nothing stored, so the adapter is empty.
    EXPECT_FALSE(ReadLastLineChoices(ini).Adapter.has_value());
    const TLastLineChoices written{"Локальные линии", "COM порт", 12, "Velta ПРО", "57600", true};
    WriteLastLineChoices(ini, written);
    const TLastLineChoices read = ReadLastLineChoices(ini);
    EXPECT_EQ(read.Adapter, written.Adapter);
    EXPECT_EQ(read.LineType, written.LineType);
    EXPECT_EQ(read.Number, written.Number);
    EXPECT_EQ(read.Protocol, written.Protocol);
    EXPECT_EQ(read.BaudRate, written.BaudRate);
    EXPECT_EQ(read.ReadEvents, written.ReadEvents);

    // The protocol key is deleted and the address number is overwritten with "x". Both then read
    // back empty, while the line type beside them still loads.
    ASSERT_TRUE(ini.DeleteKey(LastLineChoicesSection, "ProtocolSelector"));
    ASSERT_TRUE(ini.WriteString(LastLineChoicesSection, "LineAddressNumberEditor", "x"));
    const TLastLineChoices partial = ReadLastLineChoices(ini);
    EXPECT_FALSE(partial.Protocol.has_value());
    EXPECT_FALSE(partial.Number.has_value());
    EXPECT_EQ(partial.LineType, written.LineType);
}

} // namespace
