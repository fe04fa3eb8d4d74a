// Sensor-state words of the loop channels read by zonari-cli from velta-sim over a
// pseudo-terminal: the device sends each word as a tagged integer, so the row holds its
// decimal text, and the channel names the flags of that number.

#include "CliFixture.h"

namespace {

using nlohmann::json;

const json* RowOf(const json& tree, const std::string& elementPath, const std::string& rowName) {
    for (const auto& device : tree["devices"]) {
        for (const auto& element : device["elements"]) {
            if (element["path"] != elementPath) {
                continue;
            }
            for (const auto& row : element["rows"]) {
                if (row["name"] == rowName) {
                    return &row;
                }
            }
        }
    }
    return nullptr;
}

TEST_F(CliFixture, SensorStateWordsNameTheFlagsOfTheNumberSent) {
    // Device 8 of the shipped line: loop 2 sends word 17, loops 3, 6 and 7 send word 0.
    const fs::path scenario = WriteDemoLineScenario(home, {8});
    const std::string pty = StartSim({"--pty", "-s", QString::fromStdString(scenario.string())});
    ASSERT_FALSE(pty.empty());
    const TCliResult r = RunCli({"scan", "--serial", QString::fromStdString(pty), "--json"});
    ASSERT_EQ(r.Exit, 0) << r.Err;
    const json tree = json::parse(r.Out);

    struct Case {
        const char* path;
        const char* value;
        const char* color;
    };
    for (const Case& c : {
             // Bits 0 and 4: fire and a channel fault, in the colour of fire.
             Case{"/0/1/8/2", "Пожар, Общая неисправность канала", "#FF0080"},
             Case{"/0/1/8/3", "OK", "#000000"},
             Case{"/0/1/8/6", "OK", "#000000"},
             Case{"/0/1/8/7", "OK", "#000000"},
         }) {
        const json* row = RowOf(tree, c.path, "Состояние извещателя");
        ASSERT_NE(row, nullptr) << c.path << "\n" << tree.dump(1);
        EXPECT_EQ((*row)["value"].get<std::string>(), c.value) << c.path;
        EXPECT_EQ((*row)["color"].get<std::string>(), c.color) << c.path;
    }
}

} // namespace
