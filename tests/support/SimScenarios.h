#pragma once
// velta-sim lines for the tests, built in code or written as a scenario file for the
// velta-sim program.

#include "SimScenario.h"
#include "support/DataPaths.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

inline TSimDevice SimDevice(int address, int type, int version = 110) {
    TSimDevice d;
    d.FAddress = address;
    d.FType = type;
    d.FVersion = version;
    return d;
}

// A console in console mode with the devices hooked to it.
inline TSimConsole SimConsole(int address, int type, int version, std::vector<TSimDevice> devices) {
    TSimConsole c;
    c.FAddress = address;
    c.FType = type;
    c.FVersion = version;
    c.FDevices = std::move(devices);
    return c;
}

// A fast line whose devices answer at once: for tests of rules, not of timing.
inline TSimScenario FastSimLine(std::vector<TSimDevice> devices, std::string name = "test line") {
    TSimScenario sc;
    sc.FName = std::move(name);
    sc.FLine.FBaud = 115200;
    sc.FLine.FWireTime = false;
    sc.FLine.FTurnaroundMs = 0.5;
    sc.FDevices = std::move(devices);
    return sc;
}

// A scenario file of the shipped demo line's devices at `addresses` on a fast line, written
// as folder/scenario.json. With absentFrom >= 0 the last of them is away for absentFor
// seconds from absentFrom seconds after the line's first frame.
inline std::filesystem::path WriteDemoLineScenario(const std::filesystem::path& folder,
                                                   const std::vector<int>& addresses,
                                                   double absentFrom = -1, double absentFor = 0) {
    std::ifstream in(SourceFolder() / "data" / "sim" / "default.json");
    nlohmann::ordered_json scenario = nlohmann::ordered_json::parse(in);
    nlohmann::ordered_json devices = nlohmann::ordered_json::array();
    for (auto& device : scenario["devices"]) {
        const int address = device["address"].get<int>();
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end()) {
            continue;
        }
        if (absentFrom >= 0 && address == addresses.back()) {
            device["absent"] =
                nlohmann::ordered_json::array({{{"from", absentFrom}, {"for", absentFor}}});
        }
        devices.push_back(device);
    }
    scenario["devices"] = devices;
    // The absence counts from the program's first frame, however long it took to start.
    scenario["line"] = {{"baud", 115200},
                        {"turnaroundMs", 1},
                        {"wireTime", false},
                        {"clockAtFirstFrame", absentFrom >= 0}};
    const std::filesystem::path path = folder / "scenario.json";
    std::ofstream(path) << scenario.dump(1);
    return path;
}
