// The Wireshark dissector names the codes as the program does: its two name tables are
// read from tools/wireshark/velta.lua and compared with the command table's names.

#include "line/CommandNames.h"
#include "support/DataPaths.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Reads the script from the source tree; if the file is missing the string is empty, and each name
// test reports that.
std::string LuaSource() {
    std::ifstream in(SourceFolder() / "tools" / "wireshark" / "velta.lua");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The entries `[code] = "name",` of `local <table> = { ... }`.
std::map<int, std::string> LuaTable(const std::string& lua, const std::string& table) {
    std::map<int, std::string> names;
    // The table runs from its opening line to the first line that starts with a closing brace; a
    // missing table gives an empty map, and a missing brace takes the rest of the file.
    const auto start = lua.find("local " + table + " = {");
    if (start == std::string::npos) {
        return names;
    }
    const auto end = lua.find("\n}", start);
    const std::string body = lua.substr(start, end - start);
    // Only decimal codes with names free of double quotes match; a repeated code keeps its last
    // name.
    static const std::regex entry(R"(\[(\d+)\]\s*=\s*"([^"]*)\")");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), entry);
         it != std::sregex_iterator(); ++it) {
        names[std::stoi((*it)[1])] = (*it)[2];
    }
    return names;
}

// Builds the same shape as LuaTable's map so the two compare with ==; a repeated code keeps its
// last name.
std::map<int, std::string> ProgramNames(std::span<const TCodeName> names) {
    std::map<int, std::string> out;
    for (const TCodeName& n : names) {
        out[n.Code] = std::string(n.Name);
    }
    return out;
}

TEST(VeltaDissector, CommandNamesAreTheCommandTables) {
    const std::string lua = LuaSource();
    ASSERT_FALSE(lua.empty()) << "tools/wireshark/velta.lua not found";
    EXPECT_EQ(LuaTable(lua, "command_names"), ProgramNames(CommandTable::CommandNames()));
}

TEST(VeltaDissector, AnswerNamesAreTheCommandTables) {
    const std::string lua = LuaSource();
    ASSERT_FALSE(lua.empty()) << "tools/wireshark/velta.lua not found";
    EXPECT_EQ(LuaTable(lua, "answer_names"), ProgramNames(CommandTable::AnswerNames()));
}

TEST(VeltaDissector, RegistersForTheCaptureLinkType) {
    const std::string lua = LuaSource();
    // The script must contain this exact registration call, spacing included.
    EXPECT_NE(lua.find(R"(DissectorTable.get("wtap_encap"):add(wtap.USER0, velta))"),
              std::string::npos);
}

} // namespace
