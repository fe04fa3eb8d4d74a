#pragma once
// The demo line for the report tests: devices of the shipped scenario whose readings call
// for attention (a broken loop, a loop on alert, a sensor with fault flags), one detector
// made dustier than the default limit, one device in its loader, and device 2, which
// goes away five seconds after the program's first frame (after the search has found it,
// before the search ends) and stays away.

#include "support/SimScenarios.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

struct TReportDemoDevice {
    int Address;
    int Type;
    const char* Version;
};

// Every device of the report's line, with its type and the version it reports (the device
// in its firmware loader reports the loader's).
inline const std::vector<TReportDemoDevice>& ReportDemoDevices() {
    static const std::vector<TReportDemoDevice> devices{{1, 0, "1.20"},  {2, 1, "1.10"},
                                                        {7, 6, "3.00"},  {8, 7, "4.10"},
                                                        {10, 9, "1.00"}, {14, 7, "1.44"}};
    return devices;
}

inline constexpr int ReportLostAddress = 2;
inline constexpr double ReportLostFromSeconds = 5;
inline constexpr double ReportDustyValue = 85.5;

// Writes folder/scenario.json and returns its path.
inline std::filesystem::path WriteReportScenario(const std::filesystem::path& folder) {
    // The device that goes away is the last one of the list.
    const std::filesystem::path path = WriteDemoLineScenario(
        folder, {1, 7, 8, 10, 14, ReportLostAddress}, ReportLostFromSeconds, 3600);
    nlohmann::ordered_json scenario;
    {
        std::ifstream in(path);
        scenario = nlohmann::ordered_json::parse(in);
    }
    for (auto& device : scenario["devices"]) {
        if (device["address"] != 10) {
            continue;
        }
        for (auto& element : device["elements"]) {
            if (element["id"] == 3) {
                element["cmd87"]["21"] = ReportDustyValue; // the detector's dustiness
            }
        }
    }
    std::ofstream(path) << scenario.dump(1);
    return path;
}
